#include "ChannelGrid/impedance/ImpedanceCell.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace impedance {
namespace {

constexpr uint32_t kTargetSamples = kPulseSamples;
constexpr uint32_t kQuietBeforePulse = 22500;  // quiet samples that must precede a pulse
constexpr uint32_t kLoudToConfirm = 10;        // a pulse is confirmed after more loud samples
constexpr uint32_t kQuietToGiveUp = 1500;      // quiet samples that end a confirmation
constexpr uint32_t kQuietEndsTrain = 60;       // quiet samples that end a train early
constexpr uint32_t kEarlyEndSamples = 1500;    // ... once the train has this many samples
constexpr uint32_t kSettlingSamples = 2000;    // filter outputs left out of the RMS
constexpr uint32_t kFirstPeakSample = 1200;    // the peak follower starts here
constexpr uint32_t kPeakRun = 10;              // samples without a new extreme turn the follower
constexpr int64_t kSmallestPeakToPeak = 5;

// Pulse delays after the neighbour's pulse, in samples, and in time units of a
// multi-instrument system (33,000 per sample).
constexpr uint64_t kDelayLow = 1800;
constexpr uint64_t kDelayHigh = 4200;
constexpr uint64_t kMultiInstrumentUnits = 33000;
constexpr uint64_t kMultiInstrumentTimes = uint64_t(1) << 52;

bool IsQuiet(int16_t s) { return s >= -7 && s <= 7; }
bool IsLoud(int16_t s) { return s > 8; }
bool IsBeyondSwitchLevel(int16_t s) { return s < -127 || s > 127; }

}  // namespace

ImpedanceCell::ImpedanceCell(ICellOwner& owner, uint32_t channel, uint32_t localNumber, const CellSetup& setup)
    : owner_(owner),
      channel_(channel),
      localNumber_(localNumber),
      setup_(setup),
      state_(setup.patientCable ? kPatientCable : setup.switchCheck ? kSwitchCheck : kWaitForPulse),
      delayLow_(setup.multiInstrument ? kDelayLow * kMultiInstrumentUnits : kDelayLow),
      delayHigh_(setup.multiInstrument ? kDelayHigh * kMultiInstrumentUnits : kDelayHigh) {}

void ImpedanceCell::Append(int16_t sample, uint32_t repeats) {
  const std::size_t room = kMaxCellSamples - std::min<std::size_t>(samples_.size(), kMaxCellSamples);
  samples_.insert(samples_.end(), std::min<std::size_t>(repeats, room), sample);
}

void ImpedanceCell::AddSamples(int16_t s, uint64_t t, uint32_t repeats) {
  if (channel_ == 0 || owner_.OnHold()) return;
  while (repeats > 0) repeats -= TakeRepeats(s, t, repeats);
}

uint32_t ImpedanceCell::TakeRepeats(int16_t s, uint64_t t, uint32_t repeats) {
  switch (state_) {
    case kPatientCable:
      Append(s, repeats);
      return repeats;
    case kWaitForPulse:
      return WaitForPulse(s, t, repeats);
    case kConfirmPulse:
      return ConfirmPulse(s, repeats);
    case kCollectPulses:
      CollectPulses(s);  // at most 3,000 samples a train: one at a time
      return 1;
    case kPulsesDone:
      (IsLoud(s) ? loudCount_ : quietCount_) += repeats;
      return repeats;
    case kSwitchCheck:
      CheckSwitch(s, t, repeats);
      return repeats;
    default:
      return repeats;
  }
}

uint32_t ImpedanceCell::WaitForPulse(int16_t s, uint64_t t, uint32_t repeats) {
  if (IsQuiet(s)) {
    quietCount_ += repeats;
    return repeats;
  }
  if (quietCount_ > kQuietBeforePulse) {
    const uint64_t previousPulse = pulseTime_;
    pulseTime_ = t;
    if (NeighbourTimingFits(t, previousPulse)) {
      loudCount_ = 0;
      state_ = kConfirmPulse;
    }
  }
  quietCount_ = 0;
  // Still waiting, the repeats find no quiet run before them: they change nothing.
  return state_ == kWaitForPulse ? repeats : 1;
}

