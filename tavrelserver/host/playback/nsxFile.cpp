// Continuous-data file headers and section index, every field checked against the file.

#include "tavrelserver/host/playback/nsxFile.h"

#include <sys/types.h>

#include <cstring>

namespace {

// Turns a continuous-data file into an NsxFileInfo: its channels with their lanes, its sampling
// period and an index of sections that ties sample times to file offsets. NsxReadFile measures the
// file, picks a header reader by the first eight bytes and clears the result when that reader
// refuses. The oldest format gets one computed section, while the packet formats are walked header
// by header in ReadSections. The numbering struct is shared by the files of a set, so reading one
// file can change how the next one's electrodes become lanes.
constexpr uint32_t kLanes = NSX_MAX_CHANS;
constexpr uint32_t kOnePointPackets = 6;  // 3.0: this many one-point packets mean one per point

// Builds the value from the highest byte down, so the result depends neither on the host's byte
// order nor on alignment: the bytes 01 02 give 2, then 2 << 8 | 1 = 513.
uint64_t Little(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = value << 8 | at[k];
  return value;
}
uint16_t U16(const uint8_t* at) { return uint16_t(Little(at, 2)); }
uint32_t U32(const uint8_t* at) { return uint32_t(Little(at, 4)); }

// A short read counts as failure. On success the position stays right behind the bytes read, and
// both header readers go on from there with a plain fread.
bool ReadBytesAt(FILE* file, uint64_t offset, void* into, size_t bytes) {
  return fseeko(file, off_t(offset), SEEK_SET) == 0 && fread(into, 1, bytes, file) == bytes;
}

thread_local bool m_quiet = false;  // a counting pass prints nothing (the listing thread counts too)
constexpr uint32_t kPacketsBetweenStopChecks = 4096;

// Returns false in every case, so a check can print its line and fail in one statement.
bool Refuse(const char* line) {
  if (!m_quiet) printf("%s\n", line);
  return false;
}

// The channel count of the header: 1..272 with its headers inside the file.
bool CheckChannelCount(uint32_t count, uint64_t headerEnd, uint64_t fileLength) {
  // A zero count must stop here: the bytes per point are 2 x count, and the readers divide by
  // them.
  if (count == 0) return Refuse("This data file has no channels");
  if (count > kLanes) return Refuse("A channel definition within the file is larger than allowed.");
  if (headerEnd > fileLength) return Refuse("File appears to not have channel map definition.");
  return true;
}

// Electrode ID to lane: the offset is fixed at the file's first channel header.
int ChannelOffset(const NsxNumbering& numbering, uint16_t electrode) {
  // The first electrode maps to lane 0: with first channel 129 the offset is 128, and electrode
  // 129 becomes 129 - 1 - 128 = 0.
  if (numbering.firstNevChan != 0) return int(numbering.firstNevChan) - 1;
  switch (numbering.prefixType) {
    case 3: return 256;
    case 4: return 512;
    // This prefix has two numbering ranges, told apart by the first electrode: 157 takes offset
    // 156 and 285 takes offset 284, both giving lane 0.
    case 1: return electrode < 285 ? 156 : 284;
    default: return 0;
  }
}

bool ReadHeader21(FILE* file, int16_t maxDigital, NsxFileInfo* info) {
  uint8_t header[NSX21_HEADER_BYTES];
  if (!ReadBytesAt(file, 0, header, sizeof header)) return Refuse("File appears to not have channel map definition.");
  info->period = U32(header + 24);
  const uint32_t count = U32(header + 28);
  // The 64-bit factor keeps a huge count from wrapping to a small offset before CheckChannelCount
  // sees it.
  const uint64_t dataStart = NSX21_HEADER_BYTES + 4ull * count;
  if (!CheckChannelCount(count, dataStart, info->fileLength)) return false;
  std::vector<uint8_t> map(4ull * count);
  if (fread(map.data(), 1, map.size(), file) != map.size()) return Refuse("File appears to not have channel map definition.");
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t number = U32(map.data() + 4 * k);
    if (number < 1 || number > kLanes) return Refuse("A channel definition within the file is larger than allowed.");
    NsxChannel channel{};
    channel.lane = uint16_t(number - 1);
    channel.maxDigital = maxDigital ? maxDigital : 8191;
    channel.maxAnalog = 8191;
    info->channels.push_back(channel);
  }
  info->version = NSX_21;
  info->bytesPerPoint = 2 * count;
  info->frontEndChans = info->frontEndCount = count;
  // Integer division drops an incomplete last point: with 2 channels, 10 data bytes hold 10 / 4 =
  // 2 points.
  const uint64_t points = (info->fileLength - dataStart) / info->bytesPerPoint;
  // An empty file gets no section, because points - 1 would wrap at zero.
  if (points > 0) info->sections.push_back({dataStart, 0, (points - 1) * info->period, points});
  info->totalPoints = points;
  return true;
}

