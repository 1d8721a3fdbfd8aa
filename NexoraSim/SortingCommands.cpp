/*
 * Turns the main window's menu ids, messages and timer ticks into calls on the sorting engine, and
 * shows the progress in two places: a bar in the main window for PCA sorting and a separate window
 * for a sorting phase. Most switches of the sorter go through ChangeSorterStatus, which reads the
 * status, changes it and writes it back. A status report may open the modal question, then sets
 * the menu and hands the unit count to m_progress. That object calls back through the two private
 * interfaces implemented here. A cancel goes from the progress window to m_progress, and
 * ShowCancelOptions carries out what the user chooses.
 */
#include "NexoraSim/SortingCommands.h"

#include "NexoraSim/ContinueSortDlg.h"
#include "NexoraSim/DlgMessageBox.h"
#include "NexoraSim/DlgSSCancelOptions.h"
#include "NexoraSim/MainMenu.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "NexoraSim/config/ConfigFileCommands.h"
#include "NexoraSim/engine/SortingParameters.h"
#include "NexoraSim/engine/SortingSummary.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Atomics.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowThread.h"

#include <QKeyEvent>
#include <QWidget>

namespace nexora {

namespace {

constexpr char kRestartText[] =
    "The system is currently recording.\nSelect 'Ok' to stop recording and Restart Spike Sorting.\n"
    "Select 'Cancel' to abort Restarting Spike Sorting.";
constexpr char kNoContinuousWhileRecording[] =
    "We cannot switch continuous sorting during recording.\n\nPlease discontinue recording to enable this "
    "feature!\n";

// The values are read as text, each with its default, and turned into numbers together by
// ParseSortingParameters. Without an application object the texts keep what SortingParameterTexts
// starts with.
SortingParameters ReadSortingSettings() {
  SortingParameterTexts texts;
  if (const COvoApp* app = GetOvoApp()) {
    CString value;
    texts.groups = app->GetGlobalProfileString(value, "SpikeSorting", "NbrGroups", "5");
    texts.mergeFactor = app->GetGlobalProfileString(value, "SpikeSorting", "MergeCentroids", "1.0");
    texts.minGroupSize = app->GetGlobalProfileString(value, "SpikeSorting", "MinGroupSize", "20");
    texts.outlierFactor = app->GetGlobalProfileString(value, "SpikeSorting", "OutlierRemoval", "3.0");
  }
  return ParseSortingParameters(texts);
}

}  // namespace

// ---- the progress window ----

LRESULT SortingProgressWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class goes first: the click on Cancel arrives as a WM_COMMAND, and Cancelled() can
  // report it only after the base class has handled it.
  const LRESULT result = CProgressWnd::WindowProc(message, wParam, lParam);
  if (message == WM_COMMAND) TellIfCancelled();
  return result;
}

bool SortingProgressWnd::OnWidgetEvent(QEvent* event) {
  // Escape cancels whenever the window is up: nobody pumps it.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // The key takes the same two steps as the button, and returning true keeps the event from the
    // base class.
    OnCancel();
    TellIfCancelled();
    return true;
  }
  return CProgressWnd::OnWidgetEvent(event);
}

// Called after each command message, not just a cancelling one, so it first checks the flag. An
// empty onCancelled ends it too.
void SortingProgressWnd::TellIfCancelled() {
  if (!Cancelled() || !onCancelled) return;
  // The choices are offered from the event loop, not inside the button's handler; a
  // window that is gone by then offers nothing.
  RunOnWindowThread(*this, onCancelled);
}

// ---- life ----

SortingCommands::SortingCommands(CWnd& window, MainMenu& menu, unsigned instance,
                                     CPCAEllipsoidThread& pcaWorker)
    : m_window(window),
      m_menu(menu),
      m_nInstance(instance),
      m_progress(*this, *this, instance),
      m_pca(pcaWorker) {
  // The callback captures this, so it must not be called once the object goes; the destructor
  // clears it.
  m_progressWnd.onCancelled = [this] { m_progress.OnCancelRequested(); };
}

