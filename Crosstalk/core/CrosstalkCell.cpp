/*
 * Collects one channel's raw samples, filters them into two band series and grades how strongly
 * channels correlate. A record goes through StartRecord, AddSample and then FilterBands, which
 * also takes the moments of each series; CorrelateCells reads those series and moments, so it has
 * to come after. The list form of CorrelateCells batches partners whose series match in length and
 * hands the rest to the pairwise form. The resulting pairs, once stored in a cell, are what
 * ClassifyCrosstalk grades.
 */
#include "Crosstalk/core/CrosstalkCell.h"

#include "ChannelGrid/impedance/ImpedanceFilter.h"
#include "Crosstalk/core/CrosstalkFilters.h"

#include <algorithm>

namespace crosstalk {

uint32_t ClassOfMean(double mean) {
  if (!(mean >= kCrosstalkThreshold)) return kClassNone;  // NaN too
  if (mean < kModerateFrom) return kClassWeak;
  if (mean < kStrongFrom) return kClassModerate;
  return kClassStrong;
}

const char* ClassWord(uint32_t crosstalkClass) {
  switch (crosstalkClass) {
    case kClassWeak:
      return "Weak";
    case kClassModerate:
      return "Moderate";
    case kClassStrong:
      return "Strong";
    default:
      return "";
  }
}

void CrosstalkCell::StartRecord() {
  samples_.clear();
  samples_.reserve(kCollectionSamples);
}

// Swapping with empty vectors gives the memory back, which clear() would not. The moments go too,
// since they describe series that no longer exist.
void CrosstalkCell::ReleaseRecord() {
  std::vector<int16_t>().swap(samples_);
  std::vector<double>().swap(seriesA_);
  std::vector<double>().swap(seriesB_);
  settledA_ = settledB_ = SeriesMoments{};
}

void CrosstalkCell::AddSample(int16_t sample, uint32_t times) {
  // The inner min keeps the unsigned subtraction from wrapping when the record is already over the
  // limit. With 65530 samples held and times = 100, room is 6 and only 6 copies go in.
  const std::size_t room = kMaxCellSamples - std::min<std::size_t>(samples_.size(), kMaxCellSamples);
  samples_.insert(samples_.end(), std::min<std::size_t>(times, room), sample);
}

void CrosstalkCell::FilterBands() {
  if (channel_ == 0) return;
  for (auto [series, band] : {std::pair{&seriesA_, &kBandA}, std::pair{&seriesB_, &kBandB}}) {
    series->assign(samples_.size(), 0.0);
    impedance::FilterIir(kBandOrder, band->a, band->b, samples_.size(), samples_.data(), series->data());
  }
  // A full record of 32000 samples leaves 30000 settled values; one of 2000 or fewer gives n = 0,
  // which keeps the cell out of the batches.
  const auto settled = [](const std::vector<double>& series) {
    return series.size() > kSettlingSamples ? MomentsOf(series.data() + kSettlingSamples, series.size() - kSettlingSamples)
                                            : SeriesMoments{};
  };
  settledA_ = settled(seriesA_);
  settledB_ = settled(seriesB_);
}

const CrosstalkPair* CrosstalkCell::FindPair(uint32_t partner) const {
  const auto found = std::find_if(pairs_.begin(), pairs_.end(),
                                  [&](const CrosstalkPair& pair) { return uint32_t(pair.partner) == partner; });
  return found == pairs_.end() ? nullptr : &*found;
}

uint32_t CrosstalkCell::ClassifyCrosstalk(uint32_t partner) const {
  if (partner != 0) {
    const CrosstalkPair* pair = FindPair(partner);
    return pair ? ClassOfMean(pair->Mean()) : kClassNone;
  }
  // Without this return the averages below would divide by zero.
  if (pairs_.empty()) return kClassNone;
  double sumA = 0.0, sumB = 0.0;
  for (const CrosstalkPair& pair : pairs_) {
    sumA += pair.rA;
    sumB += pair.rB;
  }
  // Pairs (0.9, 0.7) and (0.5, 0.5) average 0.7 in band A and 0.6 in band B, so the mean is 0.65
  // and the cell is Moderate.
  const double count = double(pairs_.size());
  return ClassOfMean((sumA / count + sumB / count) / 2.0);
}

void CrosstalkCell::SetResult(uint32_t state, uint32_t crosstalkClass) {
  if (channel_ == 0) return;
  state_ = state;
  class_ = crosstalkClass;
}

bool CorrelateCells(const CrosstalkCell& one, const CrosstalkCell& other, CrosstalkPair& pair) {
  const auto settled = [](const std::vector<double>& x, const std::vector<double>& y, double& r) {
    // Records of unequal length are compared over their common front part only.
    const std::size_t shorter = std::min(x.size(), y.size());
    if (shorter <= kSettlingSamples) return false;
    r = PearsonCorrelation(x.data() + kSettlingSamples, y.data() + kSettlingSamples, shorter - kSettlingSamples);
    return true;
  };
  // The partner is set even when the result is false, so the return value alone tells whether rA
  // and rB are both valid.
  pair.partner = int32_t(other.Channel());
  return settled(one.SeriesA(), other.SeriesA(), pair.rA) && settled(one.SeriesB(), other.SeriesB(), pair.rB);
}

namespace {

// Both series settled, and as long as `one`'s: the moments of each stand for the pair.
bool SameSettledLength(const CrosstalkCell& one, const CrosstalkCell& other) {
  return one.SettledA().n > 0 && one.SettledB().n > 0 && other.SeriesA().size() == one.SeriesA().size() &&
         other.SeriesB().size() == one.SeriesB().size() && other.SettledA().n == one.SettledA().n &&
         other.SettledB().n == one.SettledB().n;
}

void CorrelateBand(const std::vector<double>& x, const SeriesMoments& mx,
                   const std::vector<const CrosstalkCell*>& batch, bool bandA, double* r) {
  // These arrays bound the batch: it may hold at most kCorrelationBatch cells, each accepted by
  // SameSettledLength, so that the offset past the settling samples stays inside every series.
  const double* ys[kCorrelationBatch];
  SeriesMoments mys[kCorrelationBatch];
  for (std::size_t k = 0; k < batch.size(); ++k) {
    ys[k] = (bandA ? batch[k]->SeriesA() : batch[k]->SeriesB()).data() + kSettlingSamples;
    mys[k] = bandA ? batch[k]->SettledA() : batch[k]->SettledB();
  }
  PearsonCorrelations(x.data() + kSettlingSamples, mx, ys, mys, batch.size(), r);
}

}  // namespace

std::vector<CrosstalkPair> CorrelateCells(const CrosstalkCell& one, const std::vector<const CrosstalkCell*>& others) {
  std::vector<CrosstalkPair> pairs;
  std::vector<const CrosstalkCell*> batch;
  const auto flush = [&] {
    double rA[kCorrelationBatch], rB[kCorrelationBatch];
    CorrelateBand(one.SeriesA(), one.SettledA(), batch, true, rA);
    CorrelateBand(one.SeriesB(), one.SettledB(), batch, false, rB);
    for (std::size_t k = 0; k < batch.size(); ++k) pairs.push_back({int32_t(batch[k]->Channel()), rA[k], rB[k]});
    batch.clear();
  };
  for (const CrosstalkCell* other : others) {
    if (SameSettledLength(one, *other)) {
      batch.push_back(other);
      if (batch.size() == kCorrelationBatch) flush();
      continue;
    }
    // The waiting batch goes out before this single pair, or the pairs would leave the order of
    // `others`.
    if (!batch.empty()) flush();
    CrosstalkPair pair;
    if (CorrelateCells(one, *other, pair)) pairs.push_back(pair);
  }
  // The last batch is usually not full, and its partners would be lost without this.
  if (!batch.empty()) flush();
  return pairs;
}

}  // namespace crosstalk
