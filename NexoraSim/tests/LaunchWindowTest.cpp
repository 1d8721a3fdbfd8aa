// The main window's launch buttons, diagnostics chain, filter editor, options, workspace,
// comments and session folders, with stand-in programs in the test's own program folder
// and the simulated instrument running.

#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraDlgLaunch.h"
#include "NexoraSim/SortingCommands.h"
#include "NexoraSim/WindowOptions.h"
#include "NexoraSim/config/ConfigFileCommands.h"
#include "NexoraSim/engine/Pump.h"
#include "NexoraSim/services/SessionFolders.h"
#include "NexoraSim/services/tests/ProgramFolder.h"
#include "Optiform/CDlgComment.h"
#include "Optiform/CDlgMindaraSession.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace nexora {
namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using Lines = std::vector<std::string>;

// Tests seed this key before an action and read it back afterwards. The diagnostics results sit in
// its "Summary" subkey.
constexpr const char* kGlobalKey = "Software\\Veltrane\\GlobalSettings";

// Gives each test its own settings, program folder, machine configuration and window. Start() is
// kept out of SetUp() because tests must first install programs, set arguments or store settings
// that the window takes up as it opens.
class LaunchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    machine = env.folder() + "/machine";
    // Set before any window exists, so the machine settings are read from the test's folder. The
    // last argument, 1, replaces a value inherited from the shell.
    setenv("VELTRANE_MACHINE_CONFIG", machine.c_str(), 1);
  }
  void TearDown() override {
    // The window goes first, while the machine path, the app and the program folder it uses are
    // all still there.
    window.reset();
    unsetenv("VELTRANE_MACHINE_CONFIG");
  }
  // The order matters: the app and its log name come before the window, and the program folder
  // before Create(), because a saved workspace can start programs as soon as the window is up.
  void Start() {
    app.InitApp("Nexora");
    app.StoreLogFileName();
    window = std::make_unique<CNexoraDlg>();
    window->m_strProgramFolder = programs.folder();
    ASSERT_TRUE(window->Create(nullptr));
    ASSERT_TRUE(PumpUntil([&] { return window->GetDlgItem(IDC_STATUS)->GetWindowText() == "Running"; }));
  }
  // Sends what a button click sends: the id in the low word and BN_CLICKED in the high word.
  // BN_CLICKED is 0, so the same call serves menu commands. SendMessage returns only after the
  // handler has run, so a test can check the result on its next line.
  void Command(UINT id) { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void SetCartType(const char* kind) {
    // Written to the machine's tree, not the current user's. It must be the same path that SetUp()
    // put in the environment.
    platform::RegistryTree(machine, false).SetString(kGlobalKey, "CartType", kind);
  }
  // Matches the exact title and skips hidden windows, so a dialog that was closed but not yet
  // deleted is not counted.
  static std::vector<QWidget*> VisibleWindows(const char* title) {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) found.push_back(w);
    return found;
  }

  // Declaration order is a rule here: `programs` is built from `env`, and destruction runs in
  // reverse, so the environment outlives everything that uses its folders.
  platform::testing::TestEnvironment env;
  testing::ProgramFolder programs{env};
  std::string machine;
  CNexoraApp app;
  std::unique_ptr<CNexoraDlg> window;
};

// Start() is left out on purpose, so no packet can have arrived. "Single" is installed so that a
// missing program cannot be the reason for the refusal.
TEST_F(LaunchWindowTest, NothingStartsBeforeTheFirstPacket) {
  app.InitApp("Nexora");
  programs.Install("Single");
  CNexoraDlg idle;
  idle.m_strProgramFolder = programs.folder();
  MessageBoxRecorder boxes;
  EXPECT_FALSE(idle.Launch(3, 7, 0));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Error: No packets have been received\n\nIs the instrument turned on?\nHave you pressed 'reset'?");
  // The mask 0xF0 keeps the icon bits of the box type and drops the button bits.
  EXPECT_EQ(boxes.boxes[0].type & 0xF0, MB_ICONEXCLAMATION);
}

