/*
 * Turns the peaks and valleys of cached spikes into points for the pair plots. The live path and
 * the rebuild both fill one feature slot per site and hand the slots to the same pairing step. A
 * slot nobody fills keeps its "none" marks, which drops every pair of that site without further
 * checks. The only state is the last event time per plot, used to thin out live points.
 */
#include "nTrode/core/PairFeatures.h"

#include "Single/display/core/SpikeSelection.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace ntrode {
namespace {

// Slots a rebuild leaves alone: the pump may be writing the newest of them.
constexpr uint32_t kRebuildReserve = 30;

void AddPairs(const std::array<SiteFeatures, kMaxSites>& sites, int count, FeatureKind kind,
              std::vector<PlotPoint>& out) {
  // A pair's position in this list is its plot number, so the list's order decides which plot a
  // point goes to.
  const std::vector<SitePair> pairs = PairsFor(count);
  for (size_t plot = 0; plot < pairs.size(); ++plot) {
    const SiteFeatures& a = sites[size_t(pairs[plot].first)];
    PlotPoint point{int(plot), {}, a.unit};
    if (PointOf(kind, a, sites[size_t(pairs[plot].second)], point.position)) out.push_back(point);
  }
}

float Feature(FeatureKind kind, const SiteFeatures& site) {
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  const int valley = std::abs(int(site.valley));
  switch (kind) {
    case FeatureKind::Peak: return float(site.peak);
    case FeatureKind::Valley: return float(valley);
    case FeatureKind::Amplitude: return float(int(site.peak) + valley);
  }
  return 0.0f;
}

bool Uses(FeatureKind kind, const SiteFeatures& site) {
  // Decides by the marks alone, so a real peak of 0 counts as present. Amplitude needs both
  // values, since one mark in the sum would give a false point.
  const bool peak = site.peak != SiteFeatures::kNoPeak;
  const bool valley = site.valley != SiteFeatures::kNoValley;
  switch (kind) {
    case FeatureKind::Peak: return peak;
    case FeatureKind::Valley: return valley;
    case FeatureKind::Amplitude: return peak && valley;
  }
  return false;
}

}  // namespace

SiteFeatures FeaturesOf(const qzPKT_SPIKE& spike) {
  SiteFeatures site;
  // dlen counts 4-byte words after the header. The packet must reach the start of the waveform, or
  // peak and valley may lie beyond its end and the marks are returned instead.
  const size_t bytes = sizeof(qzPKT_HEADER) + 4u * spike.header.dlen;
  if (bytes < offsetof(qzPKT_SPIKE, wave)) return site;
  site.peak = spike.nPeak;
  site.valley = spike.nValley;
  site.unit = spike.header.type;
  return site;
}

bool PointOf(FeatureKind kind, const SiteFeatures& first, const SiteFeatures& second, float out[3]) {
  if (!Uses(kind, first) || !Uses(kind, second)) return false;
  out[0] = Feature(kind, first);
  out[1] = Feature(kind, second);
  out[2] = 0.0f;
  return true;
}

std::vector<PlotPoint> LivePoints(const qzPKT_SPIKE& arriving, const SiteCaches& caches, int sites, FeatureKind kind) {
  sites = std::clamp(sites, 0, kMaxSites);
  std::array<SiteFeatures, kMaxSites> features{};
  for (int i = 0; i < sites; ++i) {
    if (!caches[size_t(i)]) continue;
    const display::CacheState state = display::ReadCacheState(*caches[size_t(i)]);
    if (state.Empty() || state.spikesWritten == 0) continue;
    const qzPKT_SPIKE& newest = caches[size_t(i)]->spikes[display::SlotBack(state, 1)];
    // Channel ids repeat between instruments, so both fields are compared. The arriving channel's
    // own site stays unfilled: a tetrode event yields at most the 3 pairs among the other sites,
    // and two sites yield none.
    const bool otherChannel =
        newest.header.chid != arriving.header.chid || newest.header.instrument != arriving.header.instrument;
    if (otherChannel && newest.header.time == arriving.header.time) features[size_t(i)] = FeaturesOf(newest);
  }
  std::vector<PlotPoint> points;
  AddPairs(features, sites, kind, points);
  return points;
}

std::vector<PlotPoint> EventPoints::FirstOfEvent(std::vector<PlotPoint> points, uint64_t time) {
  // The range test comes before the index into last_. Recording the time inside the predicate also
  // drops a second point for the same plot within one call. Four packets of one tetrode event
  // bring 12 points, of which 6 stay.
  std::erase_if(points, [&](const PlotPoint& point) {
    if (point.plot < 0 || point.plot >= kPlotCount || last_[size_t(point.plot)] == time) return true;
    last_[size_t(point.plot)] = time;
    return false;
  });
  return points;
}

std::vector<PlotPoint> RebuildPoints(const SiteCaches& caches, int sites, FeatureKind kind) {
  sites = std::clamp(sites, 0, kMaxSites);
  std::vector<PlotPoint> points;
  // Beyond the missing first site, this ensures that the loop below lowers count from UINT32_MAX
  // at least once.
  if (sites == 0 || !caches[0]) return points;
  std::array<display::CacheState, kMaxSites> states{};
  uint32_t count = UINT32_MAX;
  for (int i = 0; i < sites; ++i) {
    if (!caches[size_t(i)]) continue;
    states[size_t(i)] = display::ReadCacheState(*caches[size_t(i)]);
    const uint32_t slots = states[size_t(i)].slotCount;
    // Guards the unsigned subtraction for caches of 30 slots or fewer. The scarcest site limits
    // all: with 400 slots each and 500, 12 and 90 spikes written, count is 12.
    const uint32_t usable = slots > kRebuildReserve ? slots - kRebuildReserve : 0;
    count = std::min({count, states[size_t(i)].spikesWritten, usable});
  }
  // Counts back from the states read above, not from fresh ones, so k means the same slot
  // throughout even if spikes arrive meanwhile. Points come out newest first.
  for (uint32_t k = 1; k <= count; ++k) {
    std::array<SiteFeatures, kMaxSites> features{};
    for (int i = 0; i < sites; ++i)
      if (caches[size_t(i)]) features[size_t(i)] = FeaturesOf(caches[size_t(i)]->spikes[display::SlotBack(states[size_t(i)], k)]);
    AddPairs(features, sites, kind, points);
  }
  return points;
}

}  // namespace ntrode
