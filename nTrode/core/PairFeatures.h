#pragma once
// The points of the pair plots: one 2-D feature of the spikes of two sites of the
// n-trode, x from the pair's first site and y from its second. Live points pair an
// arriving spike with the coincident spikes (same time stamp, other channel) cached on
// the other sites; a rebuild pairs the i-th newest cached spike of every site, which is
// a cheap fill without any time-stamp check.

#include "nTrode/core/NTrodeModel.h"
#include "instlib/qzEventRecords.h"
#include "instlib/qzSpikeCache.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ntrode {

enum class FeatureKind : int { Peak = 0, Valley = 1, Amplitude = 2 };

// A site's features; the marks 0x8000 (peak) and 0x7FFF (valley) say it has none.
struct SiteFeatures {
  static constexpr int16_t kNoPeak = int16_t(-32768);
  static constexpr int16_t kNoValley = 0x7FFF;
  int16_t peak = kNoPeak;
  int16_t valley = kNoValley;
  uint32_t unit = 0;
};
// Peak and valley at bytes 28 and 30 of a spike packet, when its length holds them.
SiteFeatures FeaturesOf(const qzPKT_SPIKE& spike);

// The point of a pair, when every value it uses is there.
bool PointOf(FeatureKind kind, const SiteFeatures& first, const SiteFeatures& second, float out[3]);

struct PlotPoint {
  int plot;
  float position[3];
  uint32_t unit;  // the unit of the pair's first site
};

// The caches of the sites that have one, by site (null: none).
using SiteCaches = std::array<const qzSPKCACHE*, kMaxSites>;

// The points an arriving spike adds: every pair of the other sites whose newest cached
// spikes coincide with it.
std::vector<PlotPoint> LivePoints(const qzPKT_SPIKE& arriving, const SiteCaches& caches, int sites, FeatureKind kind);

// Every packet of a coincident event finds the same pairs of the other sites, so each
// plot would get the event's point once per packet from outside its pair; a plot keeps
// the first point of an event (time stamp) and skips the rest.
class EventPoints {
 public:
  std::vector<PlotPoint> FirstOfEvent(std::vector<PlotPoint> points, uint64_t time);
  void Reset() { last_.fill(kNoEvent); }

 private:
  static constexpr uint64_t kNoEvent = UINT64_MAX;
  std::array<uint64_t, kPlotCount> last_ = [] {
    std::array<uint64_t, kPlotCount> none{};
    none.fill(kNoEvent);
    return none;
  }();
};

// The points of a rebuild: the newest min(spikes written, slots - 30) spikes of every
// site with a cache (at most 370), none when site 0 has no cache.
std::vector<PlotPoint> RebuildPoints(const SiteCaches& caches, int sites, FeatureKind kind);

}  // namespace ntrode
