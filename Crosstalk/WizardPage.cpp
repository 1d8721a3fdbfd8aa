#include "Crosstalk/WizardPage.h"

#include "Crosstalk/CrosstalkResource.h"
#include "instlib/qzChannels.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"

#include <QWidget>

#include <chrono>

namespace crosstalk {
namespace {

constexpr unsigned kRecordingCheckMs = 1000;
constexpr unsigned kRestoreTickMs = 200;
constexpr uint32_t kRestoreTicks = 10;  // the restore is given 2 seconds
constexpr unsigned kCalculateTickMs = 1;

}  // namespace

CWizardPage::CWizardPage(CViewCrosstalk& view, PageKind kind)
    : CDialog(kWizardTemplate, view.GetParent()), view_(view), kind_(kind) {
  view_.SetCancelled(false);
}

void CWizardPage::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WIZARD_BUTTON, m_button);
  DDX_Control(pDX, IDC_WIZARD_PICTURE, m_picture);
  DDX_Control(pDX, IDC_WIZARD_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_WIZARD_MESSAGE, m_message);
}

BOOL CWizardPage::OnInitDialog() {
  CDialog::OnInitDialog();
  // Unattended, nobody looks at the page: it runs without ever reaching the screen.
  if (view_.Background() && GetWidget()) GetWidget()->setAttribute(Qt::WA_DontShowOnScreen);
  OnSetActive();
  return TRUE;
}

void CWizardPage::SetMessage(const std::string& text) { m_message.SetWindowText(text.c_str()); }

void CWizardPage::ShowProgress(int upper) {
  m_progress.SetRange32(0, upper);
  m_progress.SetPos(0);
  m_progress.ShowWindow(SW_SHOW);
}

void CWizardPage::Tick() {
  ++ticks_;
  m_progress.SetPos(int(ticks_));
}

void CWizardPage::OnSetActive() {
  ticks_ = 0;
  switch (kind_) {
    case PageKind::Recording:
      SetMessage(
          "The system is currently recording.  Stop recording to continue the Crosstalk test or cancel to exit.");
      m_button.SetWindowText("Stop Recording");
      m_button.ShowWindow(SW_SHOW);
      recordingCheckStart_ = std::chrono::steady_clock::now();
      SetTimer(kTimerRecording, 1);
      break;
    case PageKind::Restore:
      SetMessage("Restoring channel settings.");
      ShowProgress(int(kRestoreTicks));
      SetTimer(kTimerRestore, kRestoreTickMs);
      view_.RestoreStartSnapshot();  // nothing is sent when it was never taken
      break;
    case PageKind::Collect:
      SetMessage("Collecting crosstalk data.");
      ShowProgress(int(view_.TestedCount() + 20));
      view_.RunSnapshot().Take();  // only the first run's is kept
      SetTimer(kTimerCollectStart, kCollectTickMs);
      view_.NoteChannelsChanged();
      view_.Measurement().PrepareChannels();
      break;
  }
}

void CWizardPage::OnTimer(UINT_PTR id) {
  KillTimer(id);
  if (finished_) return;
  switch (id) {
    case kTimerRecording:
      if (qzIsRecording()) {
        // Unattended, nobody stops it: the wait has an end, counted by the clock.
        if (view_.Background() && std::chrono::steady_clock::now() - recordingCheckStart_ >=
                                      std::chrono::milliseconds(view_.recordingWaitMs)) {
          view_.StopBeforeMeasuring("the recording did not stop");
          OnCancel();
        } else {
          SetTimer(kTimerRecording, kRecordingCheckMs);
        }
      } else if (!view_.TakeTurn()) {
        OnCancel();  // another test measures: this one changes nothing and ends
      } else {
        view_.StartSnapshot().Take();
        FinishWizard();
      }
      break;
    case kTimerRestore:
      Tick();
      if (ticks_ >= kRestoreTicks)
        FinishWizard();
      else
        SetTimer(kTimerRestore, kRestoreTickMs);
      break;
    case kTimerCollectStart:
      passStart_ = std::chrono::steady_clock::now();
      view_.Measurement().StartCollection();
      SetTimer(kTimerCollecting, kCollectTickMs);
      break;
    case kTimerCollecting:
      OnCollecting();
      break;
    case kTimerCalculate:
      OnCalculate();
      break;
    default:
      CDialog::OnTimer(id);
      break;
  }
}

