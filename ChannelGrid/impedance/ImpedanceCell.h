#pragma once
// The measurement of one electrode in a cell of the impedance grid.
//
// Patient cable (state 0): the cell keeps every raw sample; the RMS of the band-passed
// samples, normalised by the reference channel's RMS, gives the impedance.
// Headstage (states 1 to 5): the headstage injects a pulse train into one channel after
// the other. The cell waits for its own pulse (1), checks that it came at the expected
// delay after its neighbour's and confirms it (2), collects 3,000 samples (3), and the
// mean peak-to-peak of the train, in analog units, is the impedance (4). State 5 is the
// switch check: samples kept, the first loud one's time noted.
//
// Samples arrive on one thread (the window's); nothing here is locked.

#include "ChannelGrid/impedance/ImpedanceFilter.h"
#include "ChannelGrid/impedance/ImpedanceValues.h"
#include "instlib/qzChanRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace impedance {

enum CellState : uint32_t {
  kPatientCable = 0,
  kWaitForPulse = 1,
  kConfirmPulse = 2,
  kCollectPulses = 3,
  kPulsesDone = 4,
  kSwitchCheck = 5,
};

// The linear calibration and the colour limits the view's settings give every cell.
struct Calibration {
  double m = 5.6;
  double expectedRms = 600.0;
  double b = 43.0;
  double minimum = 0.0;
  double maximum = 0.0;
};

// Fixed for the whole run, read when the cells are made.
struct CellSetup {
  bool patientCable = false;     // "ImpedanceType" is "PatientCable"
  bool switchCheck = false;      // the program runs with the word "special"
  bool simulator = false;        // the simulated instrument: fixed RMS values
  bool showRms = false;          // "Calculations" / "DisplayRms"
  bool multiInstrument = false;  // time stamps count 33,000 units per sample
};

inline constexpr uint32_t kPulseSamples = 3000;          // samples of one pulse train
inline constexpr uint32_t kCollectionSamples = 32000;    // a patient-cable collection
// The most samples a cell keeps: states 0 and 5 append until the view clears them.
inline constexpr uint32_t kMaxCellSamples = 65536;
inline constexpr double kSimulatorReferenceRms = 4355.0;

// What a cell needs of the grid that holds it; the window parts are posted, never run
// inside AddSample.
class ICellOwner {
 public:
  virtual ~ICellOwner() = default;
  virtual bool OnHold() const = 0;
  virtual uint32_t ChannelCount() const = 0;
  // The pulse time of the cell of `channel`; 0 when there is none.
  virtual uint64_t PulseTimeOf(uint32_t channel) const = 0;
  // The channel's input scaling now; false when it cannot be read.
  virtual bool Scaling(uint32_t channel, qzSCALING& scaling) const = 0;
  // The pulse train is complete: OnCollectionDone is to run later (a message to self).
  virtual void PostCollectionDone(uint32_t channel) = 0;
  // The cell's 3-second re-arm timer: OnRearmTimer when it fires, every 3 s.
  virtual void StartRearmTimer(uint32_t channel) = 0;
  // Values changed (redraw now) or constants changed (redraw when convenient).
  virtual void ValuesChanged(uint32_t channel) = 0;
  virtual void ConstantsChanged(uint32_t channel) = 0;
};

class ImpedanceCell {
 public:
  // `channel` 0 is a cell without a channel: it takes no samples and has no value.
  ImpedanceCell(ICellOwner& owner, uint32_t channel, uint32_t localNumber, const CellSetup& setup);

  uint32_t Channel() const { return channel_; }
  uint32_t State() const { return state_; }
  uint64_t PulseTime() const { return pulseTime_; }
  uint32_t LoudCount() const { return loudCount_; }
  uint32_t QuietCount() const { return quietCount_; }

  // One sample with its time stamp into the state machine.
  void AddSample(int16_t sample, uint64_t time) { AddSamples(sample, time, 1); }
  // The same sample `repeats` times in a row, as that many AddSample calls would take
  // it; a state that stays takes the whole run at once (the simulator's samples count
  // 200 times each).
  void AddSamples(int16_t sample, uint64_t time, uint32_t repeats);
  // The pulse train of state 3 is evaluated: the mean peak-to-peak becomes the impedance.
  void OnCollectionDone();
  // The re-arm timer: back to waiting for a pulse, whatever the state.
  void OnRearmTimer();

  const std::vector<int16_t>& Samples() const { return samples_; }
  void ClearSamples() { samples_.clear(); }
  void ReserveSamples(std::size_t count) { samples_.reserve(count); }

  // The RMS of the band-passed samples in the channel's analog units (fixed values with
  // the simulator); 0 when there is none (2,000 samples or fewer, no scaling).
  double ComputeRms(const FilterRecord& filter, std::vector<double>& scratch) const;
  // RMS and impedance into the cell's values.
  void ComputeImpedance(const FilterRecord& filter, std::vector<double>& scratch);
  // 0 no sample beyond +-127, 1 a correctly timed pulse, 2 loud samples without one.
  uint32_t CheckPulseTiming();

  void SetValues(double rms, double impedance);
  void GetValues(double* rms, double* impedance) const;
  void SetConstants(const Calibration& calibration);
  const Calibration& Constants() const { return calibration_; }
  void SetReferenceRms(double rms) { referenceRms_ = rms; }
  double ReferenceRms() const { return referenceRms_; }

  ShownValue Shown() const;
  std::string GetValueText() const { return ValueText(Shown()); }
  std::string DrawnText() const { return DrawnValueText(Shown()); }
  uint32_t Background() const { return ValueBackground(impedance_, calibration_.minimum, calibration_.maximum); }

 private:
  // Each takes as many of `repeats` (at least one) as it can before the state changes,
  // and says how many it took.
  uint32_t TakeRepeats(int16_t sample, uint64_t time, uint32_t repeats);
  uint32_t WaitForPulse(int16_t sample, uint64_t time, uint32_t repeats);
  uint32_t ConfirmPulse(int16_t sample, uint32_t repeats);
  void CollectPulses(int16_t sample);
  void CheckSwitch(int16_t sample, uint64_t time, uint32_t repeats);
  void Append(int16_t sample, uint32_t repeats);
  bool NeighbourTimingFits(uint64_t time, uint64_t previousPulse) const;
  double SimulatorRms() const;
  int64_t ScaledPeakToPeak(int64_t pp) const;

  ICellOwner& owner_;
  uint32_t channel_;
  uint32_t localNumber_;
  CellSetup setup_;
  Calibration calibration_;
  double referenceRms_ = 1.0;
  double rms_ = 0.0;
  double impedance_ = 0.0;
  std::vector<int16_t> samples_;

  uint32_t state_;
  uint32_t loudCount_ = 0;
  uint32_t quietCount_ = 0;
  uint64_t pulseTime_ = 0;
  uint64_t delayLow_;
  uint64_t delayHigh_;
};

}  // namespace impedance
