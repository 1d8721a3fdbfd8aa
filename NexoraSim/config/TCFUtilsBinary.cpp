/*
 * Reads the older binary configuration files: channel records are converted to the current form at
 * once, other packets are kept in areas of the old form. ReadVersion recognises the file by its
 * opening text and sets fileVersion_, which picks the channel layout and decides how statistics
 * and noise boundaries are understood. ReadTCF clears the areas, reads the block of channel
 * records and continues with the packet stream from the same file position, so these steps cannot
 * change places. Filter numbers are adjusted last, since that depends on whether the stream held
 * sorting packets. ConvertLegacyPacket gives an old packet the current header.
 */
#include "NexoraSim/config/TCFUtilsBinary.h"

#include "NexoraSim/config/ReadOnlyFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kConfigChid = 0x8000;
constexpr uint8_t kChanInfoType = 0xC0;
constexpr uint16_t kChanInfoLegacyDlen = 164;
constexpr int32_t kDefaultLncDispMax = 511;
constexpr float kDefaultElapsedMinutes = 99.0f;
constexpr size_t kPacketBufferBytes = sizeof(qzOLD_PKT_HEADER) + 4096;

// Version 1 files are told apart by their size after the 9-byte header.
constexpr long kVersion1Header = 9;
// 76160 is 160 records of the 476 bytes of layout A, and the next size has 28 bytes more. 78748 is
// 160 records of the 492 bytes of layout C plus the same 28.
constexpr long kVersion1BodyA = 76160;
constexpr long kVersion1BodyAWithStream = 76188;
constexpr long kVersion1BodyC = 78748;
constexpr long kHeaderBytes = 16;