// The pulse came at the expected delay after the previous channel's, or the next
// channel's pulse came at that delay after this one's previous pulse (both bounds
// exclusive, unsigned differences).
bool ImpedanceCell::NeighbourTimingFits(uint64_t t, uint64_t previousPulse) const {
  const uint64_t before = channel_ > 1 ? owner_.PulseTimeOf(channel_ - 1) : 0;
  const uint64_t after = channel_ + 1 <= owner_.ChannelCount() ? owner_.PulseTimeOf(channel_ + 1) : 0;
  const uint64_t sinceBefore = t - before;
  const uint64_t untilAfter = after - previousPulse;
  return (delayLow_ < sinceBefore && sinceBefore < delayHigh_) || (delayLow_ < untilAfter && untilAfter < delayHigh_);
}

// The run of loud samples that confirms the pulse, or of quiet ones that gives it up,
// counts the repeats up to the sample that changes the state.
uint32_t ImpedanceCell::ConfirmPulse(int16_t s, uint32_t repeats) {
  if (IsLoud(s)) {
    const uint32_t untilConfirmed = loudCount_ > kLoudToConfirm ? 1 : kLoudToConfirm + 1 - loudCount_;
    const uint32_t taken = std::min(repeats, untilConfirmed);
    loudCount_ += taken;
    quietCount_ = 0;
    if (loudCount_ > kLoudToConfirm) {
      samples_.clear();
      state_ = kCollectPulses;
    }
    return taken;
  }
  const uint32_t untilGivenUp = quietCount_ > kQuietToGiveUp ? 1 : kQuietToGiveUp + 1 - quietCount_;
  const uint32_t taken = std::min(repeats, untilGivenUp);
  quietCount_ += taken;
  loudCount_ = 0;
  if (quietCount_ > kQuietToGiveUp) {
    state_ = kWaitForPulse;
    quietCount_ = 0;
  }
  return taken;
}

void ImpedanceCell::CollectPulses(int16_t s) {
  Append(s, 1);
  quietCount_ = IsQuiet(s) ? quietCount_ + 1 : 0;
  if (samples_.size() > kEarlyEndSamples && quietCount_ > kQuietEndsTrain) {
    state_ = kWaitForPulse;  // the train ended early
  } else if (samples_.size() >= kTargetSamples) {
    state_ = kPulsesDone;
    owner_.PostCollectionDone(channel_);
  }
}

void ImpedanceCell::CheckSwitch(int16_t s, uint64_t t, uint32_t repeats) {
  Append(s, repeats);
  if (!IsBeyondSwitchLevel(s)) {
    quietCount_ += repeats;
  } else if (pulseTime_ == 0) {
    pulseTime_ = t;
  }
}

void ImpedanceCell::OnRearmTimer() {
  state_ = kWaitForPulse;
  loudCount_ = 0;
}

int64_t ImpedanceCell::ScaledPeakToPeak(int64_t pp) const {
  qzSCALING scaling{};
  if (!owner_.Scaling(channel_, scaling) || scaling.anagain == 0 || scaling.digmax == 0) return pp;
  return int64_t(scaling.anamax / scaling.anagain) * pp / scaling.digmax;
}