bool ReadChannelHeader(const uint8_t* at, int offset, int16_t maxDigital, NsxFileInfo* info, int* highestFrontEnd) {
  if (at[0] != 'C' || at[1] != 'C') return Refuse("Invalid extended header.");
  // An electrode below the offset wraps to a large lane, so the one comparison that follows
  // catches both ends: electrode 1 with offset 156 gives -156, which is 65380 as 16 bits.
  const uint16_t lane = uint16_t(U16(at + 2) - 1 - offset);
  if (lane >= kLanes) return Refuse("A channel definition within the file is larger than allowed.");
  NsxChannel channel{};
  channel.lane = lane;
  channel.analogInput = strncmp(reinterpret_cast<const char*>(at + 30), "mV", 16) == 0;
  channel.maxDigital = maxDigital ? maxDigital : int16_t(U16(at + 24));
  channel.maxAnalog = int16_t(U16(at + 28));
  // All 16 bytes are taken as they stand, so a label that fills the field has no terminating zero.
  memcpy(channel.label, at + 4, sizeof channel.label);
  channel.highPass = U32(at + 46);
  channel.highPassOrder = U32(at + 50);
  channel.lowPass = U32(at + 56);
  channel.lowPassOrder = U32(at + 60);
  if (channel.analogInput) {
    ++info->analogInputs;
  } else {
    ++info->frontEndChans;
    if (int(lane) > *highestFrontEnd) *highestFrontEnd = lane;
  }
  info->channels.push_back(channel);
  return true;
}

// The section index of a packet file from `dataStart` on (packet header: u8, then a 4- or
// 8-byte time stamp and the u32 point count). A packet whose time does not follow the
// sections before it restarts the index there: the earlier points are dropped.
// False when `stop` ended it.
bool ReadSections(FILE* file, uint64_t dataStart, bool wideTime, bool warn, NsxFileInfo* info,
                  const std::atomic<bool>* stop) {
  const uint32_t headerBytes = wideTime ? 13 : 9;
  const uint64_t length = info->fileLength;
  const uint64_t bpp = info->bytesPerPoint;
  const uint64_t period = info->period;
  std::vector<NsxSection>& sections = info->sections;
  uint64_t pos = dataStart;
  uint32_t packets = 0;
  uint32_t onePointPackets = 0;
  bool warnedShort = false;
  uint8_t header[13];
  // The bound comes first in the condition, so the subtraction for `remaining` cannot go below
  // zero; a tail shorter than a packet header ends the walk.
  while (pos + headerBytes <= length && ReadBytesAt(file, pos, header, headerBytes)) {
    if (stop && packets % kPacketsBetweenStopChecks == 0 && stop->load(std::memory_order_relaxed)) return false;
    const uint64_t time = Little(header + 1, wideTime ? 8 : 4);
    uint64_t points = U32(header + 1 + (wideTime ? 8 : 4));
    const uint64_t remaining = length - pos - headerBytes;
    ++packets;
    // The counter can reach six only if the first six packets all hold one point. A file with
    // fewer packets keeps an ordinary section for each.
    if (wideTime && packets <= kOnePointPackets && points == 1 && ++onePointPackets == kOnePointPackets) {
      // One point per packet: the whole file is one section of header-and-point records.
      const uint64_t total = (length - dataStart) / (bpp + headerBytes);
      // Replaces the sections gathered from the packets before. With 2 channels a record is 4 + 13
      // = 17 bytes, so 1700 bytes give 100 points, the last at 99 x period.
      sections.assign(1, {dataStart, 0, (total - 1) * period, total});
      info->timestampPerSample = true;
      info->totalPoints = total;
      // The first header is read again because `header` now holds the sixth packet and a restart
      // among the six may have moved firstTime.
      if (!ReadBytesAt(file, dataStart, header, headerBytes)) return true;
      info->firstTime = Little(header + 1, 8);
      return true;
    }
    bool last = false;
    if (points == 0) {
      if (warn) printf("Zero-length data section detected, further sectioning ignored\n");
      points = remaining / bpp;
      last = true;
    } else if (points > remaining / bpp) {
      if (warn && !warnedShort)
        printf(wideTime ? "Fewer trailing data points than specified\n"
                        : "Fewer trailing data points than specified by section header\n");
      warnedShort = true;
      points = remaining / bpp;  // the points that exist
      last = true;
    }
    if (sections.empty() || time < info->firstTime) {
      if (!sections.empty()) {
        if (warn) printf("Ignoring %llu restarted sync data points at the beginning\n", (unsigned long long)info->totalPoints);
        sections.clear();
        info->totalPoints = 0;
      }
      info->firstTime = time;
    } else if (time - info->firstTime <= sections.back().end) {
      if (warn) printf("Ignoring %llu restarted sync data points at the beginning\n", (unsigned long long)info->totalPoints);
      sections.clear();
      info->totalPoints = 0;
      info->firstTime = time;
    }
    const uint64_t start = time - info->firstTime;
    uint64_t end = 0;
    if (points > 0) {
      // 300 points of period 30 from start 900 end at 299 x 30 + 900 = 9870. If that sum
      // overflows, this packet is left out and the index ends with what it holds.
      if (__builtin_mul_overflow(points - 1, period, &end) || __builtin_add_overflow(end, start, &end)) return true;
      sections.push_back({pos + headerBytes, start, end, points});
      info->totalPoints += points;
    }
    if (last) return true;
    pos += headerBytes + points * bpp;
  }
  return true;
}

