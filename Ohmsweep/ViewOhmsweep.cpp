#include "Ohmsweep/ViewOhmsweep.h"

#include "Ohmsweep/DlgOptions.h"
#include "Ohmsweep/WizardSheet.h"
#include "Optiform/CDlgMindaraSession.h"
#include "instlib/qzChannels.h"
#include "instlib/qzSetters.h"
#include "platform/ui/TerminationSignals.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_COLLECTION_DONE = WM_USER + 1;
constexpr uint16_t kPreviewRequest = 0x82;
constexpr const char* kMainProgramGoneText = "the main program has gone";
constexpr const char* kRecordFailedText = "Unable to open file to save impedance data";
constexpr const char* kUnstorableArrayText =
    "The array information was not stored: its fields must not hold \",\", \"~\" or control characters.";

}  // namespace

BEGIN_MESSAGE_MAP(CViewOhmsweep, grid::GridOwner)
  ON_MESSAGE(WM_USER, &CViewOhmsweep::OnDataThread)
  ON_MESSAGE(WM_COLLECTION_DONE, &CViewOhmsweep::OnCollectionDone)
END_MESSAGE_MAP()

CViewOhmsweep::CViewOhmsweep(const COvoProfile& profile, const ohmsweep::RunWords& words,
                             const grid::GridChannels& channels)
    : grid::GridOwner(profile, channels), words_(words) {
  session_ = std::make_unique<ohmsweep::RunSession>(profile, words, channels, *this);
  limits.unattended = words.Unattended();
  unattended = words.Unattended();
}

CViewOhmsweep::~CViewOhmsweep() { dataThread_.Stop(); }

void CViewOhmsweep::Tell(const std::string& text, UINT icon) {
  if (words_.Unattended() || terminating_) {
    session_->WriteLogText(text + "\r\n", ohmsweep::LocalNow());
    return;
  }
  MessageBox(text.c_str(), kTitle, MB_OK | icon);
}

int CViewOhmsweep::OnCreate(CREATESTRUCT* cs) {
  const ohmsweep::ModeChoice& choice = session_->Choice();
  // Unattended, a refused start says it on standard error alone (the program's start).
  if (!choice.message.empty() && !(choice.refused && words_.Unattended())) Tell(choice.message);
  if (choice.refused) return -1;
  if (choice.closeAtOnce) CloseProgram();
  if (grid::GridOwner::OnCreate(cs) == -1) return -1;
  // Until a run completes, the main program must not take an earlier run's summary for
  // this one's, however this run ends.
  if (words_.background) {
    session_->Fail("the test did not finish");
    session_->WriteSummary(ohmsweep::RunOutcome::kFailed, ohmsweep::LocalNow());
    session_->ClearCancelled();
  }
  dataThread_.Start(m_hWnd);
  SetTimer(kTimerStart, 1);
  return 0;
}

void CViewOhmsweep::OnDestroy() {
  dataThread_.Stop();
  grid::GridOwner::OnDestroy();
}

void CViewOhmsweep::CloseProgram() {
  closingItself_ = true;
  if (CWnd* frame = GetParent()) frame->PostMessage(WM_CLOSE);
}

bool CViewOhmsweep::RunFailed() const { return !NotDoneSentence().empty(); }

std::string CViewOhmsweep::NotDoneSentence() const {
  if (words_.special) {
    if (switchChecked_) return {};
    return ohmsweep::SwitchCheckNotRunSentence(!switchCheckWhy_.empty() ? switchCheckWhy_
                                               : endedFromOutside_      ? "the program was ended"
                                                                        : "the check did not finish");
  }
  return words_.background ? session_->NotDoneSentence() : std::string();
}

std::string CViewOhmsweep::FinishRun() {
  if (words_.background) session_->FinishBackgroundRun();
  return NotDoneSentence();
}

LRESULT CViewOhmsweep::OnDataThread(WPARAM code, LPARAM) {
  session_->Measurement().OnWait(int(code));
  dataThread_.ClearPending();
  return 0;
}

LRESULT CViewOhmsweep::OnCollectionDone(WPARAM channel, LPARAM) {
  session_->Measurement().OnCollectionDone(uint32_t(channel));
  return 0;
}