SortingCommands::~SortingCommands() {
  // Cleared before the window is destroyed, because destruction can still send messages to it.
  // m_progressWnd is declared before m_progress and therefore outlives it, which is one more
  // reason to part the two here.
  m_progressWnd.onCancelled = nullptr;
  if (m_progressWnd.IsWindow()) m_progressWnd.DestroyWindow();
}

// ---- commands ----

bool SortingCommands::OnCommand(UINT id) {
  switch (id) {
    case ID_KMEANS_PCA: OnKMeansPca(); return true;
    case ID_DBSCAN_PCA: OnDbscanPca(); return true;
    case ID_ALL_PCA_SORTING: OnAllPcaSorting(); return true;
    case ID_BUILD_PCA: OnBuildPca(); return true;
    case ID_CONTINUOUS_SORTING: OnContinuousSorting(); return true;
    case ID_LOCK_UNIT_STATISTICS: OnLockUnitStatistics(); return true;
    case ID_REBUILD_SORTING_MODEL: OnRebuildSortingModel(); return true;
    default: return false;
  }
}

void SortingCommands::OnKMeansPca() {
  StartPcaSorting(qzSPKOPT_SORT_KMEANS);
  // The settings are read at each use and reach the worker before the channels are requested, so a
  // changed setting counts from the next command on.
  m_pca.SetParameters(ReadSortingSettings());
  m_pca.RequestChannels(qzSPKOPT_SORT_KMEANS);
}

void SortingCommands::OnDbscanPca() {
  StartPcaSorting(qzSPKOPT_SORT_DBSCAN);
  m_pca.RequestChannels(qzSPKOPT_SORT_DBSCAN);
}

void SortingCommands::OnAllPcaSorting() {
  // One mask with the three method bits makes a single request, so the bar and the time-out are
  // set up once for the three together.
  constexpr uint32_t kAllPca = qzSPKOPT_SORT_KMEANS | qzSPKOPT_SORT_EM | qzSPKOPT_SORT_DBSCAN;
  StartPcaSorting(kAllPca);
  m_pca.RequestChannels(kAllPca);
}

// Asks for the recalculation alone: no bar, no time-out and no channels requested from the worker.
void SortingCommands::OnBuildPca() { RequestPcaRecalculationEverywhere(m_nInstance); }

void SortingCommands::OnContinuousSorting() {
  // Tested before the status is touched, so a refused command leaves the sorter as it was.
  if (qzIsRecording(m_nInstance)) {
    AfxMessageBox(kNoContinuousWhileRecording, MB_ICONEXCLAMATION);
    return;
  }
  ChangeSorterStatus(&ToggledContinuousSorting);
}

void SortingCommands::OnLockUnitStatistics() { ChangeSorterStatus(&ToggledUnitStatisticsLock); }

void SortingCommands::OnRebuildSortingModel() {
  // The two test timers stop before the question about a running recording, so they stay stopped
  // even when the user answers Cancel.
  m_window.KillTimer(kTimerSignalToNoise);
  m_window.KillTimer(kTimerImpedance);
  if (hooks.resetTestCounters) hooks.resetTestCounters();
  if (StopRecordingForRestart()) RestartSorting();
}

// True lets the caller restart at once: nothing was recording, or the stop has been sent. False
// comes only from Cancel. The stop is a request, so the recording may still run on return, and the
// timer started here takes care of that case.
bool SortingCommands::StopRecordingForRestart() {
  if (!qzIsRecording(m_nInstance)) return true;
  if (ShowMessageBox(&m_window, kRestartText, "Restart Spike Sorting", MB_OKCANCEL) == IDCANCEL) return false;
  SendStopRecording(m_nInstance);
  // Once the recording has stopped, the restart is sent once more.
  m_window.SetTimer(kTimerSortRestart, kRestartPollMs);
  return true;
}

// After a recording had to be stopped this runs twice, once directly and once from the restart
// timer; setting the flags again does no harm.
void SortingCommands::RestartSorting() {
  qzRestartSpikeSorting(m_nInstance);
  m_progress.m_bProgressEnabled = true;
  m_progress.m_bSortProgress = true;
}