template <typename T>
T Load(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

template <typename T>
void Store(uint8_t* bytes, size_t offset, T value) {
  std::memcpy(bytes + offset, &value, sizeof value);
}

// How one stretch of an old channel record lands in the current record.
enum class Segment { Bytes, OldScaling };
struct CopySpan {
  // Offsets: from counts in the old record, to in the current one. For OldScaling the size is that
  // of the old form, and ConvertChannel writes a whole qzSCALING instead.
  uint16_t from;
  uint16_t size;
  uint16_t to;
  Segment kind;
};

// Which unit entries a layout carries, and where.
enum class Units { None, D, E, G, H };

struct Layout {
  char name;
  uint16_t size;
  std::vector<CopySpan> spans;
  Units units;
  uint16_t unitsAt;
  uint16_t hoopsAt;
};

constexpr uint16_t kHoopsTo = offsetof(qzPKT_CHANINFO, spkhoops);
constexpr uint16_t kHoopsBytes = sizeof(qzPKT_CHANINFO::spkhoops);

// Layout A up to its old offset 299 (layout B shares it).
std::vector<CopySpan> LayoutAHead() {
  // The first field moves from 8 to 16 because the current header is longer. Each scaling grows
  // from 20 bytes to 24 and pushes what follows 4 bytes further: old offset 68 lands at 80, a
  // shift of 12 instead of 8. Bytes 292 to 299 and 332 to 335 of the current record get nothing
  // from the file and keep what DefaultChanInfo set.
  return {{8, 40, 16, Segment::Bytes},    {48, 20, 56, Segment::OldScaling},   {68, 40, 80, Segment::Bytes},
          {108, 20, 120, Segment::OldScaling}, {128, 40, 144, Segment::Bytes}, {168, 16, 184, Segment::Bytes},
          {184, 4, 200, Segment::Bytes},  {188, 16, 204, Segment::Bytes},      {204, 20, 220, Segment::OldScaling},
          {224, 20, 244, Segment::OldScaling}, {244, 16, 268, Segment::Bytes}, {260, 8, 284, Segment::Bytes},
          {268, 32, 300, Segment::Bytes}};
}

// Layout C up to its old offset 315: the current record from `chan` to the monitor, then
// the analog-input options to the spike display maximum.
std::vector<CopySpan> LayoutCHead() { return {{8, 276, 16, Segment::Bytes}, {284, 32, 300, Segment::Bytes}}; }

std::vector<CopySpan> With(std::vector<CopySpan> spans, CopySpan extra) {
  spans.push_back(extra);
  return spans;
}

const Layout& LayoutOf(char name) {
  static const Layout layouts[] = {
      {'A', 476, With(LayoutAHead(), {300, 16, 336, Segment::Bytes}), Units::None, 0, 316},
      {'B', 472, With(LayoutAHead(), {300, 12, 336, Segment::Bytes}), Units::None, 0, 312},
      {'C', 492, With(LayoutCHead(), {316, 12, 336, Segment::Bytes}), Units::None, 0, 332},
      {'D', 532, With(LayoutCHead(), {316, 12, 336, Segment::Bytes}), Units::D, 332, 372},
      {'E', 672, With(LayoutCHead(), {316, 12, 336, Segment::Bytes}), Units::E, 332, 512},
      {'F', 676, With(LayoutCHead(), {316, 12, 336, Segment::Bytes}), Units::E, 336, 516},
      {'G', 804, With(LayoutCHead(), {320, 12, 336, Segment::Bytes}), Units::G, 344, 644},
      {'H', 664, With(LayoutCHead(), {320, 12, 336, Segment::Bytes}), Units::H, 344, 504},
  };
  for (const Layout& layout : layouts)
    if (layout.name == name) return layout;
  return layouts[0];
}

void ConvertOldScaling(const uint8_t* old, qzSCALING& scaling) {
  scaling.digmin = Load<int16_t>(old, 0);
  scaling.digmax = Load<int16_t>(old, 2);
  scaling.anamin = Load<int32_t>(old, 4);
  scaling.anamax = Load<int32_t>(old, 8);
  // The old form stores no gain, so 1 is put in and the unit text follows directly at offset 12.
  scaling.anagain = 1;
  std::memcpy(scaling.anaunit, old + 12, sizeof scaling.anaunit);
}

// Writes the five unit entries of one old record into the current unit mapping.
void ConvertUnits(const uint8_t* old, Units units, uint16_t at, qzPKT_CHANINFO& record) {
  for (unsigned k = 0; k < qzMAX_UNITS; ++k) {
    qzMANUALUNITMAPPING& unit = record.unitmapping[k];
    switch (units) {
      case Units::None:
        // This layout has no unit entries, so the mapping keeps the defaults from DefaultChanInfo.
        return;
      case Units::D: {
        const uint8_t* e = old + at + 8 * k;
        unit = {};
        unit.nOverride = Load<int16_t>(e, 0);
        unit.center[0] = Load<int16_t>(e, 2);
        unit.center[1] = Load<int16_t>(e, 4);
        const uint16_t r = Load<uint16_t>(e, 6);
        // A zero leaves the entry not valid, with empty axes, and is kept out of the division.
        if (r != 0) {
          unit.valid = 1;
          const int16_t diagonal = SaturateToInt16(static_cast<float>(1.0 / (double(r) * double(r))));
          for (int i = 0; i < 3; ++i) unit.axes[i][i] = diagonal;
        }
        break;
      }
      case Units::E: {
        // The third axis row repeats the second, as stored files of this layout were read.
        const uint8_t* e = old + at + 36 * k;
        unit = {};
        unit.nOverride = Load<int16_t>(e, 0);
        unit.center[0] = SaturateToInt16(Load<float>(e, 4));
        unit.center[1] = SaturateToInt16(Load<float>(e, 8));
        const int16_t a00 = SaturateToInt16(Load<float>(e, 12)), a01 = SaturateToInt16(Load<float>(e, 16));
        const int16_t a10 = SaturateToInt16(Load<float>(e, 20)), a11 = SaturateToInt16(Load<float>(e, 24));
        const int16_t rows[3][3] = {{a00, a01, 0}, {a10, a11, 0}, {a10, a11, 0}};
        std::memcpy(unit.axes, rows, sizeof rows);
        unit.phi = SaturateToInt16(Load<float>(e, 28));
        // Widened as a signed number: a stored -1 becomes 0xFFFFFFFF, not 0x0000FFFF.
        unit.valid = static_cast<uint32_t>(static_cast<int32_t>(Load<int16_t>(e, 32)));
        break;
      }
      case Units::G: {
        const uint8_t* e = old + at + 60 * k;
        unit = {};
        unit.nOverride = Load<int16_t>(e, 0);
        for (int i = 0; i < 3; ++i) unit.center[i] = SaturateToInt16(Load<float>(e, 4 + 4 * i));
        // Nine floats, row by row: i = 5 is read at offset 36 and goes to axes[1][2].
        for (int i = 0; i < 9; ++i) unit.axes[i / 3][i % 3] = SaturateToInt16(Load<float>(e, 16 + 4 * i));
        unit.phi = SaturateToInt16(Load<float>(e, 52));
        unit.valid = static_cast<uint32_t>(static_cast<int32_t>(Load<int16_t>(e, 56)));
        break;
      }
      case Units::H: {
        const uint8_t* e = old + at + 32 * k;
        // The first 28 bytes are taken as they are; only valid is stored narrower and has to be
        // widened.
        std::memcpy(&unit, e, 28);
        unit.valid = static_cast<uint32_t>(static_cast<int32_t>(Load<int16_t>(e, 28)));
        break;
      }
    }
  }
}

// Expects a record already prepared by DefaultChanInfo: no span writes the header, and the gaps
// between spans keep their defaults.
void ConvertChannel(const uint8_t* old, const Layout& layout, qzPKT_CHANINFO& record) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (const CopySpan& span : layout.spans) {
    if (span.kind == Segment::OldScaling) {
      qzSCALING scaling;
      ConvertOldScaling(old + span.from, scaling);
      std::memcpy(bytes + span.to, &scaling, sizeof scaling);
    } else {
      std::memcpy(bytes + span.to, old + span.from, span.size);
    }
  }
  ConvertUnits(old, layout.units, layout.unitsAt, record);
  std::memcpy(bytes + kHoopsTo, old + layout.hoopsAt, kHoopsBytes);
}

