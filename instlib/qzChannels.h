#pragma once
// Channel numbering across instruments, channel kinds and options, instrument states and
// kinds, sampling presets and the library's small shared helpers.
//
// Operations that take no instance argument work on instance 0, which in a program that
// opened one instance is that instance.

#include <cstdint>

// Instrument states are the qzINSTRUMENT_* words of the status buffer; this one is only
// returned, for an instrument number outside 1..3.
constexpr uint32_t qzINSTRUMENT_OUT_OF_RANGE = 4;

// ---- Instrument kind flags (qzGetInstrumentType) ----
enum : uint32_t {
  qzINSTTYPE_SYSINFO = 1,
  qzINSTTYPE_PLAYBACK_SERVER = 2,
  qzINSTTYPE_PLAYER = 4,
  qzINSTTYPE_HALVIX = 8,
  qzINSTTYPE_EMULATOR = 16,
  qzINSTTYPE_NSP = 32,
  qzINSTTYPE_SKYVO = 64,
  qzINSTTYPE_ZEPHON_NSP = 128,
  qzINSTTYPE_ZEPHON_HUB = 256,
};

constexpr uint32_t qzLIBRARY_VERSION = 0x40001;  // major 4 (high 16 bits), minor 1
constexpr uint32_t qzSAMPLING_PRESET_COUNT = 9;

// ---- Channel numbering ----
// System-wide channel of (processor 1..3, channel within it); 0 for a channel outside
// 1..596 or when no instance is open; a processor of 0 or above 3 gives the channel
// unchanged.
uint32_t qzGetSystemChan(uint32_t proc, uint32_t localChan);
// System-wide n-trode of (processor, n-trode within it); 0 for a processor outside 1..3
// or when no instance is open.
uint32_t qzGetSystemNTrode(uint32_t proc, uint32_t localNTrode);
// Processor 1..3 of a channel (from its stored record; 1 when absent); 0 outside 1..596.
uint32_t qzGetChanProc(uint32_t chan, unsigned instance = 0);
// Processor 1..3 of an n-trode record; 0 outside 1..256.
uint32_t qzGetNTrodeProc(uint32_t ntrode, unsigned instance = 0);
// The channel's number within its processor; 0 outside 1..596 or when not open.
uint32_t qzGetLocalChan(uint32_t chan, unsigned instance = 0);
// The same from instance 0, or 6 for a channel outside 1..596 or absent.
uint32_t qzGetLocalChanChecked(uint32_t chan);

// The number of channels of all running instruments as the main program last counted
// them in the status buffer, at most 596; 0 when not open. Channels 1 to this number are
// the ones a program looks at.
uint32_t qzGetTotalChanCount(unsigned instance = 0);

// The n-th (from 1) channel of a kind in channel order; 0 for n = 0 or fewer channels.
uint32_t qzGetNthAnalogInChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthFrontEndChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthAoutChan(uint32_t n, unsigned instance = 0);  // analog or audio output
uint32_t qzGetNthAnalogOutChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthAudioOutChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthDigitalInChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthSerialChan(uint32_t n, unsigned instance = 0);
uint32_t qzGetNthDigitalOutChan(uint32_t n, unsigned instance = 0);

// ---- Channel kinds and options (false for channel 0 and whenever a getter fails) ----
bool qzIsChanAinp(uint32_t chan, unsigned instance = 0);
bool qzIsChanFrontEnd(uint32_t chan, unsigned instance = 0);
bool qzIsChanAnalogIn(uint32_t chan, unsigned instance = 0);
bool qzIsChanAnalogOut(uint32_t chan, unsigned instance = 0);
bool qzIsChanAudioOut(uint32_t chan, unsigned instance = 0);
bool qzIsChanDigitalIn(uint32_t chan, unsigned instance = 0);
bool qzIsChanSerial(uint32_t chan, unsigned instance = 0);
bool qzIsChanDigitalOut(uint32_t chan, unsigned instance = 0);
bool qzIsChanContinuous(uint32_t chan, unsigned instance = 0);
bool qzIsContStreamEnabled(uint32_t chan, unsigned instance = 0);
bool qzIsRawStreamEnabled(uint32_t chan, unsigned instance = 0);
bool qzIsSpikeExtractionEnabled(uint32_t chan, unsigned instance = 0);
bool qzIsSerialEnabled(uint32_t chan, unsigned instance = 0);
bool qzIsDigitalOutEnabled(uint32_t chan, unsigned instance = 0);
bool qzIsChanSortingMethod(uint32_t chan, uint32_t method, unsigned instance = 0);
bool qzIsUnitModelValid(uint32_t chan, uint32_t unit, unsigned instance = 0);
bool qzIsUnitDefined(uint32_t chan, uint32_t unit, unsigned instance = 0);
bool qzHasSpikeHoops(uint32_t chan, unsigned instance = 0);
bool qzHasUnitHoops(uint32_t chan, uint32_t unit, unsigned instance = 0);
bool qzIsRecording(unsigned instance = 0);
bool qzIsSimulator(unsigned instance = 0);
bool qzIsChanEnabled(uint32_t chan, unsigned instance = 0);

// ---- Instruments ----
uint32_t qzGetInstrumentState(uint32_t instrument);
void qzSetInstrumentState(uint32_t instrument, uint32_t state);
uint32_t qzCountRunningInstruments();
int qzGetInstrumentType(uint32_t proc, uint32_t* flags, unsigned instance = 0);
uint32_t qzGetLibraryVersion();

// ---- Sampling presets (an index of 9 or more reads preset 0) ----
const char* qzGetSamplingPresetLabel(uint32_t preset);
uint32_t qzGetSamplingPresetFilter(uint32_t preset);
uint32_t qzGetSamplingPresetGroup(uint32_t preset);
// The first preset matching the channel's filter and group. A channel matching none is
// switched to preset 0 (the sampling dialogs and the browser rely on that) and 0 returned.
uint32_t qzGetAinpSamplingPreset(uint32_t chan, unsigned instance = 0);
// The same without the switch: 0 for a channel matching no preset, and nothing is sent.
// What only shows a channel (a dialog filling its controls) reads it this way.
uint32_t qzFindAinpSamplingPreset(uint32_t chan, unsigned instance = 0);
int qzSetAinpSamplingPreset(uint32_t chan, uint32_t preset, unsigned instance = 0);
int qzSetChanSortingMethod(uint32_t chan, uint32_t method, unsigned instance = 0);

// ---- Small helpers ----
uint32_t qzMakeUnitMask(uint32_t unit);
uint32_t qzCountValidUnitModels(uint32_t chan, unsigned instance = 0);
void qzSetVector3(float* v, float x, float y, float z);
void qzCopyVector3(float* dst, const float* src);
// Display-range steps of an analog input: 23 steps for the continuous range, two tables of
// 17 for spikes. 0, 6 not an analog input, or the error of the scaling getter.
int qzGetAinpDisplaySteps(uint32_t chan, int32_t steps23[23], int32_t stepsA[17], int32_t stepsB[17],
                          unsigned instance = 0);
