/*
 * Supplies the writers' inputs from memory and helps check their output byte by byte. A test fills
 * a TableConfig and a RecorderState, gets a writer from MakeWriter or a constructor, and hands it
 * TestPackets, which convert to the packet header the writers take. Afterwards ReadFile loads what
 * landed in the TempFolder and Bytes picks fields out of it, or Layout builds an expected image to
 * compare with. Instruments are numbered from 1 in the configuration calls, whereas a packet's
 * instrument field counts from 0.
 */
#pragma once
// Shared pieces of the writer tests: a configuration given as a table, a private folder,
// packets built in memory, and a reader of little-endian fields at given offsets.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "File/writers/NevFile.h"
#include "File/writers/WriterSources.h"
#include "instlib/qzPacket.h"

namespace filewriters::testing {

// Shorter text is padded with NULs and longer text is cut. Text of N or more characters leaves no
// terminator, so the result is not always a C string.
template <size_t N>
std::array<char, N> Chars(const std::string& text) {
  std::array<char, N> out{};
  std::memcpy(out.data(), text.data(), std::min(N, text.size()));
  return out;
}

// The instrument configuration as plain tables.
class TableConfig : public InstrumentConfig {
 public:
  unsigned instance = 0;
  std::array<bool, 3> running{true, false, false};
  bool multi = false;
  uint32_t systemFlags = 0;
  uint32_t clock = 30000;
  uint32_t spikeLength = 48;
  std::map<unsigned, ChannelView> channels;
  std::map<std::pair<unsigned, unsigned>, FilterDesc> filters;  // (proc, filter)
  std::map<std::pair<unsigned, unsigned>, GroupView> groups;    // (proc, group)
  std::array<uint32_t, 3> procChannels{8, 8, 8};
  std::vector<unsigned> digitalInputs, serialInputs;
  std::optional<VideoSource> video;
  std::map<unsigned, TrackObject> tracks;
  bool pca = false;
  // Time stands still unless a test changes it, so names and headers built from it can be compared
  // exactly.
  timespec now{1700000000, 123000000};  // 2023-11-14 22:13:20.123 UTC, a Tuesday

  unsigned InstanceNumber() const override { return instance; }
  bool InstrumentRunning(unsigned i) const override { return i >= 1 && i <= 3 && running[i - 1]; }
  bool MultiInstrument() const override { return multi; }
  uint32_t SystemFlags() const override { return systemFlags; }
  std::optional<uint32_t> SysFreq() const override { return clock; }
  uint32_t SpikeLength() const override { return spikeLength; }
  // The highest channel number, not the number of entries: with channels 3 and 41 alone it is 41.
  // The map's ordering puts that key last.
  unsigned ChannelTotal() const override { return channels.empty() ? 0 : channels.rbegin()->first; }
  std::optional<ChannelView> Channel(unsigned chan) const override { return Find(channels, chan); }
  std::optional<FilterDesc> Filter(unsigned proc, unsigned f) const override {
    return Find(filters, std::make_pair(proc, f));
  }
  std::optional<GroupView> Group(unsigned proc, unsigned g) const override {
    return Find(groups, std::make_pair(proc, g));
  }
  std::optional<uint32_t> ProcessorChannelCount(unsigned proc) const override {
    if (proc < 1 || proc > 3) return std::nullopt;
    return procChannels[proc - 1];
  }
  std::vector<unsigned> DigitalInputs() const override { return digitalInputs; }
  std::vector<unsigned> SerialInputs() const override { return serialInputs; }
  std::optional<VideoSource> Video() const override { return video; }
  std::optional<TrackObject> Track(unsigned id) const override { return Find(tracks, id); }
  bool PcaEnabled() const override { return pca; }
  timespec Now() const override { return now; }

  // A front-end channel of instrument `proc` with spike detection.
  ChannelView& AddSpikeChannel(unsigned chan, unsigned proc = 1) {
    // The reference points into the map and stays valid as more channels are added, so a test can
    // change single fields afterwards. A second call for the same channel sets the fields below
    // again.
    ChannelView& v = channels[chan];
    v.instrument = static_cast<uint8_t>(proc - 1);
    // A bank holds 32 channels and both numbers start at 1: channel 41 is bank 2, term 9.
    v.bank = 1 + (chan - 1) / 32;
    v.term = 1 + (chan - 1) % 32;
    v.label = Chars<16>("elec" + std::to_string(chan));
    v.spikeCaps = 0x10001;
    v.hasHoops = true;
    v.physical = {-32764, 32764, -8191, 8191, 1, Chars<8>("uV")};
    v.user = v.physical;
    v.hardwareFilter = {300, 1, 1, 7500000, 3, 1};
    return v;
  }
  // Group g of instrument proc with the given processor-local channels.
  void AddGroup(unsigned proc, unsigned g, uint32_t period, std::vector<uint16_t> list) {
    GroupView& view = groups[{proc, g}];
    view.label = Chars<16>(std::to_string(30000 / period) + " kS/s");
    view.period = period;
    view.channels = std::move(list);
  }

