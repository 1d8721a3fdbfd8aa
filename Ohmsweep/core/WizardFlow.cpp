/*
 * Runs a wizard page as a small state machine driven by the sheet's timers. Activating a page
 * prepares the channels and sets a timer, the timer handler waits until the measurement is done,
 * and Evaluate then moves on, measures again or ends the wizard. OnTimer stops the timer that
 * fired, so a branch that wants to go on waiting has to set it again. The sheet shows texts and
 * presses buttons, while the view measures, copies and restores the settings. In unattended runs a
 * watchdog limits the wait on most pages.
 */
#include "Ohmsweep/core/WizardFlow.h"

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"

namespace ohmsweep {

// The watchdog quotes the first line of these texts in its message, so that line has to make sense
// alone. An unknown kind gives an empty text.
const char* PageText(uint32_t kind) {
  switch (kind) {
    case kPageRecording:
      return "The system is currently recording.  Stop recording to continue the Impedance test or cancel to exit.";
    case kPageImpedanceSwitch: return "Checking patient cable impedance mode switch...";
    case kPageRestore: return "Restoring channel settings.";
    case kPageRecordingSwitch: return "Checking recording mode switch...";
    case kPageReference: return "Checking patient cable reference...";
    case kPageCollect:
      return "Collecting impedance data.\n\nImpedance values are estimates and may be affected by noise.";
    case kPageHeadstageToImpedance:
      return "Click Next when you switch head-stage to impedance mode.\n\nImpedance values are estimates and may be "
             "affected by noise.";
    case kPageHeadstageCollect: return "Collecting impedance data.";
    case kPageHeadstageToNormal: return "Click Next when you switch head-stage to normal mode.";
    case kPageArrayInfo: return "Please enter Array information below then click Next to Continue.";
    default: return "";
  }
}

WizardPage::WizardPage(uint32_t kind, IWizardSheet& sheet, IWizardView& view, const PageLimits& limits)
    : kind_(kind), sheet_(sheet), view_(view), limits_(limits) {}

// These pages prepare channels as soon as they open, so they need the turn first. The head-stage
// collection page is not among them: it changes channels through PrepareNextPass, which asks for
// the turn itself.
bool WizardPage::ChangesChannels() const {
  return kind_ == kPageImpedanceSwitch || kind_ == kPageRecordingSwitch || kind_ == kPageReference ||
         kind_ == kPageCollect || kind_ == kPageHeadstageToImpedance;
}

void WizardPage::OnSetActive() {
  ticks_ = 0;
  sheet_.SetText(PageText(kind_));
  if (kind_ != kPageHeadstageCollect) sheet_.SetButtons(kButtonsNone);
  if (ChangesChannels()) {
    // Asked before any snapshot, timer or channel change, so a refused page has touched nothing
    // when Fail closes the wizard.
    if (const std::string refused = view_.TakeTestTurn(); !refused.empty()) {
      Fail(refused);
      return;
    }
  }
  StartWatchdog();
  switch (kind_) {
    case kPageRecording:
      sheet_.ShowStopRecording();
      // The first look comes after 1 ms instead of kRecordingPoll, so a recording that has already
      // ended does not hold up the page.
      sheet_.SetTimer(kTimerRecording, 1);
      break;
    case kPageImpedanceSwitch:
      // This page takes both copies, before PrepareChannels changes anything. The recording switch
      // page enters one case lower and renews only the second, so the first still holds the
      // settings from before the test.
      view_.TakeFirstSnapshot();
      [[fallthrough]];
    case kPageRecordingSwitch:
      view_.TakeSecondSnapshot();
      view_.PrepareChannels(view_.ReferenceChannel());
      sheet_.SetTimer(kTimerStartCollection, kStep);
      break;
    case kPageReference:
      // checkChannel_ tells Evaluate which half of the page it is in: the reference channel first,
      // then the second one.
      checkChannel_ = view_.ReferenceChannel();
      view_.PrepareChannels(checkChannel_);
      sheet_.SetTimer(kTimerStartCollection, kStep);
      break;
    case kPageRestore:
      sheet_.ShowProgress(kRestoreTicks);
      sheet_.SetTimer(kTimerRestore, kStep);
      view_.RestoreFirstSnapshot();
      break;
    case kPageCollect:
      sheet_.ShowProgress(kCollectTicks);
      sheet_.SetTimer(kTimerStartCollection, kStep);
      view_.PrepareChannels(0);
      break;
    case kPageHeadstageToImpedance:
      sheet_.SetButtons(kButtonNext);
      view_.TakeFirstSnapshot();
      view_.PrepareChannels(0);
      break;
    case kPageHeadstageCollect:
      sheet_.SetButtons(kButtonsNone);
      view_.SetMeasurementState(impedance::kCollecting);
      StartHeadstagePass();
      break;
    case kPageHeadstageToNormal: sheet_.SetButtons(kButtonNext); break;
    case kPageArrayInfo:
      sheet_.ShowArrayFields();
      sheet_.SetButtons(kButtonNext);  // as its text says; Next ends this one-page wizard
      break;
    default: break;
  }
}

bool WizardPage::WaitsForOperator() const {
  return kind_ == kPageRecording || kind_ == kPageHeadstageToImpedance || kind_ == kPageHeadstageToNormal ||
         kind_ == kPageArrayInfo;
}

void WizardPage::StartWatchdog() {
  // An attended page may wait as long as the operator likes. The restore page ends by its tick
  // count and the head-stage collection by its own limit, so neither needs the watchdog.
  if (!limits_.unattended || kind_ == kPageRestore || kind_ == kPageHeadstageCollect) return;
  sheet_.SetTimer(kTimerWatchdog, WaitsForOperator() ? limits_.operatorTimeoutMs : limits_.checkTimeoutMs);
}

void WizardPage::OnTimer(uint32_t id) {
  sheet_.KillTimer(id);
  switch (id) {
    case kTimerRecording:
      if (!view_.IsRecording()) Finish();
      else sheet_.SetTimer(kTimerRecording, kRecordingPoll);
      break;
    case kTimerRestore:
      sheet_.SetProgress(int(++ticks_));
      // The tick count alone ends this page. A failed restore does not hold it up; RunSession
      // remembers the failure.
      if (ticks_ >= uint32_t(kRestoreTicks)) Finish();
      else sheet_.SetTimer(kTimerRestore, kStep);
      break;
    case kTimerStartCollection:
      // Collecting begins one step after the channels were prepared; from then on the poll waits
      // for the state to leave kCollecting.
      view_.SetMeasurementState(impedance::kCollecting);
      sheet_.SetTimer(kTimerPollCollection, kStep);
      break;
    case kTimerPollCollection:
      sheet_.SetProgress(int(++ticks_));
      if (view_.MeasurementState() != impedance::kCollecting) Evaluate();
      else sheet_.SetTimer(kTimerPollCollection, kStep);
      break;
    case kTimerHeadstageCollect:
      sheet_.SetProgress(int(++ticks_));
      if (view_.PassMeasured())
        EndHeadstagePass();
      else
        sheet_.SetTimer(kTimerHeadstageCollect, kStep);
      break;
    case kTimerCollectLimit:
      // Time is up: channels still without a value are left so, and the pass ends as a measured
      // one does.
      EndHeadstagePass();
      break;
    case kTimerWatchdog: {
      // A page waiting for a recording to stop waits for its operator too.
      if (WaitsForOperator()) view_.OperatorDidNotAnswer();
      // Only the part before the first line break is quoted. For the collect page this gives: the
      // page "Collecting impedance data." timed out.
      const std::string text = PageText(kind_);
      Fail(kind_ == kPageRecording ? "the recording did not stop"
                                   : "the page \"" + text.substr(0, text.find('\n')) + "\" timed out");
      break;
    }
    default: break;
  }
}

void WizardPage::Evaluate() {
  switch (kind_) {
    case kPageImpedanceSwitch:
      // At or above the threshold counts as impedance mode, below it as normal mode. With a
      // threshold of 100, an RMS of exactly 100 passes here and fails on the recording switch
      // page. A failed check is repeated until the switch is right or the page is ended.
      if (view_.MeasureChannelRms(view_.ReferenceChannel()) >= view_.SwitchThreshold()) {
        view_.RestoreFirstSnapshot();
        Advance();
      } else {
        sheet_.SetText(kSwitchToImpedanceText);
        MeasureAgain();
      }
      break;
    case kPageRecordingSwitch:
      if (view_.MeasureChannelRms(view_.ReferenceChannel()) < view_.SwitchThreshold()) {
        Advance();
      } else {
        sheet_.SetText(kSwitchToNormalText);
        MeasureAgain();
      }
      break;
    case kPageReference:
      if (checkChannel_ == view_.ReferenceChannel()) {
        view_.MeasureChannelRms(checkChannel_);  // the view keeps it as the reference RMS
        checkChannel_ = view_.SecondReferenceChannel();
        view_.PrepareChannels(checkChannel_);
        MeasureAgain();
        break;
      }
      {
        const double second = view_.MeasureChannelRms(checkChannel_);
        // With a fraction of 0.5 and a reference RMS of 200, the second channel needs at least
        // 100. A lower value repeats the second channel only; the reference RMS from the first
        // half stays.
        if (second >= view_.ReferenceFraction() * view_.MeasuredReferenceRms()) {
          Advance();
        } else {
          sheet_.SetText(kReferenceProblemText);
          MeasureAgain();
        }
      }
      break;
    case kPageCollect:
      // Must come before PrepareNextPass, which sets the channels up for other measurements.
      view_.ComputeImpedances();
      if (view_.PrepareNextPass()) {
        ticks_ = 0;
        sheet_.ShowProgress(kCollectTicks);
        // Set anew for each pass, so the time limit applies to one pass and not to the whole
        // collection.
        StartWatchdog();
        MeasureAgain();
        break;
      }
      view_.RestoreSecondSnapshot();
      EndCollection();
      break;
    default: break;
  }
}

// The train visits one channel after the other: a pass stays until each of its channels
// has its value or its time is up, showing its progress.
void WizardPage::StartHeadstagePass() {
  ticks_ = 0;
  // One step of the bar for each timer tick: a limit of 10000 ms and a step of 100 ms would give
  // 100.
  sheet_.ShowProgress(int(limits_.headstageCollectMs / kStep));
  sheet_.SetTimer(kTimerHeadstageCollect, kStep);
  sheet_.SetTimer(kTimerCollectLimit, limits_.headstageCollectMs);
}

void WizardPage::EndHeadstagePass() {
  // Either timer can lead here, so both are stopped. A limit left running would cut the next pass
  // short.
  sheet_.KillTimer(kTimerHeadstageCollect);
  sheet_.KillTimer(kTimerCollectLimit);
  if (view_.PrepareNextPass())
    StartHeadstagePass();
  else
    EndCollection();
}

void WizardPage::EndCollection() {
  // An attended run finishes even without a value, since the operator is there to see it; an
  // unattended one has to report it as a failure.
  if (limits_.unattended && !view_.AnyChannelMeasured())
    Fail("no channel gave an impedance");
  else
    Finish();
}

void WizardPage::Fail(const std::string& why) {
  for (uint32_t id : {kTimerRecording, kTimerStartCollection, kTimerPollCollection, kTimerHeadstageCollect,
                      kTimerCollectLimit, kTimerWatchdog})
    sheet_.KillTimer(id);
  // Cancels first, so the view has its flag set and the reference page its settings sent back
  // before the sheet closes.
  OnCancel();
  sheet_.EndFailed(why);
}

void WizardPage::MeasureAgain() { sheet_.SetTimer(kTimerStartCollection, kStep); }

void WizardPage::Advance() {
  // Stopped first, so it cannot fail a page that has already passed.
  sheet_.KillTimer(kTimerWatchdog);
  sheet_.SetButtons(kButtonNext);
  sheet_.PressNext();
}

void WizardPage::Finish() {
  sheet_.KillTimer(kTimerWatchdog);
  sheet_.SetButtons(kButtonFinish);
  sheet_.PressFinish();
}

void WizardPage::OnCancel() {
  view_.SetCancelled();
  // The reference page takes no copy of its own and goes back to the one a switch page took. After
  // a refused turn this does nothing, since RunSession sends a copy back only while it has the
  // turn.
  if (kind_ == kPageReference) view_.RestoreSecondSnapshot();
}

void WizardPage::OnStopRecording() { view_.StopRecording(); }

}  // namespace ohmsweep