void CViewOhmsweep::OnTimer(UINT_PTR id) {
  if (id >= kRearmTimerBase) {
    session_->Measurement().OnRearmTimer(uint32_t(id - kRearmTimerBase));
    return;
  }
  if (id == kTimerStart) {
    KillTimer(kTimerStart);
    StartUp();
  } else if (id == kTimerSwitchCheck) {
    if (!qzIsRecording()) {
      CheckSwitchMode(false);
      return;
    }
    switchCheckWhy_ = "a recording began";
    CloseProgram();
  } else {
    CloseProgram();
  }
}

void CViewOhmsweep::StartUp() {
  if (words_.special) {
    if (!qzIsRecording()) {
      CheckSwitchMode(true);
      return;
    }
    switchCheckWhy_ = "a recording runs";
    CloseProgram();
    return;
  }
  if (RunWizard({ohmsweep::kPageRecording}) == WizardEnd::kCancelled) {
    if (!session_->FailReason().empty()) session_->WriteSummary(ohmsweep::RunOutcome::kFailed, ohmsweep::LocalNow());
    CloseProgram();
    return;
  }
  if (!session_->OptOut()) {
    if (RunWizard({ohmsweep::kPageArrayInfo}) == WizardEnd::kCancelled) {
      if (!session_->FailReason().empty()) session_->WriteSummary(ohmsweep::RunOutcome::kFailed, ohmsweep::LocalNow());
      CloseProgram();
      return;
    }
    if (!session_->SaveArrayInfo()) Tell(kUnstorableArrayText);
  }
  session_->MarkStarted();
  RunMeasurementWizard();
}

CViewOhmsweep::WizardEnd CViewOhmsweep::RunWizard(std::vector<uint32_t> pages) {
  // Once the program is being ended nobody answers a wizard, and its close waits for it.
  if (terminating_) return WizardEnd::kCancelled;
  CWizardSheet sheet(*session_, std::move(pages), limits, this);
  wizard_ = &sheet;
  const INT_PTR result = sheet.DoModal();
  wizard_ = nullptr;
  // Closed because the program is ending: ended from outside by a signal, or failed with
  // the main program gone; either way not left unfinished, and the program closes.
  if (ProgramEnding() && !terminating_) {
    if (dataThread_.MainProgramGone())
      MainProgramGone();
    else
      Terminate();
  }
  if (session_->RestoreFailed()) Tell(ohmsweep::RunSession::kRestoreFailedText);
  return result == ID_WIZFINISH && !session_->Cancelled() ? WizardEnd::kFinished : WizardEnd::kCancelled;
}

void CViewOhmsweep::RunMeasurementWizard() {
  session_->BeginRun();
  for (uint32_t index = 0; Cell(index); ++index) Cell(index)->Invalidate();
  const std::vector<uint32_t> pages =
      session_->Choice().patientCable
          ? std::vector<uint32_t>{ohmsweep::kPageImpedanceSwitch, ohmsweep::kPageReference, ohmsweep::kPageCollect}
          : std::vector<uint32_t>{ohmsweep::kPageHeadstageToImpedance, ohmsweep::kPageHeadstageCollect};
  const WizardEnd end = RunWizard(pages);
  if (session_->Refused() && !words_.Unattended())
    Tell(qzTestRunningText(session_->RefusedBy()) + ".  Ohmsweep cannot test beside it: start it again once " +
         session_->RefusedBy() + " has ended.");
  const ohmsweep::RunOutcome outcome = end == WizardEnd::kFinished ? ohmsweep::RunOutcome::kCompleted
                                       : session_->FailReason().empty() ? ohmsweep::RunOutcome::kCancelled
                                                                        : ohmsweep::RunOutcome::kFailed;
  session_->EndRun(outcome, ohmsweep::LocalNow());
  if (session_->RecordFailed()) Tell(kRecordFailedText);
  if (outcome == ohmsweep::RunOutcome::kCompleted && !words_.Unattended()) ArchiveAttendedRun();
  for (uint32_t index = 0; Cell(index); ++index) Cell(index)->Invalidate();
  if (end == WizardEnd::kCancelled || words_.background) CloseProgram();
}

