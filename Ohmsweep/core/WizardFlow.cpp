#include "Ohmsweep/core/WizardFlow.h"

#include "ChannelGrid/impedance/ImpedanceMeasurement.h"

namespace ohmsweep {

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

void WizardPage::OnSetActive() {
  ticks_ = 0;
  sheet_.SetText(PageText(kind_));
  if (kind_ != kPageHeadstageCollect) sheet_.SetButtons(kButtonsNone);
  StartWatchdog();
  switch (kind_) {
    case kPageRecording:
      sheet_.ShowStopRecording();
      sheet_.SetTimer(kTimerRecording, 1);
      break;
    case kPageImpedanceSwitch:
      view_.TakeFirstSnapshot();
      [[fallthrough]];
    case kPageRecordingSwitch:
      view_.TakeSecondSnapshot();
      view_.PrepareChannels(view_.ReferenceChannel());
      sheet_.SetTimer(kTimerStartCollection, kStep);
      break;
    case kPageReference:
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
      // The train visits one channel after the other: the page stays until every cell
      // has its value (or the collection time is up), showing its progress.
      sheet_.SetButtons(kButtonsNone);
      sheet_.ShowProgress(int(limits_.headstageCollectMs / kStep));
      view_.SetMeasurementState(impedance::kCollecting);
      sheet_.SetTimer(kTimerHeadstageCollect, kStep);
      break;
    case kPageHeadstageToNormal: sheet_.SetButtons(kButtonNext); break;
    case kPageArrayInfo:
      sheet_.ShowArrayFields();
      sheet_.SetButtons(kButtonNext);  // as its text says; Next ends this one-page wizard
      break;
    default: break;
  }
}

void WizardPage::StartWatchdog() {
  if (!limits_.unattended || kind_ == kPageRestore) return;
  const bool waitsForOperator = kind_ == kPageRecording || kind_ == kPageHeadstageToImpedance ||
                                kind_ == kPageHeadstageToNormal || kind_ == kPageArrayInfo;
  sheet_.SetTimer(kTimerWatchdog, waitsForOperator ? limits_.operatorTimeoutMs : limits_.checkTimeoutMs);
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
      if (ticks_ >= uint32_t(kRestoreTicks)) Finish();
      else sheet_.SetTimer(kTimerRestore, kStep);
      break;
    case kTimerStartCollection:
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
      if (view_.EveryCellMeasured() || ticks_ * kStep >= limits_.headstageCollectMs) Finish();
      else sheet_.SetTimer(kTimerHeadstageCollect, kStep);
      break;
    case kTimerWatchdog:
      sheet_.KillTimer(kTimerRecording);
      sheet_.KillTimer(kTimerStartCollection);
      sheet_.KillTimer(kTimerPollCollection);
      sheet_.KillTimer(kTimerHeadstageCollect);
      OnCancel();
      sheet_.EndFailed(kind_ == kPageRecording ? "the recording did not stop"
                                               : "the page \"" + std::string(PageText(kind_)) + "\" timed out");
      break;
    default: break;
  }
}

void WizardPage::Evaluate() {
  switch (kind_) {
    case kPageImpedanceSwitch:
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
        if (second >= view_.ReferenceFraction() * view_.MeasuredReferenceRms()) {
          Advance();
        } else {
          sheet_.SetText(kReferenceProblemText);
          MeasureAgain();
        }
      }
      break;
    case kPageCollect:
      view_.RestoreSecondSnapshot();
      view_.ComputeImpedances();
      Finish();
      break;
    default: break;
  }
}

void WizardPage::MeasureAgain() { sheet_.SetTimer(kTimerStartCollection, kStep); }

void WizardPage::Advance() {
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
  if (kind_ == kPageReference) view_.RestoreSecondSnapshot();
}

void WizardPage::OnStopRecording() { view_.StopRecording(); }

}  // namespace ohmsweep