TEST_F(LaunchWindowTest, EveryButtonAndCommandStartsItsProgram) {
  struct Case {
    UINT id;
    const char* program;
  };
  // Levelgate and Ohmsweep appear twice, once under an IDC_ id and once under an ID_ id, since
  // both ids must lead to the same program.
  const Case cases[] = {
      {IDC_HARDWARE_CONFIG, "Rigtree"}, {IDC_SPIKE_PANEL, "Panel"},     {IDC_RASTER, "Raster"},
      {IDC_SINGLE, "Single"},           {IDC_HEATGRID, "Heatgrid"},     {IDC_FILE_STORAGE, "File"},
      {IDC_THRESHOLDING, "Levelgate"},  {ID_THRESHOLDING, "Levelgate"}, {IDC_MODULATION, "Modulation"},
      {IDC_SNR, "Clarimeter"},          {IDC_IMPEDANCE, "Ohmsweep"},    {ID_IMPEDANCE_TESTER, "Ohmsweep"},
      {IDC_CROSSTALK, "Crosstalk"},     {IDC_NTRODE, "NTrode"},         {IDC_TAVREL, "TavrelGui"},
      {IDC_PULSEWIRE, "Pulsewire"},     {IDC_OSCILLOSCOPE, "Oscilloscope"},
  };
  Lines expected;
  for (const Case& c : cases) {
    // Installs a program once but expects one line for each command: the 17 rows give 15 installs
    // and 17 expected launches.
    if (std::find(expected.begin(), expected.end(), c.program) == expected.end()) programs.Install(c.program);
    expected.push_back(c.program);
  }
  programs.Install("lumivo");
  // Set before Start(); the launched programs must be handed the same instance, which is why each
  // expected line later gains " --instance 2".
  app.SetArguments({"Nexora", "--instance", "2"});
  Start();
  for (const Case& c : cases) Command(c.id);
  // The program is installed, so a start by mistake would succeed and record a line that
  // `expected` does not have.
  Command(IDC_LUMIVO);  // no command of its own
  Lines launched = programs.AwaitLaunched(expected.size());
  for (std::string& line : expected) line += " --instance 2";
  // The programs are separate processes and record themselves in no fixed order, so both lists are
  // sorted. Sorting keeps duplicates, so a program started once instead of twice still fails the
  // comparison.
  std::sort(expected.begin(), expected.end());
  std::sort(launched.begin(), launched.end());
  EXPECT_EQ(launched, expected);
}

TEST_F(LaunchWindowTest, TheChainShowsItsProgressAndResultsInTheSummary) {
  Start();
  programs.Install("Clarimeter");
  programs.CloseGate();
  // An earlier sorting result is stored first, to show that it stays at the top of the text while
  // the part below it changes.
  platform::RegistryTree::CurrentUser().SetString(std::string(kGlobalKey) + "\\Summary", "SpikeSort", "Sorted.");
  window->StartDiagnostics();
  CDlgSystemSummary* summary = window->SummaryDialog();
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_FALSE(summary->GetDlgItem(IDC_LAUNCH_IMPEDANCE)->IsWindowVisible());  // no impedance tester here
  EXPECT_EQ(summary->GetDlgItem(IDC_SUMMARY_TEXT)->GetWindowText(),
            "Sorted.\r\n\r\nSignal to Noise calculation is in process, approximately 70 seconds remain\r\n\r\n");

  // The poll is sent by hand instead of waiting for the timer: one message takes the estimate from
  // 70 seconds to 69.
  window->SendMessage(WM_TIMER, kTimerSnrPoll, 0);
  EXPECT_NE(summary->GetDlgItem(IDC_SUMMARY_TEXT)->GetWindowText().find("approximately 69 seconds"),
            std::string::npos);
  programs.OpenGate();
  // After the gate opens the program still needs time to end and leave its result, so the poll is
  // repeated until the state carries the done bit.
  ASSERT_TRUE(PumpUntil([&] {
    window->SendMessage(WM_TIMER, kTimerSnrPoll, 0);
    return window->Diagnostics().State() & kDiagSnrDone;
  }));
  // The result takes the place of the progress sentence, and the sorting text before it is
  // unchanged.
  EXPECT_EQ(summary->GetDlgItem(IDC_SUMMARY_TEXT)->GetWindowText(), "Sorted.\r\n\r\nClarimeter result\r\n\r\n");

  // "Close" dismisses it until the command asks for it again.
  summary->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([&] { return window->Diagnostics().SummaryDismissed(); }));
  EXPECT_FALSE(summary->IsWindowVisible());
  // An ordinary update must not bring back a summary the user has closed; the menu command below
  // does.
  window->UpdateSystemSummary();
  EXPECT_FALSE(summary->IsWindowVisible());
  Command(ID_SYSTEM_SUMMARY);
  EXPECT_TRUE(summary->IsWindowVisible());
}

