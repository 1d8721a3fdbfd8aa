/*
 * Runs the crosstalk test from the channel grid: the data thread posts WM_USER, OnDataMessage
 * passes it to the measurement, and the measurement calls back to repaint cells, change labels or
 * report the load. A timer set at creation opens the recording page, whose end starts the
 * collection page, whose end writes the outputs. Each page runs through RunWizard, which stores
 * what is to follow, and OnWizardEnded then calls it. Closing goes through QueryClose, which ends
 * an open page or runs the restore page before it lets the frame go. The snapshots, the list of
 * switched-off channels and the kept settings work together to put the channels back.
 */
#include "Crosstalk/ViewCrosstalk.h"

#include "ChannelGrid/GridResource.h"
#include "Crosstalk/CrosstalkResource.h"
#include "Crosstalk/WizardPage.h"
#include "Crosstalk/core/CrosstalkReports.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"
#include "Optiform/CDlgMindaraSession.h"
#include "platform/ui/MessageBox.h"

#include <ctime>

namespace crosstalk {
namespace {

constexpr COLORREF kNotMeasuredColour = 0x282828;
// Indexed by class, with the bytes in the order blue, green, red: green, yellow, orange, red.
constexpr COLORREF kClassColours[] = {0x00FF00, 0x00FFFF, 0x00A5FF, 0x0000FF};  // none, Weak, Moderate, Strong

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string GlobalString(const COvoProfile& profile, const char* entry, const char* defaultValue) {
  CString value;
  profile.GetGlobalProfileString(value, "", entry, defaultValue);
  return std::string(value);
}

std::string InstanceSection(const COvoProfile& profile, const char* section) {
  CString name;
  profile.GetInstanceSection(name, section);
  return std::string(name);
}

}  // namespace

uint32_t ResultColour(uint32_t state, uint32_t crosstalkClass) {
  if (state == kNotMeasured) return kNotMeasuredColour;
  // A class above kClassStrong gets the colour of Strong, so an unexpected value shows as the
  // worst class instead of reading past the table.
  return kClassColours[crosstalkClass <= kClassStrong ? crosstalkClass : kClassStrong];
}

CViewCrosstalk::CViewCrosstalk(const COvoProfile& profile, grid::GridChannels channels, bool background,
                               ICrosstalkFrame& frame)
    : GridOwner(profile, channels),
      profile_(profile),
      background_(background),
      frame_(frame),
      outputs_(profile) {
  titleGrowsAtAnyWidth = true;
  unattended = background;
  // Both counts are read here because channels is moved into the measurement two lines further on.
  const uint32_t frontEnd = channels.FrontEndCount();
  const uint32_t total = channels.total;
  measurement_ = std::make_unique<CrosstalkMeasurement>(std::move(channels), qzIsSimulator(), *this);
  testedCount_ = TestedChannelCount(GlobalString(profile, "CartType", "Meridane"),
                                    GlobalString(profile, "ImpedanceType", "Halvix"), frontEnd, total);
}

CViewCrosstalk::~CViewCrosstalk() { dataThread_.Stop(); }

int CViewCrosstalk::OnCreate(CREATESTRUCT* cs) {
  if (GridOwner::OnCreate(cs) == -1) return -1;
  if (const CWinApp* app = AfxGetApp()) {
    const int level = int(app->GetProfileInt(InstanceSection(profile_, "General").c_str(), "FontSize", 0));
    // The saved level is replayed as single steps up and stops at kLargestLabelFont, so a stored
    // value that is too large cannot go beyond it. A negative one changes nothing.
    for (int k = 0; k < level && k < kLargestLabelFont; ++k) ChangeTitleSize(+1);
  }
  // Until a run has ended, the main program must not take an earlier run's summary for
  // this one's, however this run ends (killed too).
  if (background_) outputs_.WriteSummary(NotRunSummaryText(LocalTimeNow(), "the test did not finish"));
  dataThread_.Start(m_hWnd);
  // Starts the run from the message loop, after this method has returned and the frame can finish
  // its bars and settings. OnTimer kills the timer, so it fires for one start.
  SetTimer(kTimerStart, 1);
  return 0;
}

void CViewCrosstalk::OnDestroy() {
  dataThread_.Stop();
  // Ended with the channels back (a restore that failed, or the main program gone, leaves
  // the kept settings to whoever looks next).
  ReleaseSettingsWhenBack();
  if (wizard_ && wizard_->IsWindow()) wizard_->DestroyWindow();
  GridOwner::OnDestroy();
}

// ---- Packets ----

LRESULT CViewCrosstalk::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UnsentRequestsOfMessage change;
  if (message == WM_USER) {
    OnDataMessage(int(wParam));
    TellUnsentRequests(message, wParam);
    return 0;
  }
  if (message == WM_WIZARD_ENDED) {
    OnWizardEnded(wParam != 0);
    return 0;
  }
  return GridOwner::WindowProc(message, wParam, lParam);
}

