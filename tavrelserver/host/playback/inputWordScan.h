#pragma once
// The digital input's word as the played event file has it: the word of the last digital
// event before a packet, marked every NEV_WORD_MARK_SPAN packets as the reader goes, so a seek
// finds the word at its time within one span of packets. A seek beyond the packets marked so
// far has those before it marked on a thread of its own: an event file of an hour of spikes
// is some 300 MB, which the processing loop never reads for it, and the first sample after
// the seek waits only as long as the reading takes, whatever the playback's speed.

#include <cstdint>
#include <vector>

constexpr uint64_t NEV_WORD_MARK_SPAN = 1024;

// The word a packet of the event file sets the digital input to (a digital event of an odd
// insertion reason other than the serial line's): false when it sets none. `timeBytes`: the
// width of the file's time stamps (4 or 8).
bool NevInputWordOf(const uint8_t* raw, uint32_t timeBytes, uint16_t* word);

// The marks of packets [0, markedTo): the word before each packet k x NEV_WORD_MARK_SPAN.
struct NevWordMarks {
  std::vector<uint16_t> marks;
  uint64_t markedTo = 0;
  uint16_t word = 0;  // the word before packet markedTo
  // Takes packet markedTo.
  void Take(const uint8_t* raw, uint32_t timeBytes);
};

// Where the scan reads: the event file's descriptor (read with pread only, so the reader's
// own position stays as it is), its data start, packet size and time-stamp width.
struct NevWordScanFile {
  int fd;
  uint64_t dataStart;
  uint32_t packetBytes;
  uint32_t timeBytes;
};

// Marks the packets from `marks.markedTo` up to `to` on the scan thread, which starts from a
// copy of the word and position of `marks` (not its marks, which it leaves to the caller):
// false when no thread could be had. One scan at a time.
bool NevWordScanStart(const NevWordScanFile& file, const NevWordMarks& marks, uint64_t to);
bool NevWordScanRunning();
// Whether the scan has ended: its marks are then added to `marks` (the thread is joined), and
// `unreadable` tells whether it ended at a packet that could not be read.
bool NevWordScanTake(NevWordMarks* marks, bool* unreadable);
// Ends the scan at once, adding what it marked so far to `marks` (nothing when none runs).
void NevWordScanStop(NevWordMarks* marks);