 private:
  // Gives a copy, or nothing for an unknown key, so erasing a record is enough to make its lookup
  // fail.
  template <class Map, class Key>
  static auto Find(const Map& map, const Key& key) -> std::optional<typename Map::mapped_type> {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }
};

// A private folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "file-writers-XXXXXX").string();
    // mkdtemp replaces the X's in place with a unique ending and creates the folder for its owner
    // alone. path_ stays empty if that fails.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  // A missing file reads as empty, the same as one of no length; Exists tells them apart.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A packet in memory: the header and dlen payload words, aligned like the ring's.
class TestPacket {
 public:
  // The first 4 words, 16 bytes, are the header. The payload is zero-filled and rounded up to
  // whole words: 2 bytes make dlen 1, 5 bytes make dlen 2.
  TestPacket(uint64_t time, uint16_t chid, uint16_t type, size_t payloadBytes, uint8_t instrument = 0)
      : words_(4 + (payloadBytes + 3) / 4, 0) {
    auto& h = Header();
    h.time = time;
    h.chid = chid;
    h.type = type;
    h.dlen = static_cast<uint16_t>((payloadBytes + 3) / 4);
    h.instrument = instrument;
  }
  qzPKT_HEADER& Header() { return *reinterpret_cast<qzPKT_HEADER*>(words_.data()); }
  // Lets a packet be passed straight to a writer. The reference points into words_, so it lasts
  // only as long as this object.
  operator const qzPKT_HEADER&() { return Header(); }
  uint8_t* Payload() { return reinterpret_cast<uint8_t*>(words_.data() + 4); }
  template <class T>
  TestPacket& Put(size_t offset, T value) {
    // Copying bytes allows any offset, whatever its alignment. Nothing checks the bounds: offset
    // plus the value's size must stay within the payload.
    std::memcpy(Payload() + offset, &value, sizeof value);
    return *this;
  }
  TestPacket& PutText(size_t offset, const std::string& text) {
    std::memcpy(Payload() + offset, text.data(), text.size());
    return *this;
  }

 private:
  std::vector<uint32_t> words_;
};

// A sample-group packet with one value per channel: value = base + channel index.
inline TestPacket GroupPacket(uint64_t time, unsigned group, unsigned channels, int16_t base,
                              uint8_t instrument = 0) {
  TestPacket p(time, 0, static_cast<uint16_t>(group), 2 * channels, instrument);
  for (unsigned c = 0; c < channels; ++c) p.Put<int16_t>(2 * c, static_cast<int16_t>(base + c));
  return p;
}

// Expected bytes of a layout table: numbers little-endian in their width, texts NUL-padded.
struct LayoutField {
  size_t offset;
  size_t size;
  uint64_t number = 0;
  std::string text = {};
  bool isText = false;
};
inline LayoutField Num(size_t offset, size_t size, uint64_t value) { return {offset, size, value}; }
inline LayoutField Txt(size_t offset, size_t size, std::string text) {
  return {offset, size, 0, std::move(text), true};
}
inline std::vector<uint8_t> Layout(size_t total, std::initializer_list<LayoutField> fields) {
  std::vector<uint8_t> out(total, 0);
  // The lowest byte goes first: 0x1234 in 2 bytes gives 34 12. Bytes that no field covers stay
  // zero, so a comparison checks the unused ones too. A number may be at most 8 bytes wide, the
  // limit of the shift.
  for (const auto& f : fields) {
    if (f.isText)
      std::memcpy(out.data() + f.offset, f.text.data(), std::min(f.size, f.text.size()));
    else
      for (size_t b = 0; b < f.size; ++b) out[f.offset + b] = static_cast<uint8_t>(f.number >> (8 * b));
  }
  return out;
}

// Little-endian reads from a file image.
struct Bytes {
  std::vector<uint8_t> data;
  uint64_t Get(size_t offset, size_t size) const {
    uint64_t v = 0;
    // at() throws for an offset past the end, which fails the test instead of reading stray
    // memory. Slice has no such check, so its range must lie inside the data.
    for (size_t b = 0; b < size; ++b) v |= static_cast<uint64_t>(data.at(offset + b)) << (8 * b);
    return v;
  }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Get(offset, 4)); }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Get(offset, 2)); }
  std::vector<uint8_t> Slice(size_t offset, size_t size) const {
    return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + size);
  }
};

// The plain (no table of contents) writer of a file version.
inline std::unique_ptr<CNevFile> MakeWriter(FileVersion v, const RecorderState& r, const InstrumentConfig& c) {
  switch (v) {
    case FileVersion::V21: return std::make_unique<CNevFile21>(r, c);
    case FileVersion::V22: return std::make_unique<CNevFile22>(r, c);
    case FileVersion::V23: return std::make_unique<CNevFile23>(r, c);
    case FileVersion::V30: return std::make_unique<CNevFile30>(r, c);
  }
  return nullptr;
}

}  // namespace filewriters::testing