// A pass's records complete: while the pass is calculated, the instruments already take
// the next pass's channels (after the last pass, the settings from before the
// collection).
void CWizardPage::OnCollecting() {
  Tick();
  CrosstalkMeasurement& measurement = view_.Measurement();
  if (measurement.CollectionFinished()) {
    calculationIndex_ = 0;
    passChannels_ = measurement.CollectedChannels();
    morePasses_ = measurement.PrepareNextPass();
    if (!morePasses_) view_.RestoreRunSnapshot();
    SetTimer(kTimerCalculate, kCalculateTickMs);
    return;
  }
  // Instruments that never deliver (none running, the settings refused) end the run
  // instead of holding the recording block for ever: each pass has its time, counted by
  // the clock however late the ticks come. The passes done keep their results.
  if (std::chrono::steady_clock::now() - passStart_ >= std::chrono::milliseconds(view_.passTimeLimitMs)) {
    measurement.AbandonCollection();
    view_.RestoreRunSnapshot();
    view_.PassTimedOut(measurement.CollectingPass());
    FinishWizard();
    return;
  }
  SetTimer(kTimerCollecting, kCollectTickMs);
}

// One channel of the pass per tick, ascending; then the next pass's collection, or the end.
void CWizardPage::OnCalculate() {
  Tick();
  CrosstalkMeasurement& measurement = view_.Measurement();
  if (calculationIndex_ < passChannels_.size()) {
    const uint32_t index = passChannels_[calculationIndex_++];
    SetMessage("Calculating crosstalk on Channel " + std::to_string(index + 1));
    measurement.CalculateChannel(index);
  }
  if (calculationIndex_ < passChannels_.size()) {
    SetTimer(kTimerCalculate, kCalculateTickMs);
  } else if (morePasses_) {
    ticks_ = 0;
    m_progress.SetPos(0);
    SetMessage("Collecting crosstalk data.");
    SetTimer(kTimerCollectStart, kCollectTickMs);
  } else {
    FinishWizard();
  }
}

void CWizardPage::StopRecording() {
  for (uint32_t instrument = 1; instrument <= 3; ++instrument) {
    if (qzGetInstrumentState(instrument) != qzINSTRUMENT_RUNNING) continue;
    qzPKT_FILECFG request{};
    request.header.chid = qzCHID_CONFIG;
    request.header.type = qzTYPE_FILECFG_SET;
    request.header.dlen = uint16_t((sizeof request - qzPKT_HEADER_SIZE) / 4);
    request.header.instrument = uint8_t(instrument - 1);
    qzSendPacket(&request.header, 0);
  }
}

BOOL CWizardPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_WIZARD_BUTTON:
      StopRecording();  // the recording check goes on with its timer
      return TRUE;
    case IDC_WIZARD_FINISH:
      End(false);
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

void CWizardPage::FinishWizard() {
  if (CWnd* finish = GetDlgItem(IDC_WIZARD_FINISH)) finish->EnableWindow(TRUE);
  End(false);
}

void CWizardPage::OnCancel() {
  view_.SetCancelled(true);
  if (kind_ == PageKind::Collect && !view_.Measurement().CollectionFinished()) view_.Measurement().AbandonCollection();
  End(true);
}

void CWizardPage::End(bool cancelled) {
  if (finished_) return;
  finished_ = true;
  endedCancelled_ = cancelled;
  for (UINT timer : {kTimerRecording, kTimerRestore, kTimerCollectStart, kTimerCollecting, kTimerCalculate})
    KillTimer(timer);
  ShowWindow(SW_HIDE);
  view_.PostMessage(WM_WIZARD_ENDED, cancelled ? 1 : 0);
}

}  // namespace crosstalk