// While the background impedance test runs, the instrument's requests to start it are
// ignored: the window holds the pump's guard from the start to the end of the test.
TEST_F(LaunchWindowTest, TheImpedanceGuardIsHeldWhileTheBackgroundTestRuns) {
  programs.Install("Ohmsweep");
  programs.CloseGate();
  Start();
  // A reference to the pump's own flag, not a copy, so each check below reads its current value.
  std::atomic<bool>& guard = window->GetPump()->Window().impedanceRunning;
  EXPECT_FALSE(guard);
  window->SendMessage(WM_LAUNCH_IMPEDANCE, 0, 0);  // the summary's "Launch Impedance Tester"
  EXPECT_TRUE(window->Diagnostics().State() & kDiagImpedanceRunning);
  EXPECT_TRUE(guard);
  // A poll that finds the tester still running must leave the guard held. Released here, the
  // instrument's next request could start a second test.
  window->SendMessage(WM_TIMER, kTimerImpedancePoll, 0);
  EXPECT_TRUE(guard);
  programs.OpenGate();
  ASSERT_TRUE(PumpUntil([&] {
    window->SendMessage(WM_TIMER, kTimerImpedancePoll, 0);
    return window->Diagnostics().State() & kDiagImpedanceDone;
  }));
  EXPECT_FALSE(guard);
}

TEST_F(LaunchWindowTest, TheFilterEditorStartsOnceWithASplashAndItsUnsavedFiltersAreAskedAbout) {
  programs.Install("Sievecraft");
  programs.CloseGate();
  Start();
  Command(IDC_FILTER_EDITOR);
  ASSERT_TRUE(window->Splash());
  EXPECT_TRUE(window->Splash()->IsWindowVisible());
  Command(IDC_FILTER_EDITOR);  // still running: nothing
  // Asking for one launch and comparing the whole list shows that the second click added nothing.
  EXPECT_EQ(programs.AwaitLaunched(1), Lines{"Sievecraft"});

  // The editor's window comes up: the splash goes at its next tick.
  const platform::WindowHandle editorWindow = (platform::WindowHandle(getpid()) << 32) | 0x7FFFFFF0u;
  // The test process plays the editor: the handle has its process id in the upper 32 bits and a
  // window number in the lower. Process 1234 (0x4D2) gives 0x000004D27FFFFFF0.
  ASSERT_TRUE(platform::RegisterTopLevelWindow(editorWindow, "Digital Filter Editor"));
  ASSERT_TRUE(PumpUntil([&] { return window->Splash()->Finished(); }));
  EXPECT_FALSE(window->Splash()->IsWindowVisible());

  // A title without the asterisk asks nothing; with it, closing asks first.
  {
    // The recorder answers No to the question. The inner scope ends it before the second recorder
    // is made further down.
    MessageBoxRecorder boxes({IDNO});
    // Registering the same handle again changes its title. The trailing asterisk is what marks
    // unsaved filters.
    platform::RegisterTopLevelWindow(editorWindow, "Digital Filter Editor - notch.xml*");
    Command(IDC_CLOSE_APPS);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "A filter has been changed and not saved.  Do you want to close the app without saving your filter "
              "changes?");
    EXPECT_FALSE(window->IsShutDown());
  }
  // With the editor's window gone there is no title left to ask about, so the second close goes
  // through without a box.
  platform::UnregisterTopLevelWindow(editorWindow);
  programs.OpenGate();
  MessageBoxRecorder none;
  Command(IDC_CLOSE_APPS);
  EXPECT_TRUE(none.boxes.empty());
  EXPECT_TRUE(window->IsShutDown());
}

// This process's children started as `name` that have not ended.
std::vector<pid_t> LiveChildrenNamed(const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // /proc also holds entries such as "self" and "meminfo"; only names made of digits are
    // processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The line reads "pid (name) state parent ...", and the name may itself contain spaces or
    // parentheses, so parsing starts after the last one. "812 (a) b) S 700" leaves " S 700". A
    // process that ended since the listing gives an empty line and is skipped.
    const size_t end = line.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + end + 1, " %c %ld", &state, &parent) != 2) continue;
    // State Z is a child that has ended but has not been waited for. It still has its /proc entry,
    // yet must count as ended.
    if (parent != getpid() || state == 'Z') continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string argv0;
    // The arguments are separated by null characters, so this reads the first one alone. Its last
    // path component is compared, because programs are started from a folder.
    std::getline(cmdline, argv0, '\0');
    if (std::filesystem::path(argv0).filename() == name) found.push_back(pid_t(std::stol(pid)));
  }
  return found;
}