void CViewCrosstalk::OnDataMessage(int code) {
  // Cleared first: when the main program has gone the frame (and this view) ends, and
  // nothing may touch the view after that.
  dataThread_.ClearPending();
  measurement_->OnWait(code);
}

void CViewCrosstalk::CellResultChanged(uint32_t channel) {
  // The measurement counts channels from 1 and the grid counts cells from 0: channel 5 is cell 4.
  // UpdateWindow paints the result at once instead of waiting for the queue to empty.
  if (grid::GridCell* cell = Cell(channel - 1)) {
    cell->Invalidate();
    cell->UpdateWindow();
  }
  if (Magnifier().GetSafeHwnd() && Magnifier().channel == channel) Magnifier().Invalidate();
}

void CViewCrosstalk::CellLabelChanged(uint32_t channel, const std::string& label) {
  // Channel 0 and numbers above the count are dropped here, before channel - 1 is used as an index
  // into the labels.
  if (channel == 0 || channel > model().Count() || !Cell(channel - 1)) return;
  model().channels().labels[channel - 1] = label;
  SyncCells();
  Cell(channel - 1)->Invalidate();
}

void CViewCrosstalk::ReportLoadLevel(unsigned highestLevel) {
  frame_.ShowLoadLevel(highestLevel);
  if (highestLevel == 3) WriteLogLine(kLogLoadCritical);
}

void CViewCrosstalk::ApplySelection(const void* packet, std::size_t size) { OnChanSelection(packet, size); }

void CViewCrosstalk::MapAnnounced(const std::string& path) { OnMapFilePacket(path); }

void CViewCrosstalk::MainProgramGone() {
  dataThread_.Stop();
  // Both flags are set before the frame is told, since the close that follows takes QueryClose's
  // terminating branch, which asks nothing. EndReason tests mainProgramGone_ ahead of the flag for
  // an end from outside, so the log gets the more exact reason.
  terminating_ = true;
  mainProgramGone_ = true;
  frame_.EndNow();
}

void CViewCrosstalk::LogUnattended(const std::string& line) {
  outputs_.WriteLogLine(EventLogLineText(LocalTimeNow(), line));
}

// ---- Cells ----

void CViewCrosstalk::PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect& content) {
  // A cell whose channel is 0 has no channel assigned and is painted like one not measured, which
  // also avoids looking up index -1.
  const CrosstalkCell* data = cell.channel ? measurement_->CellAt(cell.channel - 1) : nullptr;
  const COLORREF colour = data ? ResultColour(data->State(), data->Class()) : kNotMeasuredColour;
  dc.FillSolidRect(content, colour);
  // Text drawn after this with an opaque background blends into the cell's colour.
  dc.SetBkColor(colour);
}

void CViewCrosstalk::AppendProgramMenuItems(CMenu& popup) {
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, ID_SELECT_CORRELATED, "Select Correlated");
  popup.AppendMenu(MF_STRING, ID_DISABLE_CORRELATED, "Disable Correlated Channels");
  popup.AppendMenu(MF_STRING, ID_SELECT_BAD, "Select &Bad");
  popup.AppendMenu(MF_STRING, ID_DISABLE_BAD, "Disable Bad Channels");
}

// ---- Commands ----

