#pragma once
// The state of the played file set, shared by the continuous-data playback, the event-file
// reader and the playback control. Everything runs on the processing loop's thread.
//
// Times are 30 kHz samples relative to the set's first kept time stamp; they are kept in
// 64 bits (a run of days is longer than 2^32 samples) and cut to the wire's widths only in
// reports.

#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

struct NspSampleRecord;

struct PlaybackState {
  uint64_t numOfSamples = 0;  // length of the recording
  uint64_t startTime = 0;     // the played range
  uint64_t endTime = 0;
  bool stepping = false;      // a step is under way: it ends when stepLeft more samples have gone out
  uint64_t stepLeft = 0;
  uint32_t stepOutput = 0;    // the output stage's ring index when the step was last looked at
  uint64_t sampleNumber = 0;  // position of the next record
  uint64_t audibleFrom = 0;   // records before this position only settle the filters (a seek's pre-roll)
  bool paused = true;
  bool single = false;        // play once instead of looping
  bool newFile = false;
  bool noNsx = true;          // no continuous file could be used
  bool timestampPerSample = false;
  bool nevSortEnabled = false;
  uint32_t filever = 0;       // low byte: highest continuous version (1 2.1, 2 2.2/2.3, 3 3.0); NEV 0x100..0x400
  uint32_t maxFeChans = 0;         // front-end count of the set
  uint64_t timestampSubtract = 0;  // the file time of processor clock 0
  std::string baseName;            // the played set, reported to controllers
};

extern PlaybackState g_playback;

// Reports of the playback control (0x5C), queued in the outgoing datagram.
void TavrelSendPausePkt();
void TavrelSendSeekPkt(uint64_t time);
void TavrelSendSteppedPkt();

// Moves the played set to `time` (after a short silent pre-roll with continuous data); a step
// under way is forgotten.
void TavrelSeek(uint64_t time);
// Starts a step of `samples` samples from where the player stands (the time a seek put it at
// while its pre-roll plays); a step under way is forgotten.
void TavrelStep(uint64_t samples);
// The set's data folder ("data/" below the suite's root folder unless an option names one).
std::string& PlaybackDataFolder();
// One list-entry report per recorded file of the data folder: the folder is listed off the
// processing thread and the reports follow as PlaybackServeListing finds its entries.
void TavrelSendConfigPkt();
// Queues the list-entry reports of the entries found since the last call: whether a listing
// is still under way.
bool PlaybackServeListing();
// Length in samples of a recorded file, 0 when unreadable (or `stop` became set meanwhile).
uint64_t FileSampleCount(const char* path, const std::atomic<bool>* stop = nullptr);
// Opens a recorded file for reading without ever waiting on it: null unless it is a regular
// file (a FIFO or device in the data folder would block the processing loop for good).
FILE* PlaybackOpenFile(const char* path);
// Closes the open files of the set.
void FileCloseAll();