// Whatever happens, the instrument does not keep the test's configuration: a snapshot
// taken is put back also when no closing wizard runs (the first, taken before a run
// changed anything; else the switch check's).
void CViewOhmsweep::RestoreDirectly() {
  // The instrument went with the main program: nothing can go back, and the settings are
  // the new instance's (its creator removes what this one kept).
  if (dataThread_.MainProgramGone()) return;
  if (session_->HasFirstSnapshot()) {
    session_->RestoreFirstSnapshot();
    if (disableBad_) DisableSelected();  // the restore switched the bad channels on again
  } else if (session_->ChannelsChanged()) {
    session_->RestoreSecondSnapshot();
  }
  if (session_->RestoreFailed()) Tell(ohmsweep::RunSession::kRestoreFailedText);
}

void CViewOhmsweep::Terminate() {
  terminating_ = true;
  endedFromOutside_ = true;
  if (words_.background && !session_->RunCompleted()) {
    session_->Fail("the program was ended");
    session_->WriteSummary(ohmsweep::RunOutcome::kFailed, ohmsweep::LocalNow());
  }
  // The code that opened the wizard closes the program once it has ended.
  if (wizard_) wizard_->EndFailed("the program was ended");
  else CloseProgram();
}

void CViewOhmsweep::EndWithoutWindows() {
  endedFromOutside_ = true;
  if (!words_.background) return;
  if (!session_->RunCompleted()) {
    session_->Fail("the display has gone");
    session_->WriteSummary(ohmsweep::RunOutcome::kFailed, ohmsweep::LocalNow());
  }
  session_->FinishBackgroundRun();
}

bool CViewOhmsweep::QueryClose() {
  if (!closingItself_) endedFromOutside_ = true;
  if (wizard_) {
    // A wizard is open: it ends first, as after Cancel, and the program closes after it
    // (the closing wizard is the closing itself).
    if (!closingWizard_) wizard_->EndCancelled();
    return false;
  }
  if (qzIsRecording() || words_.special || terminating_) {
    RestoreDirectly();
    return true;
  }
  if (!session_->HasFirstSnapshot()) return true;
  // Nobody answered the run's question: nobody is there to answer the closing one, nor
  // has anybody switched the head-stage (the measuring never began).
  if (words_.Unattended() && session_->OperatorAbsent()) {
    RestoreDirectly();
    return true;
  }
  std::vector<uint32_t> pages;
  if (!session_->Choice().patientCable) {
    hold = true;
    session_->Measurement().SetHold(true);
    pages = {ohmsweep::kPageHeadstageToNormal, ohmsweep::kPageRestore};
  } else if (session_->MeasurementStarted()) {
    pages = {ohmsweep::kPageRecordingSwitch, ohmsweep::kPageRestore};
  } else {
    pages = {ohmsweep::kPageRestore};
  }
  closingWizard_ = true;
  const WizardEnd end = RunWizard(pages);
  closingWizard_ = false;
  if (end == WizardEnd::kCancelled) {
    if (words_.Unattended() || terminating_) {  // nobody to answer: put the settings back and end
      RestoreDirectly();
      return true;
    }
    hold = false;
    session_->Measurement().SetHold(false);
    return false;
  }
  // The restore switched the bad channels on again.
  if (disableBad_) DisableSelected();
  return true;
}

// A research cart archives an attended run too, once the operator has named the
// session; a background run has nobody to ask and logs why it wrote no archive.
void CViewOhmsweep::ArchiveAttendedRun() {
  const ohmsweep::OhmsweepStore& store = session_->Store();
  if (!IsResearchCart(store.Global("CartType", "meridane"))) return;
  std::string patient = store.Global("PatientId", "");
  std::string cable = store.Global("CableSN", "");
  if (!CDlgMindaraSession::AskWhenMissing(this, patient, cable)) return;
  store.Profile().WriteGlobalProfileString("", "PatientId", patient.c_str());
  store.Profile().WriteGlobalProfileString("", "CableSN", cable.c_str());
  if (session_->WriteArchive(ohmsweep::LocalNow()).empty()) Tell("Unable to write the archive copy");
}