BOOL CViewCrosstalk::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_RUN:
      // One page at a time: a Run command while a page is open is ignored, as RunWizard would
      // replace the page in use.
      if (!wizard_) RunMeasurementWizard();
      return TRUE;
    case ID_SAVE_VALUES: {
      CFileDialog dialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt||", this);
      if (dialog.DoModal() == IDOK) SaveValues(std::string(dialog.GetPathName().GetString()));
      return TRUE;
    }
    case ID_SELECT_BAD:
      if (model().selectionOn) {
        SelectBad();
        BroadcastSelection(grid::Ring::Local);
      }
      return TRUE;
    case ID_DISABLE_BAD:
      // Remembered so that ReapplyDisabling can switch the bad channels off again after the start
      // copy has gone back.
      disableBad_ = true;
      DisableSelected();
      return TRUE;
    case ID_SELECT_CORRELATED:
      SelectCorrelated(0);
      return TRUE;
    case ID_DISABLE_CORRELATED:
      SelectCorrelated(1);
      return TRUE;
    default:
      return GridOwner::OnCommand(wParam, lParam);
  }
}

void CViewCrosstalk::SelectBad() {
  model().SelectWhere([&](uint32_t index) {
    const CrosstalkCell* cell = measurement_->CellAt(index);
    // Channels that were not measured have another state and are not selected.
    return cell && cell->State() == kHasCrosstalk;
  });
  SyncCells();
}

// Sampling and spike extraction off; the channel is recorded only when its extraction
// was on, so re-applying never touches a channel that was off before.
void CViewCrosstalk::DisableChannel(uint32_t index, bool record) {
  const uint32_t chan = index + 1;
  uint32_t options = 0, filter = 0;
  // If the present options cannot be read, the channel is left alone, because writing back zeros
  // would wipe its other options and its filter.
  if (qzGetAinpSpikeOptions(chan, &options, &filter) != 0) return;
  if (record && (options & qzSPKOPT_EXTRACT) != 0) {
    disabledChannels_.push_back(index);
    NoteSwitchedOff(chan, false);
  }
  // Clears the extraction bit alone; the other options and the filter go back as they were read.
  qzSetAinpSpikeOptions(chan, options & ~qzSPKOPT_EXTRACT, filter);
}

void CViewCrosstalk::DisableSelected() {
  // Disabling works whether or not selection is on: it selects the bad cells itself.
  SelectBad();
  BroadcastSelection(grid::Ring::Local);
  for (uint32_t channel : model().SelectedChannels()) {
    // Noted before the two changes below, so settings already being kept show the channel as off
    // by the time it is switched off.
    NoteSwitchedOff(channel, true);
    qzSetAinpSampling(channel, 0, 0);
    DisableChannel(channel - 1, false);
  }
}

void CViewCrosstalk::NoteSwitchedOff(uint32_t channel, bool sampling) {
  // The list holds one entry for a channel, and sampling can change from false to true but not
  // back. If channel 7 is first noted without sampling and later with it, the result is one entry
  // with true; in the reverse order the second note changes nothing. Settings already kept are
  // written again after a change.
  for (qzSwitchedOff& off : switchedOff_) {
    if (off.chan != channel) continue;
    if (!sampling || off.sampling) return;
    off.sampling = true;
    if (keptSettings_.Keeps()) KeepSettings();
    return;
  }
  switchedOff_.push_back({channel, sampling});
  if (keptSettings_.Keeps()) KeepSettings();
}

void CViewCrosstalk::KeepSettings() {
  // The copy from the program's start comes first, as that is the state to return to; the run's
  // copy stands in when there is none. Without either, nothing is kept.
  const grid::ConfigSnapshot& user = startSnapshot_.HasCopy() ? startSnapshot_ : runSnapshot_;
  if (user.Copy()) keptSettings_.Keep(*user.Copy(), switchedOff_, 0);
}

void CViewCrosstalk::ReleaseSettingsWhenBack() {
  // While the channels are still changed, the kept settings must stay, since they are what can put
  // the channels back after the program has ended.
  if (!channelsChanged_) keptSettings_.Release();
}

void CViewCrosstalk::SelectCorrelated(int mode) {
  model().DeselectAll();
  for (uint32_t index : CellsAtMenuPoint()) {
    // Set in select mode as well, but what ReapplyDisabling switches off comes from
    // disabledChannels_, which is filled in mode 1 alone.
    disableCorrelated_ = true;
    const std::vector<CrosstalkPair> pairs = measurement_->CellAt(index)->Pairs();
    if (mode == 1) DisableChannel(index, true);
    model().Select(index);
    for (const CrosstalkPair& pair : pairs) {
      // Partners are numbered from 1, so partner 5 is index 4. A number below 1, or one without a
      // cell, is skipped.
      if (pair.partner < 1 || !measurement_->CellAt(uint32_t(pair.partner) - 1)) continue;
      const uint32_t partner = uint32_t(pair.partner) - 1;
      if (mode == 1) DisableChannel(partner, true);
      model().Select(partner);
    }
  }
  SyncCells();
  BroadcastSelection(grid::Ring::Local);
}