uint32_t PayloadWord(const uint8_t* packet, unsigned word) {
  return Load<uint32_t>(packet, sizeof(qzOLD_PKT_HEADER) + 4 * word);
}

float PayloadFloat(const uint8_t* packet, unsigned word) {
  return Load<float>(packet, sizeof(qzOLD_PKT_HEADER) + 4 * word);
}

qzOLD_PKT_HEADER OldHeader(uint32_t time, uint8_t type, uint8_t dlen) {
  return qzOLD_PKT_HEADER{time, kConfigChid, type, dlen};
}

// A noise boundary entry converted from the old forms: a flat third axis of 50.
qzOLD_SS_NOISE_BOUNDARY NoiseBoundary(uint32_t chan, float cx, float cy, float a00, float a01, float a10, float a11) {
  qzOLD_SS_NOISE_BOUNDARY entry{};
  // 13 words: one for the channel, three for the centre and nine for the axes.
  entry.header = OldHeader(0, 0xD4, 13);
  entry.chan = chan;
  entry.center[0] = cx;
  entry.center[1] = cy;
  const float axes[3][3] = {{a00, a01, 0.0f}, {a10, a11, 0.0f}, {0.0f, 0.0f, 50.0f}};
  std::memcpy(entry.axes, axes, sizeof axes);
  return entry;
}

}  // namespace