void CViewOhmsweep::SelectBad() {
  const impedance::Calibration& limits = session_->CurrentSettings().calibration;
  impedance::ImpedanceMeasurement& measurement = session_->Measurement();
  model().SelectWhere([&](uint32_t index) {
    const impedance::ImpedanceCell* cell = measurement.Cell(index + 1);
    if (!cell || !Cell(index)) return false;
    double impedance = 0.0;
    cell->GetValues(nullptr, &impedance);
    // A cell not measured yet holds 0: it is not bad, only unknown.
    return impedance > 0.0 && (impedance < limits.minimum || impedance > limits.maximum);
  });
  SyncCells();
}

void CViewOhmsweep::DisableSelected() {
  // Works whether or not selection is on: it selects the bad cells itself.
  SelectBad();
  BroadcastSelection(grid::Ring::Local);
  const std::vector<uint32_t> channels = model().SelectedChannels();
  session_->NoteSwitchedOff(channels);
  for (uint32_t channel : channels) grid::DisableChannel(channel);
  session_->SwitchedOffAgain();
}

void CViewOhmsweep::CheckSwitchMode(bool start) {
  impedance::ImpedanceMeasurement& measurement = session_->Measurement();
  if (start) {
    if (session_->Choice().patientCable) {
      // The reference channel changes for the check: not under another test's measurement.
      if (const std::string refused = session_->TakeTestTurn(); !refused.empty()) {
        switchCheckWhy_ = refused;
        CloseProgram();
        return;
      }
      session_->TakeSecondSnapshot();
      session_->NoteChannelsChanged();
      qzSetAinpSamplingPreset(measurement.ReferenceChannel(), impedance::kReferencePreset);
      measurement.SetState(impedance::kCollecting);
    } else {
      qzRequestPreview(0, kPreviewRequest);
      measurement.ResetPreviewCount();
      measurement.SetState(impedance::kHeadstageSwitchCheck);
    }
    switchChecks_ = 0;
    SetTimer(kTimerSwitchCheck, kSwitchCheckMs);
    return;
  }
  if (!words_.special) return;
  if (measurement.State() != impedance::kIdle) {
    if (++switchChecks_ < kSwitchCheckTries) return;
    // No answer from the instrument: the check cannot say anything.
    KillTimer(kTimerSwitchCheck);
    session_->RestoreSecondSnapshot();
    session_->WriteLogText("the switch check got no data and ended without a result\r\n", ohmsweep::LocalNow());
    switchCheckWhy_ = "it got no data";
    CloseProgram();
    return;
  }
  KillTimer(kTimerSwitchCheck);
  switchChecked_ = true;
  if (session_->Choice().patientCable) {
    const double rms = measurement.MeasureChannelRms(measurement.ReferenceChannel());
    session_->RestoreSecondSnapshot();
    if (rms >= session_->CurrentSettings().rmsReference)
      Tell("WARNING!! Patient Cable Switch is in Impedance Mode...\r\n    Any Data taken will NOT be accurate!!");
  } else if (ohmsweep::DetectPulsePattern(measurement)) {
    Tell("WARNING!! Halvix headstage Switch is in Impedance Mode...\r\n    Any Data taken will NOT be accurate!!");
  }
  CloseProgram();
}

void CViewOhmsweep::OnOptions() {
  CDlgOptions dialog(*session_, this);
  const impedance::Calibration& c = session_->CurrentSettings().calibration;
  dialog.m_dM = c.m;
  dialog.m_dExpectedRms = c.expectedRms;
  dialog.m_dB = c.b;
  dialog.m_dMinValue = c.minimum;
  dialog.m_dMaxValue = c.maximum;
  if (dialog.DoModal() != IDOK) return;
  if (!dialog.m_bOptOut) session_->Array() = dialog.m_array;
  if (!session_->ApplyOptions({dialog.m_dM, dialog.m_dExpectedRms, dialog.m_dB, dialog.m_dMinValue, dialog.m_dMaxValue},
                              dialog.m_bOptOut))
    Tell(kUnstorableArrayText);
  Invalidate();
}

