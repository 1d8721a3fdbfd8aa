#pragma once
// The pages of the impedance test's wizards without their window: what each page kind
// does when it becomes active, on its timers, when the view reports data, and when the
// operator cancels. The page's window (text, buttons, progress, timers) is behind
// IWizardSheet and the view's measurement behind IWizardView, so a test drives a page
// with a fake clock.
//
// Unattended runs never wait for ever: each page there has a watchdog that ends the
// wizard as failed when its check or its operator takes too long; the headstage
// collection needs none, as its own time limit ends it. Every limit is a timer, so it
// counts real time however late the page's checks come.
//
// A sample group lists at most 272 channels: an instrument with more is measured in
// passes, each a collection of its own (and, unattended, a check with its own watchdog).

#include <cstdint>
#include <string>

namespace ohmsweep {

enum PageKind : uint32_t {
  kPageRecording = 102,
  kPageImpedanceSwitch = 348,
  kPageRestore = 349,
  kPageRecordingSwitch = 350,
  kPageReference = 351,
  kPageCollect = 352,
  kPageHeadstageToImpedance = 353,
  kPageHeadstageCollect = 354,
  kPageHeadstageToNormal = 355,
  kPageArrayInfo = 356,
};

enum WizardButtons : uint32_t { kButtonsNone = 0, kButtonNext = 1, kButtonFinish = 2 };

enum PageTimer : uint32_t {
  kTimerRecording = 0,
  kTimerRestore = 2,
  kTimerStartCollection = 3,
  kTimerPollCollection = 4,
  kTimerHeadstageCollect = 6,
  kTimerCollectLimit = 7,
  kTimerWatchdog = 9,
};

// The text the page shows first.
const char* PageText(uint32_t kind);
inline constexpr const char* kSwitchToImpedanceText = "Set switch to impedance mode (+).";
inline constexpr const char* kSwitchToNormalText = "Set switch to normal mode (-).";
inline constexpr const char* kReferenceProblemText =
    "There is a problem with the reference, switch the active reference or contact a Veltrane technician or click "
    "cancel to exit the impedance check.";

class IWizardSheet {
 public:
  virtual ~IWizardSheet() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetButtons(uint32_t buttons) = 0;
  virtual void PressNext() = 0;
  virtual void PressFinish() = 0;
  virtual void ShowProgress(int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void ShowStopRecording() = 0;
  // The array page's fields appear and are filled from the stored information.
  virtual void ShowArrayFields() = 0;
  // A timer replaces one of the same id.
  virtual void SetTimer(uint32_t id, uint32_t milliseconds) = 0;
  virtual void KillTimer(uint32_t id) = 0;
  // Ends the wizard as cancelled because an unattended page took too long.
  virtual void EndFailed(const std::string& why) = 0;
};

class IWizardView {
 public:
  virtual ~IWizardView() = default;
  virtual bool IsRecording() = 0;
  // A stop request to every running instrument.
  virtual void StopRecording() = 0;
  virtual void TakeFirstSnapshot() = 0;
  virtual void TakeSecondSnapshot() = 0;
  virtual void RestoreFirstSnapshot() = 0;
  virtual void RestoreSecondSnapshot() = 0;
  virtual void PrepareChannels(uint32_t channel) = 0;
  // The channels a sample group could not hold in the passes so far: the next of them
  // are set up for a pass; false when none are left.
  virtual bool PrepareNextPass() = 0;
  virtual double MeasureChannelRms(uint32_t channel) = 0;
  // The impedances of the channels of the pass.
  virtual void ComputeImpedances() = 0;
  virtual uint32_t MeasurementState() const = 0;
  virtual void SetMeasurementState(uint32_t state) = 0;
  // Every channel of the pass has its impedance (headstage collection).
  virtual bool PassMeasured() const = 0;
  // Some channel has an impedance from this run.
  virtual bool AnyChannelMeasured() const = 0;
  virtual void SetCancelled() = 0;
  // An unattended page waited for the operator until its time was up: nobody is there.
  virtual void OperatorDidNotAnswer() {}
  // Takes the instance's turn to change the channels (qzKeptSettings.h): empty once this
  // test has it; else why not (another test measures), and the page changes nothing.
  virtual std::string TakeTestTurn() { return {}; }
  virtual uint32_t ReferenceChannel() const = 0;
  virtual uint32_t SecondReferenceChannel() const = 0;
  // The reference RMS the last measurement of the reference channel gave.
  virtual double MeasuredReferenceRms() const = 0;
  virtual double SwitchThreshold() const = 0;     // "RMSReference"
  virtual double ReferenceFraction() const = 0;   // "RefPercentage"
};

struct PageLimits {
  bool unattended = false;
  uint32_t checkTimeoutMs = 120000;      // unattended: a switch, reference or collection check
  uint32_t operatorTimeoutMs = 600000;   // unattended: a page waiting for the operator
  uint32_t headstageCollectMs = 60000;   // a headstage pass ends with what it measured
};

class WizardPage {
 public:
  WizardPage(uint32_t kind, IWizardSheet& sheet, IWizardView& view, const PageLimits& limits = {});

  uint32_t Kind() const { return kind_; }

  void OnSetActive();
  // The timer that fired is killed first.
  void OnTimer(uint32_t id);
  void OnCancel();
  void OnStopRecording();

  static constexpr uint32_t kStep = 200;         // ms between checks
  static constexpr uint32_t kRecordingPoll = 1000;
  static constexpr int kRestoreTicks = 10;
  static constexpr int kCollectTicks = 25;

 private:
  void Evaluate();
  void Advance();
  void Finish();
  void MeasureAgain();
  void StartWatchdog();
  bool WaitsForOperator() const;
  // The page's entry changes the channels (a copy of the configuration first).
  bool ChangesChannels() const;
  void StartHeadstagePass();
  void EndHeadstagePass();
  // The last pass is done: unattended, a run that measured nothing has failed.
  void EndCollection();
  // Ends the wizard as failed: an unattended run that cannot go on.
  void Fail(const std::string& why);

  uint32_t kind_;
  IWizardSheet& sheet_;
  IWizardView& view_;
  PageLimits limits_;
  uint32_t ticks_ = 0;
  uint32_t checkChannel_ = 0;
};

}  // namespace ohmsweep
