#pragma once
// Where an oscilloscope trace's samples come from, read from the attached instance: the
// analog-input channels a trace may show (front ends first, then the analog-input
// module), the sample group that carries a channel (its continuous group, or the raw
// stream's group), the channel's place in that group's packets, the groups' rates and the
// scalings between digital and analog units.

#include "instlib/qzChanRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace scope {

constexpr uint32_t kNoGroup = 0xFFFFFFFF;
constexpr uint32_t kNoPosition = 0xFFFFFFFF;
// The group of the raw stream.
constexpr uint32_t kRawGroup = 6;
// Channel capabilities of a listed front end and of a listed analog-input module input.
constexpr uint32_t kFrontEndCaps = 0x107;
constexpr uint32_t kAnalogInCaps = 0x103;

struct ChannelEntry {
  uint32_t channel = 0;
  std::string label;
  // A trace of the channel gets samples: it has a continuous group or a raw stream.
  bool samples = true;
};

// Channels 1 to the instance's total whose record is present: those with the front-end
// capabilities, then those of the analog-input module, each in channel order.
std::vector<ChannelEntry> ListTraceChannels(unsigned instance);
// The entry as the channel lists show it: its label, and why a trace of it stays empty.
std::string ChannelListText(const ChannelEntry& entry);

// The scalings of the first front end and of the first analog-input module input; a
// kind without a channel keeps what it held.
struct ChannelScalings {
  int32_t feDigMax = 1, feAnaMax = 1;
  std::string feUnit;
  int32_t aiDigMax = 1, aiAnaMax = 1;
  std::string aiUnit;
};
void LoadChannelScalings(ChannelScalings& scalings, unsigned instance);

// Samples per second and ticks per sample of groups 0 to 7 of the lowest running
// instrument (group 0 and unused groups 0). False, and the tables unchanged, when no
// instrument runs.
struct GroupTables {
  std::array<uint32_t, 8> groupRate{};
  std::array<uint32_t, 8> tickWeight{};
};
bool LoadGroupTables(GroupTables& tables, unsigned instance);

// The group whose packets carry the channel for a trace: kNoGroup for a channel that is
// out of range, absent or has no sampling; the continuous group unless the trace asks for
// the raw stream or the channel has none; then the raw group when the raw stream is on.
uint32_t GetTraceGroup(uint32_t channel, bool raw, unsigned instance);

// Where the channel lies in the group's channel list: searched among the running
// instruments, the system-wide channel numbers of each counting from the channels of the
// running instruments before it.
struct TracePlace {
  uint32_t instrument = 1;
  uint32_t position = kNoPosition;
};
TracePlace LookupTracePlace(uint32_t channel, uint32_t group, unsigned instance);

// Whether the channel has a raw stream (capability and option) and a continuous one.
struct ChannelStreams {
  bool raw = false;
  bool continuous = false;
};
ChannelStreams ReadChannelStreams(uint32_t channel, unsigned instance);

// Digital units per analog unit, computed in floating point; 1 when either is 0.
float DigitalPerUnit(int32_t digMax, int32_t anaMax);
// A range in analog units as digital units of the scaling: digmax x value / (anamax /
// anagain), the quotient in whole numbers; the value unchanged when the gain or the
// quotient is 0.
int32_t AnalogToDigital(const qzSCALING& scaling, float value);
// Digital units as analog units: value x (anamax / anagain) / digmax in whole numbers;
// the value unchanged when the gain or digmax is 0.
int32_t DigitalToAnalog(const qzSCALING& scaling, int32_t value);

}  // namespace scope