// The close ends an editor the main window started: it edits this instance's filters.
TEST_F(LaunchWindowTest, ShutdownEndsARunningFilterEditor) {
  programs.Install("Sievecraft");
  programs.CloseGate();  // the editor stays until something ends it
  Start();
  Command(IDC_FILTER_EDITOR);
  ASSERT_EQ(programs.AwaitLaunched(1), Lines{"Sievecraft"});
  // Confirms that the search finds the editor while it runs; otherwise the empty result after the
  // close would prove nothing.
  ASSERT_EQ(LiveChildrenNamed("Sievecraft").size(), 1u);
  MessageBoxRecorder none;
  Command(IDC_CLOSE_APPS);
  EXPECT_TRUE(none.boxes.empty());  // nothing unsaved: no question
  ASSERT_TRUE(window->IsShutDown());
  // The process ends some time after the command returns, hence the wait. The gate is still
  // closed, so the editor cannot have finished by itself.
  EXPECT_TRUE(PumpUntil([] { return LiveChildrenNamed("Sievecraft").empty(); }));
  programs.OpenGate();
}

TEST_F(LaunchWindowTest, OptionsDialogBindsEveryValueAndAutoloadFollowsIt) {
  SetCartType("research");
  Start();
  // Replaces the modal loop: the hook creates the dialog, works its controls and returns the code
  // a user's button would give. Command(ID_OPTIONS) therefore returns with everything done.
  window->m_runModal = [&](CDialog& dialog) {
    auto& options = dynamic_cast<CWindowOptions&>(dialog);
    EXPECT_TRUE(options.Create(window.get()));
    EXPECT_EQ(options.IsDlgButtonChecked(IDC_MULTI_SINGLE), UINT(BST_CHECKED));
    EXPECT_EQ(options.IsDlgButtonChecked(IDC_WORKSPACE_PROMPT), UINT(BST_CHECKED));
    EXPECT_TRUE(options.GetDlgItem(IDC_FILE_UI_BOX)->IsWindowVisible());  // not a "meridane" cart
    EXPECT_FALSE(options.GetDlgItem(IDC_AUTOLOAD_FILE)->IsWindowEnabled());
    options.CheckDlgButton(IDC_MULTI_RASTER, BST_CHECKED);
    // The radio buttons as a click leaves them: the one checked, the others of its group not.
    for (auto [off, on] : {std::pair{IDC_SORT_LOG_NEVER, IDC_SORT_LOG_RECORD},
                           std::pair{IDC_FILE_UI_RESEARCH, IDC_FILE_UI_TOC},
                           std::pair{IDC_WORKSPACE_PROMPT, IDC_WORKSPACE_NEVER}}) {
      options.CheckDlgButton(off, BST_UNCHECKED);
      options.CheckDlgButton(on, BST_CHECKED);
    }
    options.CheckDlgButton(IDC_IMPEDANCE_SWITCH_CHECK, BST_CHECKED);
    options.CheckDlgButton(IDC_AUTOLOAD_ENABLED, BST_CHECKED);
    // CheckDlgButton changes the mark without notifying the dialog, so the click message is sent
    // separately to make it enable the file name field.
    options.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUTOLOAD_ENABLED, BN_CLICKED), 0);
    EXPECT_TRUE(options.GetDlgItem(IDC_AUTOLOAD_FILE)->IsWindowEnabled());
    options.SetDlgItemText(IDC_AUTOLOAD_FILE, "/rigs/a.tcf");
    // Copies the controls into the dialog's members. It must come before DestroyWindow(), after
    // which there are no controls to read.
    EXPECT_TRUE(options.UpdateData(TRUE));
    options.DestroyWindow();
    return IDOK;
  };
  Command(ID_OPTIONS);
  const auto user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryDword("Software\\Veltrane\\Raster\\Window", "MultiWnd"), 1u);
  // The rules are stored as numbers: recording is 1 for the sort log and never is 2 for the
  // workspace. FileUI and ImpedanceSwitchCheck are stored as strings.
  EXPECT_EQ(user.QueryDword("Software\\Veltrane\\Nexora\\Settings", "SrtChngRule"), 1u);
  EXPECT_EQ(user.QueryDword("Software\\Veltrane\\Nexora\\Settings", "WorkspaceRule"), 2u);
  EXPECT_EQ(user.QueryDword("Software\\Veltrane\\Nexora\\Settings", "AutoloadEnabled"), 1u);
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\Nexora\\Settings", "AutoloadFilename"), "/rigs/a.tcf");
  EXPECT_EQ(user.QueryString(kGlobalKey, "FileUI"), "TOC");
  EXPECT_EQ(user.QueryString(kGlobalKey, "ImpedanceSwitchCheck"), "1");
  // The open window takes the new rules at once, without a restart.
  EXPECT_EQ(window->m_nSortLogRule, 1u);
  EXPECT_TRUE(window->m_bSortLogRuleChanged);
  EXPECT_EQ(window->m_nWorkspaceRule, 2u);

  // Autoload now asks before it loads the file.
  std::string loaded;
  // Replaces the loader, so the test sees which file would be loaded and needs no real one.
  window->m_loadConfigurationFile = [&](const std::string& file) { loaded = file; };
  MessageBoxRecorder boxes({IDYES});
  window->SendMessage(kMsgStartupAfterPowerUp, 1, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "AutoLoad /rigs/a.tcf?");
  EXPECT_EQ(loaded, "/rigs/a.tcf");
}

