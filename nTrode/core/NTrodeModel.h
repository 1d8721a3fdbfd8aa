#pragma once
// Which n-trode NTrode shows and how: the n-trodes the tool bar lists, the channels
// (sites) of one n-trode, every channel's place among the sites of its own n-trode, the
// pairs of sites the six plots compare and where the plots go. Channels are numbered
// system-wide (1..596); a packet's channel is converted from its instrument and its
// number within it before any of these tables is asked.

#include "instlib/qzChanRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ntrode {

constexpr int kMaxSites = 4;
constexpr int kPlotCount = 6;
constexpr uint32_t kChannelCount = 596;
constexpr uint32_t kNTrodeCount = 256;

// One n-trode: its number, label, feature space and its first four channels in
// increasing order (system-wide numbers).
struct NTrodeMembers {
  int number = -1;
  std::string label;
  uint16_t featureSpace = 0;
  int siteCount = 0;
  std::array<uint32_t, kMaxSites> channels{};
  bool operator==(const NTrodeMembers&) const = default;
};

// The n-trode of the command line: its first argument that is no option, as a number
// (0 when there is none).
int NTrodeFromCommandLine(const std::vector<std::string>& arguments);

// The system-wide n-trode of a channel (0 none): its processor's n-trode numbering and the
// n-trode group of its record.
uint32_t SystemNTrodeOf(uint32_t channel, unsigned instance);
// The record of n-trode n and its first four channels; number -1 when n has no record.
NTrodeMembers ReadNTrode(int n, unsigned instance);

// An entry of the n-trode list: shown dimmed when the n-trode has no sites.
struct NTrodeEntry {
  std::string label;
  int number = 0;
  bool hasSites = false;
};
struct NTrodeList {
  std::vector<NTrodeEntry> entries;
  int selectedRow = 0;
  int selected = -1;  // the n-trode the list selects; -1 none
};
// Every n-trode with a record, except those of a 28-channel processor; the requested one
// is selected when listed, else the first with sites.
NTrodeList BuildNTrodeList(int requested, unsigned instance);

// Every channel's 0-based place among the channels of its n-trode; -1 for a channel in
// no n-trode. Indexed by channel - 1, so channels 1..596 all have a place.
class ChannelPositions {
 public:
  ChannelPositions() { places_.fill(-1); }
  void Recompute(unsigned instance);
  // -1 outside 1..596 or for a channel in no n-trode.
  int Of(uint32_t channel) const { return channel >= 1 && channel <= kChannelCount ? places_[channel - 1] : -1; }

 private:
  std::array<int, kChannelCount> places_;
};

// The pairs of sites (0-based, first < second) the plots compare, in plot order: (0,1),
// (0,2), ..., (s-2, s-1). Sites beyond four count as four.
struct SitePair {
  int first, second;
  bool operator==(const SitePair&) const = default;
};
std::vector<SitePair> PairsFor(int sites);
int PlotCountFor(int sites);

// The plot grid of a site count: 2 sites one plot, 3 one row of three, 4 two rows of
// three; fewer no plots.
struct PlotGrid {
  int rows = 0, columns = 0;
};
PlotGrid GridFor(int sites);
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// The places of the used plots inside the feature-space area: columns (width - columns -
// 8) / columns wide, rows (height - rows - 20) / rows high, one pixel apart, from the
// area's left and 16 pixels below its top (beneath the group's caption).
std::vector<Rect> PlotPlaces(int sites, const Rect& area);

}  // namespace ntrode
