#pragma once
// One channel's crosstalk data: its raw record, the record filtered into the two bands,
// the channels it crosstalks with and its overall class.

#include "Crosstalk/core/CrosstalkFilters.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace crosstalk {

enum CellState : uint32_t {
  kNotMeasured = 0,
  kNoCrosstalk = 1,
  kHasCrosstalk = 2,
};

enum CrosstalkClass : uint32_t {
  kClassNone = 0,
  kClassWeak = 1,
  kClassModerate = 2,
  kClassStrong = 3,
};

// A pair crosstalks when the mean of its two bands' correlations is above this.
inline constexpr double kCrosstalkThreshold = 0.425;
inline constexpr double kModerateFrom = 0.6;
inline constexpr double kStrongFrom = 0.8;
inline constexpr uint32_t kCollectionSamples = 32000;
// The filters' settling time: the first filtered values are not compared.
inline constexpr uint32_t kSettlingSamples = 2000;
// A cell never holds more than this (a record that overshoots stays bounded).
inline constexpr uint32_t kMaxCellSamples = 65536;

struct CrosstalkPair {
  int32_t partner = 0;  // 1-based system channel
  double rA = 0.0;      // band A
  double rB = 0.0;      // band B
  double Mean() const { return (rA + rB) * 0.5; }
};

// The class of a mean correlation: below 0.425 none, then Weak, Moderate from 0.6 and
// Strong from 0.8.
uint32_t ClassOfMean(double mean);
inline bool IsCrosstalk(double mean) { return mean > kCrosstalkThreshold; }
// "Weak", "Moderate", "Strong"; empty for class 0.
const char* ClassWord(uint32_t crosstalkClass);

class CrosstalkCell {
 public:
  explicit CrosstalkCell(uint32_t channel) : channel_(channel) {}

  uint32_t Channel() const { return channel_; }
  uint32_t State() const { return state_; }
  uint32_t Class() const { return class_; }
  const std::vector<int16_t>& Samples() const { return samples_; }
  const std::vector<double>& SeriesA() const { return seriesA_; }
  const std::vector<double>& SeriesB() const { return seriesB_; }
  // The moments of the settled part of each series (n = 0 when there is none), taken
  // when the series are filled.
  const SeriesMoments& SettledA() const { return settledA_; }
  const SeriesMoments& SettledB() const { return settledB_; }
  const std::vector<CrosstalkPair>& Pairs() const { return pairs_; }

  // A new collection: no samples, room for a whole record. The pairs stay: a run in
  // passes adds to them pass by pass.
  void StartRecord();
  // The record and its series are given back (the cell's pass is done).
  void ReleaseRecord();
  void AddSample(int16_t sample, uint32_t times);
  // Fills both band series from the samples.
  void FilterBands();

  void ClearPairs() { pairs_.clear(); }
  void AddPair(const CrosstalkPair& pair) { pairs_.push_back(pair); }
  void SetPairs(std::vector<CrosstalkPair> pairs) { pairs_ = std::move(pairs); }
  // The first pair with that partner, or null.
  const CrosstalkPair* FindPair(uint32_t partner) const;
  // The class of the pair with `partner`; partner 0: the cell's overall class (the mean
  // of the band-A average and the band-B average over all pairs).
  uint32_t ClassifyCrosstalk(uint32_t partner) const;
  // Ignored by a cell without a channel.
  void SetResult(uint32_t state, uint32_t crosstalkClass);

  // Test hook: the record as it would be collected.
  void SetSamples(std::vector<int16_t> samples) { samples_ = std::move(samples); }

 private:
  uint32_t channel_;
  uint32_t state_ = kNotMeasured;
  uint32_t class_ = kClassNone;
  std::vector<int16_t> samples_;
  std::vector<double> seriesA_;
  std::vector<double> seriesB_;
  SeriesMoments settledA_;
  SeriesMoments settledB_;
  std::vector<CrosstalkPair> pairs_;
};

// The correlations of two cells in both bands, from the settled part of their series;
// false when either has no more than the settling samples in a band.
bool CorrelateCells(const CrosstalkCell& one, const CrosstalkCell& other, CrosstalkPair& pair);
// The pairs of `one` with each of `others` that CorrelateCells gives, in the order of
// `others`, the same values; partners with records as long as its own are correlated a
// batch at a time.
std::vector<CrosstalkPair> CorrelateCells(const CrosstalkCell& one, const std::vector<const CrosstalkCell*>& others);

}  // namespace crosstalk
