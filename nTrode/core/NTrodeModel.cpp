/*
 * Answers from the instrument's records which channels form an n-trode, which n-trodes can be
 * listed and how the plots are arranged. SystemNTrodeOf is the base: ReadNTrode and
 * ChannelPositions both scan the channels upwards with it, so a site's index and a channel's place
 * agree for the first four. The plot functions are plain arithmetic on the site count. Apart from
 * the position table, which is a snapshot until the next Recompute, nothing is kept between calls.
 */
#include "nTrode/core/NTrodeModel.h"

#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ntrode {
namespace {

// The processors of a 28-channel kind carry no spike n-trodes of their own.
constexpr uint32_t kUnlistedProcessorChannels = 28;

// An n-trode whose processor is unknown or cannot be read is not left out of the list.
bool OnUnlistedProcessor(int n, unsigned instance) {
  qzPKT_PROCINFO proc{};
  const uint32_t number = qzGetNTrodeProc(uint32_t(n), instance);
  return number != 0 && qzGetProcInfo(number, &proc, instance) == qzRESULT_OK &&
         proc.chancount == kUnlistedProcessorChannels;
}

}  // namespace

int NTrodeFromCommandLine(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    // This option's value is a separate argument and must be skipped with it: "--instance 1 5"
    // means n-trode 5, not 1.
    if (arguments[i] == "--instance") {
      ++i;
      continue;
    }
    if (arguments[i].rfind("--", 0) == 0) continue;
    return std::atoi(arguments[i].c_str());
  }
  return 0;
}

uint32_t SystemNTrodeOf(uint32_t channel, unsigned instance) {
  uint32_t group = 0;
  if (qzGetChanNTrodeGroup(channel, &group, instance) != qzRESULT_OK || group == 0) return 0;
  // Group numbers count within a processor, so the group alone does not identify the n-trode.
  return qzGetSystemNTrode(qzGetChanProc(channel, instance), group);
}

NTrodeMembers ReadNTrode(int n, unsigned instance) {
  NTrodeMembers members;
  char label[16] = {};
  uint16_t featureSpace = 0;
  if (n < 1 || qzGetNTrodeInfo(uint32_t(n), label, nullptr, nullptr, nullptr, &featureSpace, instance) != qzRESULT_OK)
    return members;
  members.number = n;
  // The label may fill all 16 bytes without a terminating zero; strnlen stops at the end of the
  // array.
  members.label.assign(label, strnlen(label, sizeof label));
  members.featureSpace = featureSpace;
  for (uint32_t channel = 1; channel <= kChannelCount && members.siteCount < kMaxSites; ++channel)
    if (SystemNTrodeOf(channel, instance) == uint32_t(n)) members.channels[size_t(members.siteCount++)] = channel;
  return members;
}

NTrodeList BuildNTrodeList(int requested, unsigned instance) {
  NTrodeList list;
  int firstWithSites = -1;
  for (int n = 1; n <= int(kNTrodeCount); ++n) {
    char label[16] = {};
    uint16_t sites = 0;
    if (qzGetNTrodeInfo(uint32_t(n), label, nullptr, &sites, nullptr, nullptr, instance) != qzRESULT_OK) continue;
    if (OnUnlistedProcessor(n, instance)) continue;
    const int row = int(list.entries.size());
    list.entries.push_back({std::string(label, strnlen(label, sizeof label)), n, sites > 0});
    // The requested n-trode is taken even if it has no sites. Only when it is not listed does the
    // first one with sites take its place.
    if (n == requested) {
      list.selectedRow = row;
      list.selected = n;
    }
    if (sites > 0 && firstWithSites < 0) firstWithSites = row;
  }
  if (list.selected < 0 && firstWithSites >= 0) {
    list.selectedRow = firstWithSites;
    list.selected = list.entries[size_t(firstWithSites)].number;
  }
  return list;
}

void ChannelPositions::Recompute(unsigned instance) {
  // One counter per n-trode, with index 0 unused so that n indexes it directly. If channels 5 and
  // 9 form n-trode 2, they get places 0 and 1; a fifth channel gets place 4, beyond the four
  // windows.
  std::array<int, kNTrodeCount + 1> seen{};
  places_.fill(-1);
  for (uint32_t channel = 1; channel <= kChannelCount; ++channel) {
    const uint32_t n = SystemNTrodeOf(channel, instance);
    if (n == 0 || n > kNTrodeCount) continue;
    places_[channel - 1] = seen[n]++;
  }
}

std::vector<SitePair> PairsFor(int sites) {
  sites = std::clamp(sites, 0, kMaxSites);
  std::vector<SitePair> pairs;
  // Three sites give (0,1), (0,2), (1,2); the order decides which plot shows which pair.
  for (int a = 0; a < sites; ++a)
    for (int b = a + 1; b < sites; ++b) pairs.push_back({a, b});
  return pairs;
}

int PlotCountFor(int sites) {
  sites = std::clamp(sites, 0, kMaxSites);
  return sites * (sites - 1) / 2;
}

PlotGrid GridFor(int sites) {
  switch (std::clamp(sites, 0, kMaxSites)) {
    case 2: return {1, 1};
    case 3: return {1, 3};
    case 4: return {2, 3};
    default: return {};
  }
}

std::vector<Rect> PlotPlaces(int sites, const Rect& area) {
  constexpr int kCaption = 16;
  const PlotGrid grid = GridFor(sites);
  std::vector<Rect> places;
  // Fewer than two sites give a grid of zeros, which must not reach the divisions below.
  if (grid.rows == 0) return places;
  // Four sites in an area of 320 by 160 give plots (320 - 3 - 8) / 3 = 103 wide and (160 - 2 - 20)
  // / 2 = 69 high. Plot 4, in row 1 and column 1, starts 108 right of the area's left and 86 below
  // its top.
  const int width = std::max(0, (area.width - grid.columns - 8) / grid.columns);
  const int height = std::max(0, (area.height - grid.rows - 20) / grid.rows);
  const int plots = PlotCountFor(sites);
  for (int i = 0; i < plots; ++i) {
    const int row = i / grid.columns, column = i % grid.columns;
    places.push_back({area.left + 4 + column * (width + 1), area.top + kCaption + row * (height + 1), width, height});
  }
  return places;
}

}  // namespace ntrode
