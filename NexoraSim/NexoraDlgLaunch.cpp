// The main window's launch buttons and commands, the diagnostics chain around sorting,
// the system summary, the filter editor and the questions before closing.

#include "NexoraSim/NexoraDlgLaunch.h"

#include "NexoraSim/SortingCommands.h"
#include "NexoraSim/WindowQuestions.h"
#include "NexoraSim/engine/Pump.h"
#include "NexoraSim/services/CloseQuestions.h"
#include "NexoraSim/services/CrosstalkChannels.h"
#include "NexoraSim/services/SystemSummaryText.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzRecRing.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nexora {

namespace {

struct LaunchControl {
  UINT id;
  int program;
};
// Two ids may lead to one program: the button IDC_THRESHOLDING and the menu command
// ID_THRESHOLDING both start 6. Program 0 is a real entry, so "not found" has to be a negative
// number.
constexpr LaunchControl kLaunchControls[] = {
    {IDC_HARDWARE_CONFIG, 0}, {IDC_SPIKE_PANEL, 1}, {IDC_RASTER, 2},     {IDC_SINGLE, 3},
    {IDC_HEATGRID, 4},        {IDC_FILE_STORAGE, 5}, {IDC_THRESHOLDING, 6}, {ID_THRESHOLDING, 6},
    {IDC_MODULATION, 8},      {IDC_SNR, 9},        {IDC_IMPEDANCE, 10},  {ID_IMPEDANCE_TESTER, 10},
    {IDC_CROSSTALK, 11},      {IDC_NTRODE, 12},    {IDC_TAVREL, 13},     {IDC_PULSEWIRE, 14},
    {IDC_OSCILLOSCOPE, 15},
};

}  // namespace

int ProgramOfLaunchControl(UINT id) {
  for (const LaunchControl& control : kLaunchControls)
    if (control.id == id) return control.program;
  return -1;
}

// Success is told by the returned child, which the caller owns. When no packets have arrived,
// Launch refuses by itself and shows its message; whyNot is filled beforehand so that the refusal
// is not explained with an unrelated errno.
std::unique_ptr<platform::ChildProcess> LaunchHost::LaunchTest(int program, int mode, int standardError,
                                                               std::string& whyNot) {
  if (!window_.HasReceivedPackets()) whyNot = "no packets have been received from the instrument";
  auto child = window_.Launch(program, qzLAUNCH_NO_NUMBER, mode, {}, standardError);
  // errno is read only if whyNot is still empty, so the caller must pass in an empty string to get
  // the reason of a failed start.
  if (!child && whyNot.empty()) whyNot = std::string("it could not be started: ") + std::strerror(errno);
  return child;
}

std::string LaunchHost::TestTurnHolder() { return qzTestTurnHolder(window_.Instance()); }

// Passes the test's state to the pump's window state. Without a pump, before start-up or after the
// shutdown, the news is dropped.
void LaunchHost::ImpedanceTestRunning(bool running) {
  if (Pump* pump = window_.GetPump()) pump->Window().impedanceRunning.store(running);
}

// The host comes first because the chain is built on it. The members are declared in the same
// order, so the chain is also destroyed before its host.
void CNexoraDlg::CreateLaunchState() {
  m_launchHost = std::make_unique<LaunchHost>(*this);
  m_diagnostics = std::make_unique<DiagnosticsChain>(*m_launchHost);
  m_filterEditor = std::make_unique<FilterEditor>();
  m_strProgramFolder = platform::ProgramFolder();
}

// Needs m_sorting, so CreateSorting calls it right after making that object. The hooks reach
// m_diagnostics only when they run; CreateLaunchState must have run by then.
void CNexoraDlg::ConnectSortingToDiagnostics() {
  SortingCommands::Hooks& hooks = m_sorting->hooks;
  hooks.startDiagnostics = [this] { StartDiagnostics(); };
  // The sorting keeps the "crosstalk test due" mark; the test takes it.
  hooks.startCrosstalkTest = [this] {
    // A reference, so clearing it below clears the sorting's own mark. The chain must get the
    // value before that, and before the test starts; otherwise it would be told false every time.
    bool& due = m_sorting->Progress().m_bCrosstalkPending;
    SetCrosstalkPending(due);
    due = false;
    StartCrosstalkTest();
  };
  hooks.resetTestCounters = [this] { ResetTestSeconds(); };
}

// ---- launching ----

bool CNexoraDlg::HasReceivedPackets() const {
  // Missing views count as "no packets yet", which makes both Launch functions refuse.
  const qzSlotViews* views = qzGetSlotViews(m_nInstance);
  return views && platform::LoadAcquire(platform::WordAt(views->rec, qzREC_WRITTEN)) != 0;
}

// Null means either a refusal, which shows a message here, or a failed start, which shows none
// here. The caller owns the child and must keep it for as long as it wants to watch the program.
std::unique_ptr<platform::ChildProcess> CNexoraDlg::Launch(int program, unsigned number, int mode,
                                                           const std::vector<std::string>& arguments,
                                                           int standardError) {
  if (!HasReceivedPackets()) {
    AfxMessageBox(kNoPacketsText, MB_ICONEXCLAMATION);
    return nullptr;
  }
  return LaunchProgramFrom(m_strProgramFolder, program, number, mode, int(m_nInstance), arguments, standardError);
}

void CNexoraDlg::Launch(int program, const std::vector<std::string>& arguments, unsigned number) {
  // Ended programs are swept out at the next start, not when they end, so m_children may hold
  // finished entries in between.
  std::erase_if(m_children, [](const auto& child) { return !child->IsRunning(); });
  // Four arguments with the number second select the overload that returns the child, so this is
  // no recursion.
  if (auto child = Launch(program, number, qzLAUNCH_NORMAL, arguments))
    m_children.push_back(std::move(child));
}