int16_t SaturateToInt16(float value) {
  // Casting a NaN or an out-of-range float to an integer is undefined, so these cases are settled
  // first: 40000 gives 32767. Values in range are cut toward zero, 2.9 to 2 and -2.9 to -2.
  if (std::isnan(value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int16_t>(value);
}

size_t ConvertLegacyPacket(const void* oldPacket, size_t areaBytes, void* record, size_t recordBytes) {
  if (areaBytes < sizeof(qzOLD_PKT_HEADER) || recordBytes < qzPKT_HEADER_SIZE) return 0;
  const auto* old = static_cast<const uint8_t*>(oldPacket);
  auto* out = static_cast<uint8_t*>(record);
  qzOLD_PKT_HEADER oldHeader;
  std::memcpy(&oldHeader, old, sizeof oldHeader);
  // The shortest of three lengths counts: what the old packet announces, what its area holds and
  // what the record has room for, the last two in whole words. Six announced words with room for
  // four copy 16 bytes and set dlen to 4.
  const size_t bytes = std::min({size_t{oldHeader.dlen} * 4, (areaBytes - sizeof oldHeader) / 4 * 4,
                                 (recordBytes - qzPKT_HEADER_SIZE) / 4 * 4});
  qzPKT_HEADER header{};
  header.time = oldHeader.time;
  header.chid = oldHeader.chid;
  header.type = oldHeader.type;
  header.dlen = static_cast<uint16_t>(bytes / 4);
  std::memcpy(out, &header, sizeof header);
  std::memcpy(out + qzPKT_HEADER_SIZE, old + sizeof oldHeader, bytes);
  // Clears the fields the old packet did not supply, so nothing of the record's former content
  // stays behind.
  std::memset(out + qzPKT_HEADER_SIZE + bytes, 0, recordBytes - qzPKT_HEADER_SIZE - bytes);
  return bytes;
}

TCFUtilsBinary::TCFUtilsBinary() { ClearAreas(); }

void TCFUtilsBinary::ClearAreas() {
  // Without this, a second read would still show packets of the previous file that the new one
  // lacks.
  std::memset(chaninfo, 0, sizeof chaninfo);
  std::memset(&adaptinfo, 0, sizeof adaptinfo);
  std::memset(&detect, 0, sizeof detect);
  std::memset(&artifReject, 0, sizeof artifReject);
  std::memset(noiseBoundary, 0, sizeof noiseBoundary);
  std::memset(&statistics, 0, sizeof statistics);
  std::memset(&status, 0, sizeof status);
  std::memset(&sysinfo, 0, sizeof sysinfo);
  std::memset(ntrodeinfo, 0, sizeof ntrodeinfo);
}

void TCFUtilsBinary::DefaultChanInfo(qzPKT_CHANINFO& record) {
  // chan stays 0, so a slot without a stored channel remains empty in spite of its filled header.
  // The nOverride values 0, 1, 2 and so on remain in force for layouts that have no unit entries.
  std::memset(&record, 0, sizeof record);
  record.header.chid = kConfigChid;
  record.header.type = kChanInfoType;
  record.header.dlen = kChanInfoLegacyDlen;
  record.lncdispmax = kDefaultLncDispMax;
  for (unsigned k = 0; k < qzMAX_UNITS; ++k) record.unitmapping[k].nOverride = static_cast<int16_t>(k);
}

uint32_t TCFUtilsBinary::MapOldFilter(uint32_t oldFilter) {
  // Indexed by the old number: 3 becomes 2, 5 becomes 8, and 7 or more becomes 0.
  static constexpr uint32_t kMap[] = {0, 6, 7, 2, 9, 8, 10};
  return oldFilter < std::size(kMap) ? kMap[oldFilter] : 0;
}

int TCFUtilsBinary::ReadVersion(const char* file) {
  fileName_ = file == nullptr ? "" : file;
  fileVersion_ = 0;
  if (FileLargerThan(file, kMaxConfigurationFileBytes)) return kTooLarge;
  StdioFile f = OpenForReading(file);
  if (!f) return kCannotOpen;
  // Zeroed and one byte longer than what is read, so both texts are terminated even for a short
  // file.
  char magic[7] = {};
  char version[11] = {};
  if (std::fread(magic, 1, 6, f.get()) == 6) std::fread(version, 1, 10, f.get());

  // The comparison runs to the terminator, so 3.1 does not match 3.10. The texts 3.8 and 3.9 share
  // number 11 and are read alike.
  struct Known {
    const char* magic;
    const char* version;
    int number;
  };
  static constexpr Known kKnown[] = {
      {"qz2005", "2.5", 2}, {"qz2005", "3.0", 3}, {"qz2005", "3.1", 4}, {"qz2005", "3.2", 5},
      {"qz2005", "3.3", 6}, {"qz2005", "3.4", 7}, {"qzTCF ", "3.5", 8}, {"qzTCF ", "3.6", 9},
      {"qzTCF ", "3.7", 10}, {"qzTCF ", "3.8", 11}, {"qzTCF ", "3.9", 11}, {"qzTCF ", "3.10", 12},
  };
  // Version 1 has a 3-byte version text: what follows belongs to the first record.
  if (std::strcmp(magic, "qz2003") == 0 && std::strncmp(version, "1.0", 3) == 0) fileVersion_ = 1;
  for (const Known& known : kKnown)
    if (std::strcmp(magic, known.magic) == 0 && std::strcmp(version, known.version) == 0) fileVersion_ = known.number;
  if (fileVersion_ == 0) return kNotConfigFile;
  binary_ = 1;
  return kOk;
}

int TCFUtilsBinary::ReadTCF(const char* file, bool convert) {
  const int probe = ReadVersion(file);
  if (probe != kOk) return probe;
  StdioFile f = OpenForReading(file);
  if (!f) return kCannotOpen;
  if (fileVersion_ >= 1 && fileVersion_ <= 11 && !convert) return kNeedsConversion;

  char layout = 0;
  if (fileVersion_ == 1) {
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return kNotConfigFile;
    const long body = std::ftell(f.get()) - kVersion1Header;
    if (body == kVersion1BodyA || body == kVersion1BodyAWithStream) layout = 'A';
    else if (body == kVersion1BodyC) layout = 'C';
    else return kNotConfigFile;
    std::fseek(f.get(), kVersion1Header, SEEK_SET);
  } else {
    static constexpr char kLayoutOfVersion[] = {0, 'A', 'B', 'C', 'D', 'D', 'D', 'E', 'F', 'G', 'H', 'H', 'I'};
    // Keeps the index inside the table; version 1 was settled above by size and does not use its
    // entry.
    if (fileVersion_ < 2 || fileVersion_ > 12) return kNotConfigFile;
    layout = kLayoutOfVersion[fileVersion_];
    std::fseek(f.get(), kHeaderBytes, SEEK_SET);
  }

  // Comes after the checks, so a refused file leaves the areas as they were.
  ClearAreas();
  ReadChannelRecords(f.get(), layout);
  ReadPacketStream(f.get());
  // Layouts A to F belong to versions 1 to 8. Their filter numbers are remapped only if the stream
  // held a sorting packet, so ReadPacketStream has to have run by now.
  if (layout <= 'F' && sortingPackets_ != 0) {
    for (qzPKT_CHANINFO& record : chaninfo) {
      if (record.chan == 0) continue;
      record.smpfilter = MapOldFilter(record.smpfilter);
      record.spkfilter = 2;
    }
  }
  return kOk;
}

void TCFUtilsBinary::ReadChannelRecords(FILE* file, char layoutName) {
  for (qzPKT_CHANINFO& record : chaninfo) {
    DefaultChanInfo(record);
    if (layoutName == 'I') {
      qzPKT_CHANINFO stored{};
      std::fread(&stored, 1, sizeof stored, file);
      // The slot keeps its defaults, but its bytes have been consumed, so the next record starts
      // at the right place.
      if (stored.chan == 0) continue;
      record = stored;
      record.header.chid = kConfigChid;
      record.header.type = kChanInfoType;
      record.header.dlen = kChanInfoLegacyDlen;
      continue;
    }
    const Layout& layout = LayoutOf(layoutName);
    // 804 bytes is the size of the largest layout, G. Zeroed for each record, so past the end of
    // the file the channel number at offset 8 reads as 0 and the slot stays empty.
    uint8_t old[804] = {};
    std::fread(old, 1, layout.size, file);
    if (Load<uint32_t>(old, 8) != 0) ConvertChannel(old, layout, record);
  }
}

void TCFUtilsBinary::ReadPacketStream(FILE* stream) {
  sortingPackets_ = 0;
  uint8_t packet[kPacketBufferBytes];
  for (;;) {
    // The areas are copied at their full size, so a packet shorter than its area has to end in
    // zeros and not in remains of the packet before.
    std::memset(packet, 0, sizeof packet);
    if (std::fread(packet, 1, sizeof(qzOLD_PKT_HEADER), stream) != sizeof(qzOLD_PKT_HEADER)) break;
    const qzOLD_PKT_HEADER header = Load<qzOLD_PKT_HEADER>(packet, 0);
    const size_t payload = size_t{header.dlen} * 4;
    if (std::fread(packet + sizeof header, 1, payload, stream) != payload) break;
    if (header.type == 0) break;
    // Stored reports become requests.
    const uint8_t type = header.type | 0x80;
    packet[offsetof(qzOLD_PKT_HEADER, type)] = type;
    // The mask ignores bit 5 and the low three bits, so 0xD0 to 0xD7 and 0xF0 to 0xF7 match. The
    // flag is raised even for types that ReadSortingPacket ignores.
    if ((type & 0xD8) == 0xD0) {
      sortingPackets_ = 1;
      ReadSortingPacket(packet);
    } else if ((type & 0xF0) == 0x90) {
      // Types 0x90 to 0x9F share this one area, and the last in the file wins.
      packet[offsetof(qzOLD_PKT_HEADER, type)] = 0x91;
      std::memcpy(&sysinfo, packet, sizeof sysinfo);
    } else if (type == 0xA7) {
      const uint32_t ntrode = PayloadWord(packet, 0);
      // Numbers count from 1; 0 or a number beyond the table is dropped, which keeps the write
      // inside ntrodeinfo.
      if (ntrode >= 1 && ntrode <= kNTrodes) std::memcpy(&ntrodeinfo[ntrode - 1], packet, sizeof ntrodeinfo[0]);
    } else if (type == 0xA5) {
      std::memcpy(&adaptinfo, packet, sizeof adaptinfo);
    }
  }
  // Files before version 8 without sorting packets get a status made up here, six words long,
  // instead of a cleared one.
  if (fileVersion_ < 8 && sortingPackets_ == 0) {
    status = qzOLD_SS_STATUS{};
    status.header = OldHeader(0, 0xD7, 6);
    status.cntlUnitStats.elapsedMinutes = kDefaultElapsedMinutes;
    status.cntlNumUnits.elapsedMinutes = kDefaultElapsedMinutes;
  }
}

void TCFUtilsBinary::ReadSortingPacket(const uint8_t* packet) {
  switch (packet[offsetof(qzOLD_PKT_HEADER, type)]) {
    case 0xD7:
      std::memcpy(&status, packet, sizeof status);
      status.cntlUnitStats.elapsedMinutes = kDefaultElapsedMinutes;
      status.cntlNumUnits.elapsedMinutes = kDefaultElapsedMinutes;
      break;
    case 0xD2:
      std::memcpy(&detect, packet, sizeof detect);
      break;
    case 0xD3:
      std::memcpy(&artifReject, packet, sizeof artifReject);
      break;
    case 0xD5:
      StoreStatistics(packet);
      break;
    case 0xD4:
      StoreNoiseBoundary(packet);
      break;
    default:
      break;
  }
}

void TCFUtilsBinary::StoreStatistics(const uint8_t* packet) {
  // In these versions the packet has the layout of the area and is copied as it stands. Versions 1
  // to 8 hold fewer values and are rebuilt below.
  if (fileVersion_ >= 9 && fileVersion_ <= 11) {
    std::memcpy(&statistics, packet, sizeof statistics);
    return;
  }
  if (fileVersion_ < 1 || fileVersion_ > 8) return;
  qzOLD_SS_STATISTICS s{};
  s.header = OldHeader(Load<uint32_t>(packet, 0), 0xD5, 12);
  s.updateSpikes = PayloadWord(packet, 0);
  s.mode = 1;
  // Up to version 3 there is no autoalg word, so the spread factors sit one word earlier, at 1 and
  // 2 instead of 2 and 3, and the values not stored get constants.
  if (fileVersion_ <= 3) {
    s.autoalg = 3;
    s.minClusterPairSpreadFactor = PayloadFloat(packet, 1);
    s.maxSubclusterSpreadFactor = PayloadFloat(packet, 2);
    s.minClusterHistCorrMajMeasure = 0.8f;
    s.maxClusterPairHistCorrMajMeasure = 0.94f;
    s.clusterHistValleyPercentage = 0.5f;
    s.clusterHistClosePeakPercentage = 0.5f;
  } else {
    s.autoalg = PayloadWord(packet, 1);
    s.minClusterPairSpreadFactor = PayloadFloat(packet, 2);
    s.maxSubclusterSpreadFactor = PayloadFloat(packet, 3);
    s.minClusterHistCorrMajMeasure = PayloadFloat(packet, 4);
    s.maxClusterPairHistCorrMajMeasure = PayloadFloat(packet, 5);
    s.clusterHistValleyPercentage = PayloadFloat(packet, 6);
    s.clusterHistClosePeakPercentage = PayloadFloat(packet, 7);
  }
  s.clusterHistMinPeakPercentage = 0.016f;
  s.waveBasisSize = 250;
  s.waveSampleSize = 0;
  statistics = s;
}

void TCFUtilsBinary::StoreNoiseBoundary(const uint8_t* packet) {
  if (fileVersion_ >= 1 && fileVersion_ <= 3) {
    // Here the packet is only a trigger: its payload is not read, and every channel gets the same
    // boundary centred on zero, with 1 / (300 * 300) on the first two diagonal places.
    const float nearFlat = 1.0f / 90000.0f;
    for (uint32_t i = 0; i < kNoiseBoundaries; ++i)
      noiseBoundary[i] = NoiseBoundary(i + 1, 0, 0, nearFlat, 0, 0, nearFlat);
  } else if (fileVersion_ >= 4 && fileVersion_ <= 6) {
    float v[6];
    // One packet stands for all channels: two centre values and four axis values, copied to every
    // entry.
    for (unsigned i = 0; i < 6; ++i) v[i] = PayloadFloat(packet, i);
    for (uint32_t i = 0; i < kNoiseBoundaries; ++i)
      noiseBoundary[i] = NoiseBoundary(i + 1, v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (fileVersion_ == 7 || fileVersion_ == 8) {
    const uint32_t chan = PayloadWord(packet, 0);
    // The packet now names its channel in word 0, which moves the six values to words 1 to 6. A
    // number outside the table is dropped before it is used as an index.
    if (chan < 1 || chan > kNoiseBoundaries) return;
    float v[6];
    for (unsigned i = 0; i < 6; ++i) v[i] = PayloadFloat(packet, i + 1);
    noiseBoundary[chan - 1] = NoiseBoundary(chan, v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (fileVersion_ >= 9 && fileVersion_ <= 11) {
    const uint32_t chan = PayloadWord(packet, 0);
    if (chan >= 1 && chan <= kNoiseBoundaries) std::memcpy(&noiseBoundary[chan - 1], packet, sizeof noiseBoundary[0]);
  }
}