// Each counted item is worth two steps of the bar: a count of 3 gives the range 0 to 6. With a
// count of 0 the bar is not shown and no time-out starts.
void SortingCommands::StartPcaSorting(uint32_t methodMask) {
  const uint32_t count = RequestPcaRecalculation(methodMask, m_nInstance);
  if (CProgressCtrl* bar = Bar()) {
    bar->SetRange32(0, int(2 * count));
    bar->SetPos(0);
    if (count >= 1) bar->ShowWindow(SW_SHOW);
  }
  // 300000 ms are five minutes for the whole run; single steps do not extend them. Another sorting
  // sets the same timer id again and so starts the five minutes afresh.
  if (count >= 1) m_window.SetTimer(kTimerSortTimeout, kPcaTimeOutMs);
}

// The status is read afresh for each change, so fields that `change` leaves alone go back as they
// were just read. When no status can be read, nothing is written.
void SortingCommands::ChangeSorterStatus(SorterStatus (*change)(SorterStatus)) {
  if (const auto status = ReadSorterStatus(m_nInstance)) WriteSorterStatus(change(*status), m_nInstance);
}

// ---- messages and timers ----

void SortingCommands::OnSorterStatus() {
  auto status = ReadSorterStatus(m_nInstance);
  if (!status) return;
  // A modal dialog pumps messages, so further reports arrive here while the question is still
  // open. The pointer tells the cases apart: such a report can close the question but not open a
  // second one. Closing with IDCANCEL has the same effect as the user's own Cancel.
  if (m_pContinueSortDlg) {
    if (EndsOpenSortQuestion(status->numUnits)) m_pContinueSortDlg->EndDialog(IDCANCEL);
  } else if (!m_bFirstStatusSeen) {
    // Set before the question opens, so it is asked at most once in the life of this object. A
    // report without a readable status has returned above and does not use up this one chance.
    m_bFirstStatusSeen = true;
    AskFirstQuestion(*status);
  }
  ApplyMenuStates(*status);
  m_progress.OnStatus(status->numUnits);
}

void SortingCommands::AskFirstQuestion(SorterStatus& status) {
  // Only this value is wanted, so the other outputs are null. It stays 0 if the call fills nothing
  // in.
  uint32_t autoalg = 0;
  qzGetSSStatistics(nullptr, &autoalg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, m_nInstance);
  switch (FirstStatusActionFor(status.numUnits, autoalg)) {
    case FirstStatusAction::kNothing:
      return;
    case FirstStatusAction::kShowProgress:
      m_progress.m_bSortProgress = true;
      return;
    case FirstStatusAction::kAsk:
      break;
  }
  CContinueSortDlg question(&m_window);
  // Points at a local dialog, so it is valid only while runModal runs and must be cleared right
  // after it.
  m_pContinueSortDlg = &question;
  const int answer = hooks.runModal(question);
  m_pContinueSortDlg = nullptr;
  if (answer == IDCANCEL) {
    m_progress.m_bSortProgress = false;
    ChangeSorterStatus(&WithUnitCountLocked);
    return;
  }
  m_progress.m_bSortProgress = true;
  ChangeSorterStatus(&WithTimedSorting);
  m_progress.m_bCrosstalkPending = true;
  // The question may have stood open for long, so the unit count is read again; OnSorterStatus
  // passes it on to m_progress. If the read fails, the older count stays.
  if (const auto fresh = ReadSorterStatus(m_nInstance)) status.numUnits = fresh->numUnits;
}

void SortingCommands::ApplyMenuStates(const SorterStatus& status) {
  const SortingMenuState menu = MenuStateFor(status);
  // An empty value means that this status says nothing about the mark, which then stays as it is.
  // The continuous-sorting mark is set each time.
  if (menu.lockUnitStatisticsChecked) m_menu.SetChecked(ID_LOCK_UNIT_STATISTICS, *menu.lockUnitStatisticsChecked);
  m_menu.SetChecked(ID_CONTINUOUS_SORTING, menu.continuousSortingChecked);
  for (UINT id : {ID_REBUILD_SORTING_MODEL, ID_LOAD_SORTING_RULES, ID_SAVE_SORTING_RULES, ID_LOCK_UNIT_STATISTICS,
                  ID_CONTINUOUS_SORTING})
    m_menu.SetEnabled(id, menu.sortingCommandsEnabled);
}