void CViewOhmsweep::OnSaveValues() {
  CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt||",
                     this);
  if (dialog.DoModal() != IDOK) return;
  if (!session_->SaveValues(std::string(dialog.GetPathName()), ohmsweep::LocalNow())) Tell("Unable to save the file");
}

bool CViewOhmsweep::OnViewCommand(UINT id) {
  switch (id) {
    case ID_RUN: RunMeasurementWizard(); return true;
    case ID_OPTIONS: OnOptions(); return true;
    case ID_SAVE_VALUES: OnSaveValues(); return true;
    case ID_SELECT_BAD:
      if (model().selectionOn) {
        SelectBad();
        BroadcastSelection(grid::Ring::Local);
      }
      return true;
    case ID_DISABLE_BAD:
      disableBad_ = true;
      DisableSelected();
      return true;
    default: return OnCommand(MAKEWPARAM(id, 0), 0) != FALSE;
  }
}

// ---- What the measurement asks of the window ----

void CViewOhmsweep::PostCollectionDone(uint32_t channel) { PostMessage(WM_COLLECTION_DONE, channel); }

void CViewOhmsweep::StartRearmTimer(uint32_t channel) { SetTimer(kRearmTimerBase + channel, kRearmMs); }

void CViewOhmsweep::CellValuesChanged(uint32_t channel) {
  for (uint32_t index = 0; grid::GridCell* cell = Cell(index); ++index)
    if (cell->channel == channel) cell->Invalidate();
}

void CViewOhmsweep::CellConstantsChanged(uint32_t channel) { CellValuesChanged(channel); }

void CViewOhmsweep::CellLabelChanged(uint32_t /*channel*/, const std::string& /*label*/) { Invalidate(); }

void CViewOhmsweep::ReportLoadLevel(unsigned highestLevel) {
  if (onLoadLevel) onLoadLevel(highestLevel);
  if (highestLevel >= 3) session_->WriteLogLine(ohmsweep::kLogLoadCritical, ohmsweep::LocalNow());
}

void CViewOhmsweep::ApplySelection(const void* packet, std::size_t size) { OnChanSelection(packet, size); }

void CViewOhmsweep::MapAnnounced(const std::string& path) { OnMapFilePacket(path); }

void CViewOhmsweep::MainProgramGone() {
  dataThread_.Stop();
  terminating_ = true;  // nobody is asked anything more: the program ends
  if (switchCheckWhy_.empty()) switchCheckWhy_ = kMainProgramGoneText;
  if (wizard_)
    wizard_->EndFailed(kMainProgramGoneText);
  else
    session_->Fail(kMainProgramGoneText);  // its wizard has ended already
  CloseProgram();
}

void CViewOhmsweep::LogUnattended(const std::string& line) {
  session_->WriteLogText(line + "\r\n", ohmsweep::LocalNow());
}

void CViewOhmsweep::PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect& content) {
  const impedance::ImpedanceMeasurement& measurement = session_->Measurement();
  const impedance::ImpedanceCell* measured = measurement.Cell(cell.channel);
  if (!measured) return;
  const uint32_t background = measured->Background();
  dc.FillSolidRect(content, background);
  const std::string text = measured->DrawnText();
  const auto textOf = [&measurement](uint32_t channel) {
    const impedance::ImpedanceCell* other = measurement.Cell(channel);
    return other ? other->DrawnText() : std::string();
  };
  const CGridValueLook::Shown shown = cell.popup ? valueLook_.ForLoneCell(cell, dc, text, content)
                                                 : valueLook_.ForGridCell(*this, cell, dc, text, content, textOf);
  if (!shown.font) return;
  CFont* previous = dc.SelectObject(const_cast<CFont*>(shown.font));
  dc.SetTextColor(impedance::TextColourOn(background));
  dc.SetBkMode(TRANSPARENT);
  CRect where = content;
  dc.DrawText(CString(shown.text.c_str()), &where, DT_CENTER | DT_VCENTER);
  dc.SelectObject(previous);
}
