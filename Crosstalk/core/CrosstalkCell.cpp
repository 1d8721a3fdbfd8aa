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

void CrosstalkCell::ReleaseRecord() {
  std::vector<int16_t>().swap(samples_);
  std::vector<double>().swap(seriesA_);
  std::vector<double>().swap(seriesB_);
}

void CrosstalkCell::AddSample(int16_t sample, uint32_t times) {
  const std::size_t room = kMaxCellSamples - std::min<std::size_t>(samples_.size(), kMaxCellSamples);
  samples_.insert(samples_.end(), std::min<std::size_t>(times, room), sample);
}

void CrosstalkCell::FilterBands() {
  if (channel_ == 0) return;
  for (auto [series, band] : {std::pair{&seriesA_, &kBandA}, std::pair{&seriesB_, &kBandB}}) {
    series->assign(samples_.size(), 0.0);
    impedance::FilterIir(kBandOrder, band->a, band->b, samples_.size(), samples_.data(), series->data());
  }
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
  if (pairs_.empty()) return kClassNone;
  double sumA = 0.0, sumB = 0.0;
  for (const CrosstalkPair& pair : pairs_) {
    sumA += pair.rA;
    sumB += pair.rB;
  }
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
    const std::size_t shorter = std::min(x.size(), y.size());
    if (shorter <= kSettlingSamples) return false;
    r = PearsonCorrelation(x.data() + kSettlingSamples, y.data() + kSettlingSamples, shorter - kSettlingSamples);
    return true;
  };
  pair.partner = int32_t(other.Channel());
  return settled(one.SeriesA(), other.SeriesA(), pair.rA) && settled(one.SeriesB(), other.SeriesB(), pair.rB);
}

}  // namespace crosstalk