void SortingCommands::OnPcaProgressStep() {
  CProgressCtrl* bar = Bar();
  if (!bar) return;
  bar->SetPos(bar->GetPos() + 1);
  int lower = 0, upper = 0;
  bar->GetRange(lower, upper);
  // With a range of 0 to 6 the sixth step gets here. The time-out must stop with the bar, or the
  // notice would still come up after a complete run.
  if (bar->GetPos() >= upper) {
    bar->ShowWindow(SW_HIDE);
    m_window.KillTimer(kTimerSortTimeout);
  }
}

bool SortingCommands::OnTimer(UINT_PTR id) {
  if (id == kTimerSortRestart) {
    if (qzIsRecording(m_nInstance)) return true;  // asked again 50 ms later
    // Stopped before the restart, so that it is sent once and not every 50 ms.
    m_window.KillTimer(kTimerSortRestart);
    RestartSorting();
    return true;
  }
  if (id == kTimerSortTimeout) {
    if (CProgressCtrl* bar = Bar()) bar->ShowWindow(SW_HIDE);
    // A window timer repeats until it is killed; this makes the time-out a single event.
    m_window.KillTimer(kTimerSortTimeout);
    // The instrument may never send some bases: the worker stops waiting for them.
    m_pca.AbandonWaitingChannels();
    // Created at the first time-out and then kept, so later ones show the same window again. It is
    // not modal, so this handler returns without waiting for the user.
    if (!m_pNoSortNotice) {
      m_pNoSortNotice = std::make_unique<DlgMessageBox>();
      m_pNoSortNotice->Create(nullptr);
    }
    m_pNoSortNotice->ShowWindow(SW_SHOW);
    return true;
  }
  return false;
}

// ---- cancel choices ----

void SortingCommands::ShowCancelOptions() {
  CDlgSSCancelOptions options(&m_window);
  options.m_nChoice = CDlgSSCancelOptions::kRebuildModel;
  // Anything but OK leaves the sorter unchanged, preset choice or not.
  if (hooks.runModal(options) != IDOK) return;
  // The locking choices and the rule file break and so go on to the diagnostics after the switch,
  // the rule file even when none was loaded. Rebuilding and switching off return without them.
  switch (options.m_nChoice) {
    case CDlgSSCancelOptions::kRebuildModel:
      if (StopRecordingForRestart()) RestartSorting();
      return;
    case CDlgSSCancelOptions::kLockUnits:
      ChangeSorterStatus(&WithUnitCountLocked);
      WriteSortingSummary(kSortingLocked);
      break;
    case CDlgSSCancelOptions::kLockUnitsAndStatistics:
      ChangeSorterStatus(&WithAdaptationStopped);
      WriteSortingSummary(kSortingAndStatisticsLocked);
      break;
    case CDlgSSCancelOptions::kLoadRules:
      // A cancelled or refused file is no model loaded from a file.
      if (LoadSortingRulesFromFile()) WriteSortingSummary(kSortingLoadedFromRules);
      break;
    case CDlgSSCancelOptions::kSortingOff:
      ChangeSorterStatus(&WithUnitCountLocked);
      DisableSpikeExtraction();
      return;
    default:
      return;
  }
  if (hooks.startDiagnostics) hooks.startDiagnostics();
}

bool SortingCommands::LoadSortingRulesFromFile() {
  // An empty hook counts as no file loaded.
  return hooks.loadSortingRules && hooks.loadSortingRules();
}

