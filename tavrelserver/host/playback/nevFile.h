#pragma once
// The event file (NEV) of a played set: its header, prefetch queues of digital and serial
// events, comments, video synchronisation and tracking packets and (for sets without
// continuous data) spikes, and their injection at the sample whose time matches, or at the
// samples after it, in the file's order, when the stages cannot take them all at once.
//
// A recorded file is outside input: the packet size, the data start and the extended-header
// count are checked against the file, and every variable-length field is copied with a bound.

#include <cstdint>
#include <cstdio>

struct NspSampleRecord;

constexpr uint32_t NEV_BASIC_HEADER_BYTES = 336;
constexpr uint32_t NEV_EXTENDED_HEADER_BYTES = 32;
constexpr uint32_t NEV_MAX_PACKET_BYTES = 1024;

// The electrode ID of the first spike-waveform extended header: 0 when none or unreadable.
uint32_t FindFirstNevChan(const char* path);
// Takes the opened file of the set: 1 when it is a valid event file, else 0 (file closed).
int FileInitNev(FILE* file);
// Positions the reader at the first packet at or after file time `time` and refills. The
// digital input takes the word the file last set before that time, and the first record
// played from there starts the input from it (also at a loop: every pass starts alike).
void FileNevSeek(uint64_t time);
// Whether the input's word at the last seek is known: a seek beyond what the reader has read
// of the file learns it from a scan of the file, which NevMarkAhead has made on a thread of
// its own (a slice a sample without one).
bool NevInputKnown();
// Starts that scan, or takes what it found once it has ended; the word known, marks a slice
// of the packets up to where the reader stands.
void NevMarkAhead();
// The rest of that scan at once, here (a loop whose first record is played without a pre-roll).
void NevKnowInputNow();
// The events of file time `time` go with the record being written, ring index `index`, in
// the file's order across their kinds: a digital word and a serial byte into it (a record
// holds one of each, the word first: the others of that time follow with the next records),
// spikes and packets beside it until the detection and output stages take it, the packets
// behind the record's inputs sent after them. Then the reader reads ahead, unless
// `readAhead` is false (the last sample of the range: a loop seeks anyway).
void InjectEvent(NspSampleRecord* record, uint32_t index, uint64_t time, bool readAhead = true);
// Whether events of file time `time` or before are still to go out (a burst at the range's
// end that the stages could not take with its records, or more packets than the reader reads
// for one sample): read and waiting for room, or not yet read, spikes of an event file alone
// included (tail records carry them, and the events behind them).
bool NevEventsLeft(uint64_t time);
// Forgets the events of records a seek left behind.
void NevDropInFlight();
// Length in samples of an event file (its first time stamp up to and with its last), 0 when
// unreadable. Reads the basic header and two packets only, whatever the file claims.
uint64_t NevSampleCount(FILE* file);
void NevClose();
bool NevOpen();
// The digital input held between events (word and strobe index) of a new record.
void NevHoldDigital(NspSampleRecord* record);