TEST_F(LaunchWindowTest, OnAMeridaneCartTheOptionsShowTheAnalogInputChoiceWhichRulesTheSingleChoice) {
  // The stored choice is "On Window", yet the dialog must show the properties choice while analog
  // inputs go by acquisition group. No cart type is set, which counts as a Meridane cart.
  platform::RegistryTree::CurrentUser().SetString(kGlobalKey, "SingleUI", "On Window");
  Start();
  window->m_runModal = [&](CDialog& dialog) {
    auto& options = dynamic_cast<CWindowOptions&>(dialog);
    EXPECT_TRUE(options.Create(window.get()));
    for (int id : {IDC_FILE_UI_BOX, IDC_FILE_UI_RESEARCH, IDC_IMPEDANCE_SWITCH_CHECK})
      EXPECT_FALSE(options.GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_TRUE(options.GetDlgItem(IDC_ANAIN_UI_BOX)->IsWindowVisible());
    // By acquisition group (the default): Single keeps its properties dialog.
    EXPECT_EQ(options.IsDlgButtonChecked(IDC_ANAIN_UI_GROUP), UINT(BST_CHECKED));
    EXPECT_EQ(options.IsDlgButtonChecked(IDC_SINGLE_UI_PROPERTIES), UINT(BST_CHECKED));
    EXPECT_FALSE(options.GetDlgItem(IDC_SINGLE_UI_WINDOW)->IsWindowEnabled());
    options.CheckDlgButton(IDC_ANAIN_UI_GROUP, BST_UNCHECKED);
    options.CheckDlgButton(IDC_ANAIN_UI_FILTER_RATE, BST_CHECKED);
    // Choosing by filter and rate lifts the restriction, and the window choice becomes available
    // without reopening the dialog.
    options.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ANAIN_UI_FILTER_RATE, BN_CLICKED), 0);
    EXPECT_TRUE(options.GetDlgItem(IDC_SINGLE_UI_WINDOW)->IsWindowEnabled());
    options.DestroyWindow();
    return IDCANCEL;
  };
  Command(ID_OPTIONS);
  // The value is absent, not merely unchanged: Cancel wrote nothing although a different button
  // was checked.
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString(kGlobalKey, "AnainUI"), std::nullopt);  // cancelled
}

