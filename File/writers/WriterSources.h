#pragma once
// What the writers read of the recorder and of the instrument configuration.
//
// The recorder owns a `RecorderState` and keeps it current; the writer holds a reference
// for its whole life. The configuration is read through `InstrumentConfig`, which the
// recording program fills from the instance's configuration image; tests give a table.

#include <time.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filewriters {

// The patient and institution panel of a table-of-contents recording.
struct SessionInfo {
  std::string id, first, middleInitial, last;
  std::string month, day, year;
  std::string institution;
};

struct RecorderState {
  bool recordSpikes = true;
  bool recordEvents = true;
  std::array<bool, 8> groupPresent{};   // index group - 1
  std::array<bool, 8> groupRecorded{};  // index group - 1
  std::string description;              // the recording comment
  SessionInfo session;
};

struct Scaling {
  int16_t digmin = 0, digmax = 0;
  int32_t anamin = 0, anamax = 0, anagain = 0;
  std::array<char, 8> unit{};  // may lack its NUL
};

struct FilterDesc {
  uint32_t hpfreq = 0, hporder = 0, hptype = 0;
  uint32_t lpfreq = 0, lporder = 0, lptype = 0;
};

// The fields of one channel record that the writers use.
struct ChannelView {
  uint8_t instrument = 0;  // the record's 0-based instrument byte
  uint32_t bank = 0, term = 0;
  std::array<char, 16> label{};  // may lack its NUL
  uint32_t spikeCaps = 0;        // 0 when the channel has no spike processing
  bool hasHoops = false;         // the hoop block can be read
  std::array<uint16_t, 5> firstHoopValid{};  // valid word of hoop 0 of units 1..5
  int32_t thresholdLevel = 0;
  uint32_t spikeFilter = 0, sampleFilter = 0;
  Scaling physical;  // physical input scaling
  Scaling user;      // user input scaling
  FilterDesc hardwareFilter;
  uint32_t dinpOptions = 0;
};

struct GroupView {
  std::array<char, 16> label{};
  uint32_t period = 0;
  std::vector<uint16_t> channels;  // processor-local channel numbers
};

struct VideoSource {
  std::array<char, 16> name{};
  float framesPerSecond = 0;
};

struct TrackObject {
  std::array<char, 16> name{};
  uint16_t type = 0, points = 0;
};

class InstrumentConfig {
 public:
  virtual ~InstrumentConfig() = default;
  virtual unsigned InstanceNumber() const = 0;
  virtual bool InstrumentRunning(unsigned instrument) const = 0;  // 1..3
  virtual bool MultiInstrument() const = 0;
  virtual uint32_t SystemFlags() const = 0;
  virtual std::optional<uint32_t> SysFreq() const = 0;
  virtual uint32_t SpikeLength() const = 0;
  virtual unsigned ChannelTotal() const = 0;
  virtual std::optional<ChannelView> Channel(unsigned chan) const = 0;  // system-wide number
  virtual std::optional<FilterDesc> Filter(unsigned proc, unsigned filter) const = 0;
  virtual std::optional<GroupView> Group(unsigned proc, unsigned group) const = 0;
  virtual std::optional<uint32_t> ProcessorChannelCount(unsigned proc) const = 0;
  // The parallel digital inputs and the serial inputs, in channel order, as many as the
  // status buffer counts.
  virtual std::vector<unsigned> DigitalInputs() const = 0;
  virtual std::vector<unsigned> SerialInputs() const = 0;
  virtual std::optional<VideoSource> Video() const = 0;
  virtual std::optional<TrackObject> Track(unsigned id) const = 0;  // 1..20
  // The user's switch for the feature side files.
  virtual bool PcaEnabled() const = 0;
  // Wall-clock time for file creation stamps and piece names.
  virtual timespec Now() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
  }

  unsigned RunningCount() const {
    unsigned n = 0;
    for (unsigned i = 1; i <= 3; ++i) n += InstrumentRunning(i) ? 1 : 0;
    return n;
  }
};

}  // namespace filewriters