void ImpedanceCell::OnCollectionDone() {
  // A peak follower: rising until 10 samples bring no new maximum, then falling until 10
  // bring no new minimum; each such swing is one peak-to-peak value of the train. The
  // values stay 64-bit: in small analog units they exceed 16 bits.
  std::vector<int64_t> swings;
  bool rising = true;
  int32_t max = 0, min = 0;
  uint32_t run = 0;
  for (std::size_t k = kFirstPeakSample; k < samples_.size(); ++k) {
    const int32_t s = samples_[k];
    if (rising) {
      if (s > max) {
        max = s;
        run = 0;
      } else if (++run > kPeakRun) {
        rising = false;
        run = 0;
        min = 0;
      }
    } else if (s < min) {
      min = s;
      run = 0;
    } else if (++run > kPeakRun) {
      run = 0;
      const int64_t pp = int64_t(max) - min;
      if (pp > kSmallestPeakToPeak) swings.push_back(ScaledPeakToPeak(pp));
      rising = true;
      max = 0;
    }
  }
  if (swings.size() > 2) {
    int64_t sum = 0;
    for (int64_t pp : swings) sum += pp;
    SetValues(0.0, double(sum) / double(swings.size()));
  }
  samples_.clear();
  owner_.StartRearmTimer(channel_);
}

double ImpedanceCell::SimulatorRms() const {
  switch (channel_) {
    case 65: case 67: case 69: case 73:
      return 0.46;
    case 71: case 75: case 77: case 79:
      return 1150.0;
    case 123:
      return 4330.0;
    case 125:
      return referenceRms_ == 1.5 ? kSimulatorReferenceRms : 1.5;
    default:
      return 23.0;
  }
}

double ImpedanceCell::ComputeRms(const FilterRecord& filter, std::vector<double>& scratch) const {
  if (setup_.simulator) return SimulatorRms();
  qzSCALING scaling{};
  if (!owner_.Scaling(channel_, scaling) || scaling.digmax == 0) return 0.0;
  const std::size_t n = samples_.size();
  if (n <= kSettlingSamples) return 0.0;
  const double factor = double(scaling.anamax) / double(scaling.digmax);
  scratch.resize(n);
  FilterIir(kFilterOrder, filter.a, filter.b, n, samples_.data(), scratch.data());
  double sum = 0.0;
  for (std::size_t k = kSettlingSamples; k < n; ++k) sum += scratch[k] * scratch[k];
  return std::sqrt(sum / double(n - kSettlingSamples)) * factor;
}

void ImpedanceCell::ComputeImpedance(const FilterRecord& filter, std::vector<double>& scratch) {
  const double rms = ComputeRms(filter, scratch);
  const double reference = setup_.simulator ? kSimulatorReferenceRms : referenceRms_;
  // Without an RMS or a usable reference measurement there is no impedance to show.
  const bool measurable = rms > 0.0 && reference > 0.0 && std::isfinite(reference);
  const double z =
      measurable ? (calibration_.expectedRms / reference) * calibration_.m * rms + calibration_.b : 0.0;
  SetValues(rms, z);
}

uint32_t ImpedanceCell::CheckPulseTiming() {
  quietCount_ = 0;
  const uint64_t divisor = setup_.multiInstrument || pulseTime_ >= kMultiInstrumentTimes ? kMultiInstrumentUnits : 1;
  const uint64_t before = channel_ > 1 ? owner_.PulseTimeOf(channel_ - 1) : 0;
  for (int16_t s : samples_) {
    if (!IsBeyondSwitchLevel(s)) {
      ++quietCount_;
      continue;
    }
    const uint64_t delay = (pulseTime_ - before) / divisor;
    if (delay >= kDelayLow + 1 && delay <= kDelayHigh - 1) return 1;
  }
  return quietCount_ == samples_.size() ? 0 : 2;
}

void ImpedanceCell::SetValues(double rms, double impedance) {
  if (channel_ == 0) return;
  rms_ = rms;
  impedance_ = impedance;
  owner_.ValuesChanged(channel_);
}

void ImpedanceCell::GetValues(double* rms, double* impedance) const {
  if (rms) *rms = rms_;
  if (impedance) *impedance = impedance_;
}

void ImpedanceCell::SetConstants(const Calibration& calibration) {
  calibration_ = calibration;
  owner_.ConstantsChanged(channel_);
}

ShownValue ImpedanceCell::Shown() const {
  return {state_ == kPatientCable, setup_.showRms, localNumber_, rms_, impedance_};
}

}  // namespace impedance