TEST_F(LaunchWindowTest, AutoloadWithoutAFileNameOpensTheLoadDialog) {
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Nexora\\Settings", "AutoloadEnabled", 1);
  Start();
  std::vector<FileDialogRequest> dialogs;
  // Stands in for the file dialog: it records each request, and the empty optional means the user
  // cancelled.
  const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
    dialogs.push_back(request);
    return std::optional<std::string>();
  });
  MessageBoxRecorder boxes;
  window->SendMessage(kMsgStartupAfterPowerUp, 1, 0);
  Command(ID_LOAD_SYSTEM_SETTINGS);  // the menu's command opens the same dialog
  // Put back before the first ASSERT. A failed ASSERT leaves the test, and the responder would
  // keep a reference to the dead `dialogs`.
  SetFileDialogResponder(previous);
  ASSERT_EQ(dialogs.size(), 2u);
  for (const FileDialogRequest& dialog : dialogs) {
    EXPECT_TRUE(dialog.open);
    EXPECT_EQ(dialog.filter, "Configuration File (*.tcf)|*.tcf||");
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The sorting's "load rules" choice and the File command are one: the same dialog, and a
// cancelled dialog loads nothing.
TEST_F(LaunchWindowTest, TheSortingLoadsRulesThroughTheFileCommand) {
  Start();
  std::vector<FileDialogRequest> dialogs;
  const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
    dialogs.push_back(request);
    return std::optional<std::string>();
  });
  MessageBoxRecorder boxes;
  Command(ID_LOAD_SORTING_RULES);
  ASSERT_NE(window->Sorting(), nullptr);
  ASSERT_TRUE(window->Sorting()->hooks.loadSortingRules);
  // Calls the hook as the sorting would. Its false result tells the sorting that no rules were
  // loaded.
  const bool loaded = window->Sorting()->hooks.loadSortingRules();
  SetFileDialogResponder(previous);
  EXPECT_FALSE(loaded);
  ASSERT_EQ(dialogs.size(), 2u);
  for (const FileDialogRequest& dialog : dialogs) {
    EXPECT_TRUE(dialog.open);
    EXPECT_EQ(dialog.filter, configcmd::kCsrFilter);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LaunchWindowTest, TheWorkspaceIsSavedAtCloseAndReopenedAtTheNextStart) {
  programs.Install("Single");
  programs.Install("Heatgrid");
  Start();
  qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  // The numbers come back in the launch lines: entry 2 holds program 3 with argument 12 and
  // returns as "Single 12 --workspace=2"; entry 5 holds program 4 with 0 and returns as "Heatgrid
  // 0 --workspace=5".
  qzSetWorkspaceWindow(status, 2, 3, 12, 0, 0, 100, 100);
  qzSetWorkspaceWindow(status, 5, 4, 0, 0, 0, 100, 100);
  window->SendMessage(WM_CLOSE_PROGRAM, 0, 0);
  ASSERT_TRUE(window->IsShutDown());
  // Start() builds the new window before its assignment would destroy the old one, so the old one
  // is removed here.
  window.reset();

  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Nexora\\Settings", "WorkspaceRule", 0);
  MessageBoxRecorder boxes;
  Start();
  Lines launched = programs.AwaitLaunched(2);
  std::sort(launched.begin(), launched.end());  // started in entry order, recorded as they run
  EXPECT_EQ(launched, (Lines{"Heatgrid 0 --workspace=5", "Single 12 --workspace=2"}));
  EXPECT_TRUE(boxes.boxes.empty());  // rule 0: no question
}

TEST_F(LaunchWindowTest, CommentDialogOpensUnlessTheRecordingProgramWritesNoComments) {
  struct Case {
    const char* cart;
    std::optional<uint32_t> fileType;
    bool opens;
  };
  // On a research cart, file types 0 and 1 suppress the dialog, while 2 or no value lets it open.
  // On a Meridane cart even type 0 lets it open.
  const Case cases[] = {
      {"meridane", 0, true}, {"research", 0, false},          {"research", 1, false},
      {"research", 2, true}, {"research", std::nullopt, true},
  };
  Start();
  for (const Case& c : cases) {
    // Set with the window already running: the cart and file type must be looked up at each key,
    // not kept from the start.
    SetCartType(c.cart);
    const auto user = platform::RegistryTree::CurrentUser();
    if (c.fileType) user.SetDword("software\\veltrane\\file\\options", "filetype", *c.fileType);
    else user.Delete("software\\veltrane\\file\\options", "filetype");
    // The key counts as handled in every case, also when no dialog opens.
    ASSERT_TRUE(window->PreTranslateKey(Qt::Key_7));
    const auto open = VisibleWindows("Comment");
    EXPECT_EQ(open.size(), c.opens ? 1u : 0u) << c.cart;
    for (QWidget* dialog : open) {
      auto* text = dialog->findChild<QPlainTextEdit*>();
      if (text) {
        EXPECT_EQ(text->toPlainText().toStdString(), "7");
      }
      QMetaObject::invokeMethod(dialog, "reject");
    }
    // The dialog must be gone before the next case, or it would be counted there.
    PumpUntil([] { return VisibleWindows("Comment").empty(); });
  }
}

