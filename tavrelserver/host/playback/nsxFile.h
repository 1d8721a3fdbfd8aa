#pragma once
// Reading the continuous-data files of a played set: the headers of versions 2.1
// ("NEURALSG"), 2.2/2.3 ("NEURALCD") and 3.0 ("QVSMPGRP"), and the index of their data
// sections. A recorded file is outside input: every count, size and offset is checked
// against the file's real length before it is used, and a damaged file is refused with
// its line printed, never read past.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr uint32_t NSX_MAX_CHANS = 272;
constexpr uint32_t NSX_BASIC_HEADER_BYTES = 314;
constexpr uint32_t NSX_CHANNEL_HEADER_BYTES = 66;
constexpr uint32_t NSX21_HEADER_BYTES = 32;

enum NsxVersion { NSX_NONE = 0, NSX_21 = 1, NSX_22 = 2, NSX_30 = 3 };

// A run of data points with consecutive times. Times are 30 kHz samples relative to the
// file's first kept time stamp; point j lies at start + j x period.
struct NsxSection {
  uint64_t offset;  // file offset of the first point (its packet header, one point per packet)
  uint64_t start;
  uint64_t end;     // time of the last point
  uint64_t points;
};

// One recorded channel as its header describes it.
struct NsxChannel {
  uint16_t lane;       // 0..271
  bool analogInput;    // units "mV"
  int16_t maxDigital;  // 8,191 in 2.1 files
  int16_t maxAnalog;
  char label[16];
  uint32_t highPass, highPassOrder, lowPass, lowPassOrder;  // corners in mHz
};

// How electrode numbers of a set become lanes. A first channel from the event file wins;
// otherwise the file name's prefix picks an offset for the first file read, and the later
// files of the set are numbered from 1.
struct NsxNumbering {
  uint32_t firstNevChan;  // 0: none known
  int prefixType;         // "NSP1-" 0, "NSP2-" 1, "Hub1-" 2, "Hub2-" 3, "NSP-" 4
};

struct NsxFileInfo {
  NsxVersion version = NSX_NONE;
  uint32_t period = 0;         // 30 kHz samples per data point
  uint32_t bytesPerPoint = 0;  // 2 x channel count
  uint64_t fileLength = 0;
  bool timestampPerSample = false;  // 3.0 with a packet header before every point
  uint32_t frontEndChans = 0;       // front-end channels in this file
  uint32_t frontEndCount = 0;       // the front-end count this file asks of the processor
  uint32_t analogInputs = 0;        // "mV" channels
  std::vector<NsxChannel> channels;
  std::vector<NsxSection> sections;
  uint64_t totalPoints = 0;
  uint64_t firstTime = 0;  // the file time of time 0
};

// The prefix type of a file name (the name itself, no folder): 0 when none matches.
int NsxPrefixType(const char* name);
// Reads a whole file: headers, channels and section index. `maxDigital` non-zero replaces
// the maximum digital value of every channel. False with its line printed; warnings
// (restarted sync, short packets) are printed when `warn` is set. A `stop` that becomes set
// ends the section index where it stands (the file then counts as unreadable).
bool NsxReadFile(FILE* file, NsxNumbering* numbering, int16_t maxDigital, bool warn, NsxFileInfo* info,
                 const std::atomic<bool>* stop = nullptr);
// Length in samples of a continuous file (0 when unreadable or stopped), from its own headers alone.
uint64_t NsxSampleCount(FILE* file, const std::atomic<bool>* stop = nullptr);
// The length of an open file, its position kept; 0 when it cannot be measured.
uint64_t NsxFileLength(FILE* file);