bool ReadHeader22(FILE* file, NsxNumbering* numbering, int16_t maxDigital, bool warn, NsxFileInfo* info,
                  const std::atomic<bool>* stop) {
  uint8_t header[NSX_BASIC_HEADER_BYTES];
  if (!ReadBytesAt(file, 0, header, sizeof header)) return Refuse("File appears to not have channel map definition.");
  const bool v30 = memcmp(header, "QVSMPGRP", 8) == 0;
  const uint64_t headersEnd = U32(header + 10);
  info->period = U32(header + 286);
  const uint32_t count = U32(header + 310);
  const uint64_t channelHeadersEnd = NSX_BASIC_HEADER_BYTES + uint64_t(NSX_CHANNEL_HEADER_BYTES) * count;
  if (!CheckChannelCount(count, channelHeadersEnd, info->fileLength)) return false;
  // The data must begin behind the channel headers and inside the file; ReadSections subtracts
  // this offset from the file length.
  if (headersEnd < channelHeadersEnd || headersEnd > info->fileLength) return Refuse("Invalid extended header.");
  std::vector<uint8_t> channels(channelHeadersEnd - NSX_BASIC_HEADER_BYTES);
  if (fread(channels.data(), 1, channels.size(), file) != channels.size())
    return Refuse("File appears to not have channel map definition.");
  const int offset = ChannelOffset(*numbering, U16(channels.data() + 2));
  int highestFrontEnd = -1;
  for (uint32_t k = 0; k < count; ++k)
    if (!ReadChannelHeader(channels.data() + k * NSX_CHANNEL_HEADER_BYTES, offset, maxDigital, info, &highestFrontEnd))
      return false;
  if (numbering->firstNevChan == 0) numbering->firstNevChan = 1;  // later files of the set: no offset
  info->version = v30 ? NSX_30 : NSX_22;
  info->bytesPerPoint = 2 * count;
  // Enough front-end channels for the highest one, in steps of 128, at most 256.
  uint32_t frontEnd = info->frontEndChans;
  // Lane 100 in a file of 64 front-end channels asks for (100 + 128) & ~127 = 128. A count that
  // already covers the highest lane is not rounded.
  if (highestFrontEnd >= 0 && frontEnd < uint32_t(highestFrontEnd) + 1) frontEnd = (uint32_t(highestFrontEnd) + 128) & ~127u;
  info->frontEndCount = frontEnd < 256 ? frontEnd : 256;
  return ReadSections(file, headersEnd, v30, warn, info, stop);
}

}  // namespace

// Returns to the caller's position after measuring, so it can be called in the middle of reading.
uint64_t NsxFileLength(FILE* file) {
  const off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(file);
  fseeko(file, here, SEEK_SET);
  return end < 0 ? 0 : uint64_t(end);
}

int NsxPrefixType(const char* name) {
  // The position in the table is the type that ChannelOffset switches on, so the order must stay.
  static const char* const kPrefixes[] = {"NSP1-", "NSP2-", "Hub1-", "Hub2-", "NSP-"};
  for (int type = 0; type < 5; ++type)
    if (strncmp(name, kPrefixes[type], strlen(kPrefixes[type])) == 0) return type;
  return 0;
}

bool NsxReadFile(FILE* file, NsxNumbering* numbering, int16_t maxDigital, bool warn, NsxFileInfo* info,
                 const std::atomic<bool>* stop) {
  *info = NsxFileInfo{};
  m_quiet = !warn;
  // The length must be known before a header reader runs, since counts and offsets are checked
  // against it.
  info->fileLength = NsxFileLength(file);
  char magic[8];
  if (!ReadBytesAt(file, 0, magic, sizeof magic)) return false;
  bool ok = false;
  if (memcmp(magic, "NEURALSG", 8) == 0) ok = ReadHeader21(file, maxDigital, info);
  else if (memcmp(magic, "NEURALCD", 8) == 0 || memcmp(magic, "QVSMPGRP", 8) == 0)
    ok = ReadHeader22(file, numbering, maxDigital, warn, info, stop);
  // With a zero period all points would share one time and the length in samples would be zero.
  if (ok && info->period == 0) ok = Refuse("This data file has no sampling period");
  if (!ok) *info = NsxFileInfo{};
  return ok;
}

uint64_t NsxSampleCount(FILE* file, const std::atomic<bool>* stop) {
  // First channel 1 gives offset 0, so no file name is needed to count.
  NsxNumbering numbering{1, 0};
  NsxFileInfo info;
  if (!NsxReadFile(file, &numbering, 0, false, &info, stop)) return 0;
  // Gaps between sections are not counted: 1000 points of period 30 give 30000 samples.
  return info.totalPoints * info.period;
}
