#pragma once
// What the emulator's core uses of its host: the data sources and rate timers, the
// playback, the audio output and the plug-in container. The core calls these and nothing
// else of the host; the host's modules define them.

#include "instlib/qzPacket.h"

#include <cstdint>

// ---- Data-source device layer (device) -----------------------------------------------

// "Tavrel", "Halvix", "Emulator", "Skyvo" or "LSL" in any case: 0; else 1 with
// "Device type %s not supported!\n" printed.
int SetDevicePlay(const char* kind);
// One `--route` value "ain<Y>=aout<X>" or "ain<Y>=audout<X>": 0, or 1 with its message.
int DeviceRoute(char* route);
// `--sleep`: 0..3 ms per played sample: 0, else -1 with its message.
int SetSleepTime(uint32_t milliseconds);
// Opens the source (file name or null): 1 on success, 0 on failure.
int DeviceInit(const char* fileName);
// Starts the source and its timers (after a soft reset); the running flag.
int DeviceStart();
// One pass of the source: 1 when a sample tick happened (a record may have been produced).
int DeviceOnIdle();
// Whether the source's timers run, or the playback has listing entries on the way: they
// want a pass at least once a millisecond.
bool DeviceIsPaced();
// Nanoseconds until `samples` more sample ticks are due: 0 when due now or unpaced (speed
// 0), the largest value when the source does not run.
uint64_t DeviceNsUntilDue(uint32_t samples);
// Copies each routed output into its analog input of record `next` before the filters take
// it: the output of the record 2 x spike length + 16 samples earlier, or, while the stages
// hold more records than that, the newest record the outputs were written for.
void DeviceRouteOutputs(uint32_t next);
// Restarts the source; the link devices also reset their link when asked.
void DeviceRestart(bool restartLink);
void DeviceShutdown();
// Selects the upsampling filter of a played channel (channel index, filter number).
void SetUpsamplingFilter(int chanIndex, uint32_t filter);
void TavrelStartSynchClock(uint32_t value1, uint32_t value2);

// ---- Playback (file) -----------------------------------------------------------------

// Front-end channels of the played file set.
extern int32_t g_nMaxFileChans;
// The last played file (settings): 0 when found and it opens (it becomes the file name), else 1.
int FileLoad();
// `--data-folder`: the folder whose recorded files controllers list and open.
void PlaybackSetDataFolder(const char* folder);
// `-A`: speed 1 and play.
void DeviceAutostart();
// A playback-control request (0xDC) after its echo went out.
void ProcTavrelPkt(const qzPKT_HEADER* request);
// Queues the playback state report (0x5C) of the configuration dump.
void TavrelSendMainConfigPkt();
// Non-zero when continuous samples reach the analog-input chain.
int TavrelHasNsx();
// 1 when the played event file has a spike of the lane in record `index` or the 5 records
// before it (the detection tick's records), or one of another time the tick before left
// there (one a lane a tick): its waveform then fills the lane's spike values from the record
// of its time stamp on, `start`, its unit `unit`.
int TavrelNevFindSpikes(int lane, uint32_t index, int* unit, uint32_t* start);
// Whether the output stage holds record `index` back for now: a sample of the played set
// while the playback is paused, or one beyond the length of the step under way. The stages
// may catch up several records at once (their distances changed): none of those plays then.
bool TavrelHoldsRecord(uint32_t index);
// Sends the packets of the played event file that belong to record `index` (comments, video
// synchronisation and tracking) and lie ahead of its digital and serial inputs in the file,
// as the output stage sends the record, before it reads the inputs: those before the first
// spike of an event file alone, whose packets the output stage has yet to make.
void TavrelSendRecordEvents(uint32_t index);
// Takes a spike packet the output stage made of the record it sends while an event file
// alone is played: it goes out at the place of its spike among the record's events. False
// otherwise (the caller queues it).
bool TavrelHoldSpike(const qzPKT_HEADER* spike);
// Sends the rest of what lies ahead of the record's inputs, once its spike packets are made:
// the spikes and the packets between them, in the file's order.
void TavrelSendRecordSpikes(uint32_t index);
// Sends the rest of them, those behind the record's inputs, after the inputs' events, and the
// spike packets of the record the file gave no place.
void TavrelSendRecordEventsBehindInputs(uint32_t index);
// Non-zero when the output stage classifies spikes.
int TavrelSortEnabled();

// ---- Live links (Halvix Direct, Skyvo) -----------------------------------------------

extern int32_t g_nHalvixDirectChans;  // front-end channels of the headstage (96)
extern int32_t g_nSkyvoChans;         // front-end channels of the Skyvo link (256)

// ---- Audio output --------------------------------------------------------------------

// "portaudio", "rtp" or "none": 0; else 1 with "Invalid audio format" printed.
int InitAudioOut(const char* method);
int OpenAudioOut();
void CloseAudioOut();
void AudioOutSample(int16_t left, int16_t right);
void ProcessAudioOption(int chanIndex, bool enabled);

// ---- Plug-in container ---------------------------------------------------------------

// `--plugins`: "noplugins" or "nocontainer" in any case, or "nspext_" and letters, digits
// and '_': 0; else -1 with its message.
int SetPluginPolicy(const char* policy);
// Starts the container beside the program (unless the policy says none): 0, or the failed
// step's result.
int InitPluginContainer();
void CheckPluginContainer();
void ProcessPluginEvents();
// Ends the container (and a disabled one) and releases its pipes and rings.
void PluginShutdown();
// One sample's raw inputs: 512 front-end values, then 32 analog-input values.
constexpr int PLUGIN_RAW_VALUES = 544;
void PluginProcessAinp(const int16_t* raw);
void PluginProcessDinp(uint16_t word);
void PluginProcessSpike(const qzPKT_HEADER* spike);
void PluginProcessComment(const qzPKT_HEADER* comment);
void PluginProcessRpcLog(const qzPKT_HEADER* log);
void SendPluginInfo();
void SendPluginSystemLatency(uint32_t spikeLength);
// Queues a log packet (source at most 16 characters, text at most 128) and prints the text,
// with a line end unless the mode is 4.
void SendLog(const char* source, uint16_t mode, const char* text);