void CNexoraDlg::OnLaunchControl(UINT id) {
  const int program = ProgramOfLaunchControl(id);
  // The range entry in the message map also covers ids that start nothing, such as IDC_RESET
  // (1012). They give -1 and are ignored here.
  if (program >= 0) Launch(program, {});
}

// ---- diagnostics chain ----

void CNexoraDlg::StartDiagnostics() { m_diagnostics->StartDiagnostics(); }
void CNexoraDlg::StartSignalToNoise() { m_diagnostics->StartSignalToNoise(); }
void CNexoraDlg::StartCrosstalkTest() { m_diagnostics->StartCrosstalkTest(); }
void CNexoraDlg::StartImpedanceTest() { m_diagnostics->StartImpedanceTest(); }
void CNexoraDlg::CheckImpedanceSwitches() { m_diagnostics->CheckImpedanceSwitches(); }
void CNexoraDlg::SetCrosstalkPending(bool pending) { m_diagnostics->SetCrosstalkPending(pending); }
void CNexoraDlg::ResetTestSeconds() { m_diagnostics->ResetTestSeconds(); }

// The switch check is answered here; any other id is offered to the chain, whose answer is passed
// on. OnOptions starts and stops the switch check timer.
bool CNexoraDlg::OnLaunchTimer(UINT_PTR id) {
  if (id == kTimerSwitchCheck) {
    CheckImpedanceSwitches();
    return true;
  }
  return m_diagnostics->OnPollTimer(unsigned(id));
}

// Creates the dialog hidden on the first call and reuses it afterwards. Text and visibility change
// only while the summary is not dismissed.
void CNexoraDlg::UpdateSystemSummary() {
  if (!m_pSummaryDlg) {
    // Its own top-level window; its buttons still tell this window.
    m_pSummaryDlg = std::make_unique<CDlgSystemSummary>(this);
    m_pSummaryDlg->Create(nullptr);
    m_pSummaryDlg->ShowWindow(SW_HIDE);
    // Checked once, at creation: without the impedance program in the program folder, its button
    // stays hidden for the dialog's lifetime.
    if (!ProgramFileExistsIn(m_strProgramFolder, qzGetProgramFileName(kProgramImpedanceTest)))
      m_pSummaryDlg->GetDlgItem(IDC_LAUNCH_IMPEDANCE)->ShowWindow(SW_HIDE);
  }
  const COvoApp* app = GetOvoApp();
  const std::string text =
      SystemSummaryText(m_diagnostics->Status(), app ? ReadSummaryResults(*app) : SummaryResults{});
  // After a dismissal, updates from the chain must not bring the window back; OnSystemSummary
  // lifts this.
  if (m_diagnostics->SummaryDismissed()) return;
  m_pSummaryDlg->m_strSummary = text;
  m_pSummaryDlg->SetDlgItemText(IDC_SUMMARY_TEXT, text.c_str());
  m_pSummaryDlg->ShowWindow(SW_SHOW);
}

void CNexoraDlg::DisableCrosstalkChannels() {
  CString result;
  if (const COvoApp* app = GetOvoApp()) app->GetGlobalProfileString(result, "Summary", "Crosstalk", "");
  // The qualifier is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  nexora::DisableCrosstalkChannels(result, m_nInstance);
}

void CNexoraDlg::OnSystemSummary() {
  // Cleared first, or UpdateSystemSummary would return before showing anything.
  m_diagnostics->SetSummaryDismissed(false);
  UpdateSystemSummary();
}

LRESULT CNexoraDlg::OnDisableCrosstalkMessage(WPARAM, LPARAM) {
  DisableCrosstalkChannels();
  return 0;
}

LRESULT CNexoraDlg::OnSummaryDismissed(WPARAM, LPARAM) {
  m_diagnostics->SetSummaryDismissed(true);
  return 0;
}

LRESULT CNexoraDlg::OnLaunchImpedanceMessage(WPARAM, LPARAM) {
  // Started before the update, so that the summary is composed from the status after the start.
  StartImpedanceTest();
  UpdateSystemSummary();
  return 0;
}

// ---- the filter editor ----

void CNexoraDlg::OnFilterEditor() {
  // One editor at a time: a second click does nothing while the first still runs.
  if (m_filterEditor->Running()) return;
  auto editor = Launch(kProgramFilterEditor, qzLAUNCH_NO_NUMBER, qzLAUNCH_NORMAL);
  if (!editor) return;
  // Handed over before the splash is made, because the splash asks m_filterEditor whether the
  // editor is running.
  m_filterEditor->Started(std::move(editor));
  ShowSplash();
}

void CNexoraDlg::ShowSplash() {
  // Replaces an earlier splash. The callback uses m_filterEditor, which is declared before
  // m_splash and so outlives it when the window is destroyed.
  m_splash = std::make_unique<CSievecraftSplashDlg>([this] { return m_filterEditor->Running(); });
  if (!m_splash->Create(nullptr)) return;
  m_splash->Start();
}

// Collects both facts before asking anything. The recording state is read only while the instance
// is open, and unsaved filters are judged from the top-level windows present at this moment.
bool CNexoraDlg::ConfirmClose() {
  const bool unsaved = m_filterEditor->HasUnsavedFilters(platform::ListTopLevelWindows());
  const bool recording = IsInstanceOpen() && qzIsRecording(m_nInstance);
  WindowQuestions questions(this);
  return nexora::ConfirmClose(recording, unsaved, questions);
}

}  // namespace nexora