void CViewCrosstalk::ReapplyDisabling() {
  if (disableBad_) DisableSelected();
  // The recorded channels are passed with record false; recording them again would add to
  // disabledChannels_ while this loop walks through it.
  if (disableCorrelated_)
    for (uint32_t index : disabledChannels_) DisableChannel(index, false);
  ReleaseSettingsWhenBack();
}

// ---- Runs ----

void CViewCrosstalk::OnTimer(UINT_PTR id) {
  if (id != kTimerStart) return GridOwner::OnTimer(id);
  KillTimer(kTimerStart);
  // The measurement begins after the recording page has ended without a cancel. A close requested
  // while that page was open, or a termination, ends the program here instead.
  RunWizard(PageKind::Recording, [this](bool cancelled) {
    if (cancelled || closeRequested_ || terminating_)
      CloseItself();
    else
      RunMeasurementWizard();
  });
}

void CViewCrosstalk::CloseItself() {
  // Set before the frame is asked, so that QueryClose does not take this close for one from
  // outside and EndReason does not report it as such.
  closingItself_ = true;
  frame_.CloseProgram();
}

bool CViewCrosstalk::TakeTurn() {
  std::string holder;
  if (turn_.Take("Crosstalk", 0, &holder)) return true;
  // The holder and the stop reason are stored before the box opens, so anything that runs while
  // the box is up already sees the run as refused.
  refusedBy_ = holder;
  StopBeforeMeasuring(qzTestRunningText(holder));
  if (!background_) {
    const std::string text =
        qzTestRunningText(holder) + ".  Crosstalk cannot test beside it: start it again once " + holder + " has ended.";
    MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

std::string CViewCrosstalk::EndReason() const {
  // The order goes from the most exact reason to the most general. Several can hold at once:
  // ending from outside also cancels an open page, and the end from outside is then the one
  // reported.
  if (!stopReason_.empty()) return stopReason_;
  if (mainProgramGone_) return "the main program has gone";
  if (displayGone_) return "the display has gone";
  if (endedFromOutside_) return "the program was ended";
  if (cancelled_) return "the run was cancelled";
  return "the test did not finish";
}

// Another test had the turn: this run changed and measured nothing, and leaves nothing.
bool CViewCrosstalk::LeaveNothingWhenRefused() {
  if (!Refused()) return false;
  runEnded_ = true;
  outputs_.GiveBackSummary();
  notDone_ = NotRunSentence(EndReason());
  return true;
}

void CViewCrosstalk::EndWithoutWindows() {
  displayGone_ = true;
  if (background_) FinishBackgroundRun();
}

std::string CViewCrosstalk::FinishBackgroundRun() {
  // runEnded_ makes this repeatable: after a finished or refused run, or a second call, nothing
  // more is written and the same sentence is returned.
  if (!runEnded_ && !LeaveNothingWhenRefused()) {
    runEnded_ = true;
    outputs_.WriteNotRun(LocalTimeNow(), EndReason());
    notDone_ = NotRunSentence(EndReason());
  }
  return notDone_;
}

void CViewCrosstalk::RunWizard(PageKind kind, std::function<void(bool cancelled)> then) {
  // Stored before the page is created, so what follows is in place whenever the page ends.
  afterWizard_ = std::move(then);
  wizard_ = std::make_unique<CWizardPage>(*this, kind);
  wizard_->Create(GetParent());
}

void CViewCrosstalk::EndWizardNow() {
  if (!wizard_) return;
  if (!wizard_->Finished()) wizard_->OnCancel();
  // Called directly instead of waiting for the page's posted message. If that message arrives
  // later, it finds neither a page nor a stored function and does nothing.
  OnWizardEnded(wizard_->EndedCancelled());
}

void CViewCrosstalk::OnWizardEnded(bool cancelled) {
  if (wizard_ && wizard_->IsWindow()) wizard_->DestroyWindow();
  wizard_.reset();
  // Moved out before the call because the function may open the next page and store a new one, as
  // the recording page does when it starts the measurement. Clearing afterwards would wipe that.
  // The explicit nullptr is needed since a moved-from std::function may still hold something.
  if (auto then = std::move(afterWizard_)) {
    afterWizard_ = nullptr;
    then(cancelled);
  }
}

void CViewCrosstalk::RunMeasurementWizard() {
  failed_ = false;
  measurement_->SetPositions(model().positions);
  measurement_->ClearResults();
  RunWizard(PageKind::Collect, [this](bool cancelled) {
    WriteRunOutputs();
    // An attended run that was not cancelled leaves the program open with its results, ready for
    // another Run.
    if (background_ || cancelled || closeRequested_ || terminating_) CloseItself();
  });
}

std::string CViewCrosstalk::ReportText() const {
  return crosstalk::ReportText(LocalTimeNow(), measurement_->ReportChannels());
}

std::string CViewCrosstalk::NotDeliveredText() const {
  // A record is taken only from whole samples: say when that is what the time ran out on.
  const std::string why = NotWholeText(measurement_->PassBreaks());
  // The limit is rounded up to whole seconds: 60000 ms gives 60 and 1500 ms gives 2.
  return std::string("the instruments did not deliver ") + (why.empty() ? "the samples" : "whole samples") +
         " within " + std::to_string((passTimeLimitMs + 999) / 1000) + " seconds" +
         (why.empty() ? "" : " (" + why + ")");
}

void CViewCrosstalk::PassTimedOut(uint32_t pass) {
  // Counted over all channels, not just the ones to be tested. As soon as one has a result the run
  // goes on, and the log names the pass counted from 1, so pass 1 here is written as pass 2.
  if (measurement_->Counts(measurement_->Count()).tested == 0) {
    failed_ = true;
    return;
  }
  outputs_.WriteLogLine(EventLogLineText(LocalTimeNow(), "pass " + std::to_string(pass + 1) + " of " +
                                                             std::to_string(measurement_->PassCount()) + ": " +
                                                             NotDeliveredText()));
}

void CViewCrosstalk::WriteRunOutputs() {
  // Comes first because a refused run has to give the summary back and must not write one of its
  // own.
  if (LeaveNothingWhenRefused()) return;
  runEnded_ = true;
  const std::tm now = LocalTimeNow();
  RunCounts counts = measurement_->Counts(testedCount_);
  if (failed_ || counts.tested == 0) {
    // A run that measured nothing was no run: the summary and the log line say why.
    const std::string why = failed_ ? NotDeliveredText() : EndReason();
    outputs_.WriteNotRun(now, why);
    notDone_ = NotRunSentence(why);
    return;
  }
  notDone_ = cancelled_ || !counts.notMeasured.empty()
                 ? IncompleteSentence(cancelled_ ? EndReason() : std::string(), counts)
                 : std::string();
  // A background run stores its report and archive even when it was cancelled, as long as
  // something was measured; an attended run is archived only when it was not cancelled. The
  // summary and the log line follow in both cases.
  if (background_) {
    const std::string report = ReportText();
    outputs_.WriteDiagnosticsReport(now, report);
    outputs_.WriteArchive(now, report);
  } else if (!cancelled_) {
    ArchiveAttendedRun(now);
  }
  WriteSummary();
  WriteLogLine(kLogRun);
}

// A research cart archives an attended run too, once the operator has named the
// session; a background run has nobody to ask and logs why it wrote no archive.
void CViewCrosstalk::ArchiveAttendedRun(const std::tm& now) {
  if (!IsResearchCart(GlobalString(profile_, "CartType", "meridane"))) return;
  std::string patient = GlobalString(profile_, "PatientId", "");
  std::string cable = GlobalString(profile_, "CableSN", "");
  // If the operator does not supply the names, no archive is written and the stored values stay as
  // they were. Otherwise they are stored below, where the next run finds them.
  if (!CDlgMindaraSession::AskWhenMissing(this, patient, cable)) return;
  profile_.WriteGlobalProfileString("", "PatientId", patient.c_str());
  profile_.WriteGlobalProfileString("", "CableSN", cable.c_str());
  if (!outputs_.WriteArchive(now, ReportText()))
    MessageBox("Unable to write the archive copy", nullptr, MB_OK | MB_ICONEXCLAMATION);
}

bool CViewCrosstalk::SaveValues(const std::string& path) {
  if (outputs_.WriteReport(path, ReportText())) return true;
  // A background run has nobody to answer a box, so the failure goes to the log.
  if (background_)
    outputs_.WriteLogLine(NotRunLogLineText(LocalTimeNow(), "the report " + path + " could not be written"));
  else
    MessageBox("Unable to open the file", nullptr, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void CViewCrosstalk::WriteSummary() {
  RunCounts counts = measurement_->Counts(testedCount_);
  counts.cancelled = cancelled_;
  outputs_.WriteSummary(SummaryText(LocalTimeNow(), counts));
}

void CViewCrosstalk::WriteLogLine(int kind) {
  RunCounts counts = measurement_->Counts(testedCount_);
  outputs_.WriteLogLine(LogLineText(LocalTimeNow(), kind, counts));
}

void CViewCrosstalk::NoteChannelsChanged() {
  // Later calls in the same run find the settings already kept and leave them as they are.
  if (!keptSettings_.Keeps()) KeepSettings();  // before the first change is sent
  channelsChanged_ = true;
}

void CViewCrosstalk::RestoreStartSnapshot() {
  // The restore switches the operator's switched-off channels on until they go off again:
  // meanwhile the kept settings have them off.
  if (!switchedOff_.empty() && !keptSettings_.Keeps()) KeepSettings();
  if (!startSnapshot_.Restore()) return;  // no copy (nothing was changed), or the ring stayed full
  channelsChanged_ = false;
  // The caller still has to run ReapplyDisabling, which also releases the kept settings. They are
  // released here only if no channel was switched off and there is nothing to reapply.
  reapplyDisabling_ = true;
  if (switchedOff_.empty()) keptSettings_.Release();
}

void CViewCrosstalk::RestoreRunSnapshot() {
  // When the restore fails, channelsChanged_ stays true, so a later close still tries to put the
  // channels back.
  if (!runSnapshot_.Restore()) return;
  channelsChanged_ = false;
  if (switchedOff_.empty()) keptSettings_.Release();
}

// Returns true when the frame may be destroyed now. An ordinary close usually passes here twice:
// the first call opens the restore page and returns false, and the end of that page sets restored_
// and closes again, which then returns true.
bool CViewCrosstalk::QueryClose() {
  if (!closingItself_) endedFromOutside_ = true;
  if (terminating_) {
    KillTimer(kTimerStart);
    // The page ends first, so its outputs are written before the channels are restored. The
    // restore comes before the reapplying, because it would switch the operator's channels on
    // again.
    EndWizardNow();
    if (channelsChanged_) RestoreStartSnapshot();
    if (reapplyDisabling_) ReapplyDisabling();
    reapplyDisabling_ = false;
    return true;
  }
  // Nothing is restored while a recording runs (the program waits for its end before it
  // changes anything).
  if (qzIsRecording() && !channelsChanged_) return true;
  if (restored_) return true;
  if (wizard_) {
    // A page runs: it ends first, as after Cancel, and the program closes after it (the
    // restoring page is the closing itself).
    closeRequested_ = true;
    // A restore page is left to finish, and a finished page has its end message on the way. In
    // both cases the stored function closes the program afterwards.
    if (wizard_->Kind() != PageKind::Restore && !wizard_->Finished()) wizard_->OnCancel();
    return false;
  }
  KillTimer(kTimerStart);  // closed before the run began: it never begins
  if (CWinApp* app = AfxGetApp())
    app->WriteProfileInt(InstanceSection(profile_, "General").c_str(), "FontSize", labelFontLevel);
  // After a cancel the program stays open and the next close starts a new restore. Otherwise
  // restored_ must be set before CloseItself, or the close it causes would open this page again.
  RunWizard(PageKind::Restore, [this](bool cancelled) {
    closeRequested_ = false;
    if (cancelled) return;  // the program stays open
    ReapplyDisabling();
    reapplyDisabling_ = false;
    restored_ = true;
    CloseItself();
  });
  return false;
}

}  // namespace crosstalk