void SortingCommands::DisableSpikeExtraction() {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(m_nInstance);
  const uint32_t analogInputs = status ? platform::LoadRelaxed(&status->counts.allAnalogIn) : 0;
  // Channels are numbered from 1. The count comes from the status buffer, so qzMAX_CHANS limits
  // the loop as well; without a buffer the count is 0 and nothing changes.
  for (uint32_t chan = 1; chan <= analogInputs && chan <= qzMAX_CHANS; ++chan) {
    uint32_t options = 0, filter = 0;
    // An unreadable channel is skipped: writing back the zeros above would wipe its other options
    // and its filter.
    if (qzGetAinpSpikeOptions(chan, &options, &filter, m_nInstance) != qzRESULT_OK) continue;
    qzSetAinpSpikeOptions(chan, options & ~qzSPKOPT_EXTRACT, filter, m_nInstance);
  }
}

// ---- summary and log ----

void SortingCommands::WriteSortingSummary(int how) {
  // Taken once for both texts, so the summary and the log line carry the same time.
  const std::tm local = Now();
  const uint32_t frontEnd = FrontEndChannelsOf(m_nInstance);
  const std::string text = SortingSummaryText(how, local, frontEnd, CountDefinedUnits(frontEnd, m_nInstance));
  // The test needs the loggable kinds to have consecutive values between these two. It stands
  // before the check for the application object, so the log line does not depend on that object.
  if (how >= kSortingCompleted && how <= kSortingLoadedFromRules) LogSortingEvent(how, local);
  const COvoApp* app = GetOvoApp();
  if (!app) return;
  app->WriteGlobalProfileString("Summary", "SpikeSort", text.c_str());
  CString settings, summary;
  app->GetInstanceSection(settings, "Settings");
  app->GetInstanceSection(summary, "Summary");
  // The two rules in force are copied beside the summary. PCARule is reduced to 1 or 0: a stored 2
  // is written as 0.
  app->WriteProfileInt(summary, "SpikeSort", int(app->GetProfileInt(settings, "SrtChngRule", 0)));
  app->WriteProfileInt(summary, "PCA", app->GetProfileInt(settings, "PCARule", 0) == 1 ? 1 : 0);
}

void SortingCommands::LogSortingEvent(int how, const std::tm& local) {
  const std::string line = SortingEventLine(how, local);
  // An empty line means that there is nothing to log for this kind of event.
  if (!line.empty()) AppendToLogFile(ProgramLogFileName(), line);
}

std::tm SortingCommands::Now() const {
  if (hooks.localTime) return hooks.localTime();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, not the shared one that localtime returns.
  localtime_r(&now, &local);
  return local;
}

// ---- turns of a sorting phase ----

void SortingCommands::SortingPhaseShown() {
  if (hooks.startCrosstalkTest) hooks.startCrosstalkTest();
}

void SortingCommands::SortingPhaseCompleted() {
  WriteSortingSummary(kSortingCompleted);
  if (hooks.startDiagnostics) hooks.startDiagnostics();
}

// ---- the progress window ----

CProgressCtrl* SortingCommands::Bar() const { return dynamic_cast<CProgressCtrl*>(m_window.GetDlgItem(IDC_SORT_PROGRESS)); }
bool SortingCommands::Exists() const { return m_progressWnd.IsWindow(); }
void SortingCommands::Create() { m_progressWnd.Create(&m_window, "Spike Sorting Progress...", TRUE); }
// The window is asked for its visibility only while it exists.
bool SortingCommands::IsVisible() const { return m_progressWnd.IsWindow() && m_progressWnd.IsWindowVisible(); }
bool SortingCommands::IsCancelled() const { return m_progressWnd.Cancelled(); }
void SortingCommands::Clear() { m_progressWnd.Clear(); }
// Passed as an argument, because a percent sign in the text would be read as a conversion if the
// text were the format itself.
void SortingCommands::SetText(const std::string& text) { m_progressWnd.SetText("%s", text.c_str()); }
void SortingCommands::SetRange(int lower, int upper) { m_progressWnd.SetRange(lower, upper, 1); }
void SortingCommands::SetPos(int pos) { m_progressWnd.SetPos(pos); }
void SortingCommands::Show() { m_progressWnd.Show(); }
void SortingCommands::Hide() { m_progressWnd.Hide(); }

}  // namespace nexora