// While a comment is open, the main window takes neither clicks nor keys: the typed
// sentence goes into the one comment, and a launch button starts nothing until it ends.
TEST_F(LaunchWindowTest, AnOpenCommentKeepsTheKeyboardAndBlocksTheMainWindow) {
  programs.Install("Heatgrid");
  Start();
  // Input is sent to the window handle, not the widget, so it takes the path of real input, where
  // an open modal dialog blocks it. Events sent straight to a widget would pass that block.
  QWindow* main = window->GetWidget()->windowHandle();
  ASSERT_TRUE(main);
  QTest::keyClick(main, Qt::Key_H);
  ASSERT_TRUE(PumpUntil([] { return VisibleWindows("Comment").size() == 1; }));
  QWidget* comment = VisibleWindows("Comment").front();
  ASSERT_TRUE(PumpUntil([&] { return QGuiApplication::focusWindow() == comment->windowHandle(); }))
      << "the comment takes the keyboard";
  // The first key already put "H" into the comment, so these four letters complete "Hello".
  for (char letter : std::string("ello")) QTest::keyClick(QGuiApplication::focusWindow(), letter);
  QTest::keyClick(main, Qt::Key_X);  // a key that still reaches the main window opens a second comment
  QWidget* heatgrid = window->GetDlgItem(IDC_HEATGRID)->GetWidget();
  // The click goes to the main window, so the button's centre is converted to that window's
  // coordinates.
  const QPoint onButton = heatgrid->mapTo(window->GetWidget(), heatgrid->rect().center());
  QTest::mouseClick(main, Qt::LeftButton, {}, onButton);
  QApplication::processEvents();
  EXPECT_EQ(VisibleWindows("Comment").size(), 1u);
  EXPECT_EQ(comment->findChild<QPlainTextEdit*>()->toPlainText().toStdString(), "Hello");

  QMetaObject::invokeMethod(comment, "reject");
  ASSERT_TRUE(PumpUntil([] { return VisibleWindows("Comment").empty(); }));
  // The same click at the same point now works, which shows that the earlier one was blocked and
  // did not merely miss the button.
  QTest::mouseClick(main, Qt::LeftButton, {}, onButton);
  EXPECT_EQ(programs.AwaitLaunched(1), Lines{"Heatgrid"}) << "only the click made after the comment ended";
}

TEST_F(LaunchWindowTest, SessionFoldersAreMadeForSafeIdentifiersOnly) {
  Start();
  std::string patient = "P7", cable = "C-1";
  // The hook captures `patient` and `cable` by reference, so changing `patient` below changes what
  // the second call enters.
  window->m_runModal = [&](CDialog& dialog) {
    auto& session = dynamic_cast<CDlgMindaraSession&>(dialog);
    session.m_strPatientId = patient;
    session.m_strCableSN = cable;
    return IDOK;
  };
  window->OnSessionOptions();
  const std::string base = platform::MapFixedFolder(SessionFolder("P7", LocalDate()));
  struct stat info {};
  EXPECT_EQ(stat((base + "/Data").c_str(), &info), 0);
  EXPECT_EQ(stat((base + "/Documents").c_str(), &info), 0);
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString(kGlobalKey, "PatientId"), "P7");
  struct stat settings {};
  ASSERT_EQ(stat((env.configFolder() + "/Veltrane/globalsettings.ini").c_str(), &settings), 0);
  // The file holds the patient identifier, so its owner alone may read and write it. The mask 0777
  // drops the file type bits from the mode.
  EXPECT_EQ(settings.st_mode & 0777, 0600u);

  patient = "../../escape";
  // The dialog again returns OK, but the identifier would climb out of the session folder. It must
  // be refused before anything is stored or created: the setting stays "P7" and no "escape" folder
  // appears.
  window->OnSessionOptions();
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString(kGlobalKey, "PatientId"), "P7");
  EXPECT_NE(stat((env.rootFolder() + "/escape").c_str(), &info), 0);
}

}  // namespace
}  // namespace nexora
