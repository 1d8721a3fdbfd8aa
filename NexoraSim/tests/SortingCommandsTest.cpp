// The main window's sorting control on real widgets (offscreen) over a real instance: the
// commands and the requests they queue, the menus and the first-report question, the
// progress window's cancel choices, the PCA bar and its time-out, the summary and the log
// line. A plain dialog with the main window's progress bar and menus stands in for the
// main window, so the requests can be read from the global transmit ring.

#include "NexoraSim/SortingCommands.h"

#include "NexoraSim/ContinueSortDlg.h"
#include "NexoraSim/DlgMessageBox.h"
#include "NexoraSim/DlgSSCancelOptions.h"
#include "NexoraSim/MainMenu.h"
#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraMenus.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace nexora {
namespace {

using instlib::testing::Header;
using instlib::testing::Packet;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// Bar() finds the bar by IDC_SORT_PROGRESS and dereferences the cast result without a check, so
// this entry has to stay a Progress control under that id.
const DialogTemplate kHostTemplate{IDD_NEXORA_DIALOG, "Host", 200, 120, {
    {IDC_SORT_PROGRESS, ControlKind::Progress, "", 10, 10, 100, 8},
}};

// A std::tm counts years from 1900 and months from 0, so these fields mean 2 January 2026,
// 13:04:05. The summary and log tests expect exactly that, month first, as "01/02/2026" and
// "13:04:05"; change both sides together.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 13;
  t.tm_min = 4;
  t.tm_sec = 5;
  return t;
}

// Keeps the sending order, so comparing the result checks the sequence of requests as well as
// their number. No packets give an empty list.
std::vector<uint16_t> Types(const std::vector<Packet>& packets) {
  std::vector<uint16_t> types;
  for (const Packet& p : packets) types.push_back(Header(p)->type);
  return types;
}

// Each test plays the instrument by writing reports into the configuration buffer, calls the
// control directly, and then drains the transmit ring to see what was requested. A written report
// has no effect on the control until the test calls OnSorterStatus, a command or a timer.
class SortingCommandsTest : public ::testing::Test {
 protected:
  // The host window exists before the menu is attached to it, and both exist before the control is
  // built on them. The hooks go in last, before the first command can run: they fix the clock,
  // count the diagnostics starts and answer dialogs without opening them.
  void SetUp() override {
    TestApplication();
    app.InitApp("Nexora");
    app.StoreLogFileName();
    cfg = qzGetWritableCfgBuffer(0);
    instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
    ASSERT_TRUE(host.Create(nullptr));
    menu.Attach(&host, NexoraMenus());
    sorting = std::make_unique<SortingCommands>(host, menu, 0, pca);
    sorting->hooks.localTime = FixedTime;
    sorting->hooks.startDiagnostics = [this] { ++diagnostics; };
    sorting->hooks.runModal = [this](CDialog& dialog) { return Answer(dialog); };
  }
  // The hooks hold a pointer to the fixture, and modalTemplates and the answers are declared after
  // the control, so they would be destroyed before it. Ending the control here keeps the whole
  // fixture alive for as long as it may call back.
  void TearDown() override { sorting.reset(); }

  // Stands in for the modal loop: it notes which dialog was asked for and returns the prepared
  // button id at once. For the cancel choices it first checks the preselection and then writes
  // cancelChoice into the dialog, as a user's click would, even when the answer is IDCANCEL.
  int Answer(CDialog& dialog) {
    modalTemplates.push_back(dialog.GetTemplateId());
    if (auto* options = dynamic_cast<CDlgSSCancelOptions*>(&dialog)) {
      EXPECT_EQ(options->m_nChoice, CDlgSSCancelOptions::kRebuildModel);  // preselected
      options->m_nChoice = cancelChoice;
    }
    return answer;
  }

  // Both halves of the report get the same time-out and elapsed time. As the tests use it, unit
  // mode 0 is locked, 1 continuous and 2 a timed run, which is in progress while elapsed is below
  // the time-out; statistics mode 0 is locked.
  void SetStatus(uint32_t statsMode, uint32_t unitsMode, float timeOut, float elapsed) {
    cfg->status.header.chid = qzCHID_CONFIG;
    cfg->status.header.type = qzTYPE_SS_STATUS_REPORT;
    cfg->status.cntlUnitStats = {statsMode, timeOut, elapsed};
    cfg->status.cntlNumUnits = {unitsMode, timeOut, elapsed};
  }
  // Whether the first status report raises the question depends on this value: the tests expect it
  // for 1, 2 and 3, and not for 0 and 5.
  void SetAutoalg(uint32_t autoalg) {
    cfg->statistics.header.chid = qzCHID_CONFIG;
    cfg->statistics.header.type = qzTYPE_SS_STATISTICS_REPORT;
    cfg->statistics.autoalg = autoalg;
  }
  // Plays the instrument's own report. A stop request sent by the control does not change it, so a
  // test has to call this with false to let the recording end.
  void SetRecording(bool recording) {
    cfg->fileinfo.header.chid = qzCHID_CONFIG;
    cfg->fileinfo.header.type = qzTYPE_FILECFG_REPORT;
    cfg->fileinfo.options = recording ? 2 : 0;
  }
  // Channel numbers start at 1 and the records at index 0, so channel 3 lives in chaninfo[2];
  // passing 0 would index outside the array.
  void AddChannel(uint32_t chan, uint32_t spikeOptions) {
    qzPKT_CHANINFO& rec = cfg->chaninfo[chan - 1];
    rec.header.chid = qzCHID_CONFIG;
    rec.header.type = qzTYPE_CHANINFO_REPORT;
    rec.chan = chan;
    rec.proc = 1;
    rec.ainpcaps = qzAINP_SPIKES;
    rec.spkopts = spikeOptions;
  }
  // The status set the last command sent: (unit statistics mode, unit count mode).
  std::pair<uint32_t, uint32_t> SentModes(const std::vector<Packet>& sent) {
    // Searches from the newest packet back, so when several status sets were queued the last one
    // counts.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (Header(*it)->type != qzTYPE_SS_STATUS_SET) continue;
      qzPKT_SS_STATUS status{};
      std::memcpy(&status, it->data(), sizeof status);
      return {status.cntlUnitStats.mode, status.cntlNumUnits.mode};
    }
    // Says that no status set was sent. 99 is none of the modes used here, so it can't be mistaken
    // for a real one, and the case tables use it as their "nothing sent" value.
    return {99, 99};
  }
  CProgressCtrl& Bar() { return *dynamic_cast<CProgressCtrl*>(host.GetDlgItem(IDC_SORT_PROGRESS)); }
  int32_t RecordingBlock() { return qzGetRecordingBlock(qzGetStatusBuffer(0)); }
  // An empty text means that no summary was written, because the default is empty too.
  std::string Summary() {
    CString text;
    app.GetGlobalProfileString(text, "Summary", "SpikeSort", "");
    return text;
  }
  std::string LogText() {
    std::ifstream file(ProgramLogFileName());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  instlib::testing::TestInstance instance;
  CNexoraApp app;
  qzCFGBUFF* cfg = nullptr;
  CDialog host{kHostTemplate};
  MainMenu menu;
  CPCAEllipsoidThread pca{[] {}, 0};  // the engine's worker, which outlives the control
  // Held by pointer so that a test can replace it with a fresh control, which has not asked its
  // question yet.
  std::unique_ptr<SortingCommands> sorting;
  // The dialogs asked for since the last clear, in order. Tests that wait for a dialog clear this
  // first and then pump events until it fills.
  std::vector<UINT> modalTemplates;
  int answer = IDOK;
  int cancelChoice = CDlgSSCancelOptions::kRebuildModel;
  int diagnostics = 0;
};

TEST_F(SortingCommandsTest, KMeansRequestsTheBasesAndCountsTheBarAndReadsClampedSettings) {
  AddChannel(1, qzSPKOPT_SORT_KMEANS);
  AddChannel(2, qzSPKOPT_SORT_DBSCAN);
  // Two of the four settings can't be used as they stand: the count -1 is read as 5 and "nan" as
  // 1.0, while 7 and 2.5 pass through unchanged.
  app.WriteGlobalProfileString("SpikeSorting", "NbrGroups", "-1");
  app.WriteGlobalProfileString("SpikeSorting", "MinGroupSize", "7");
  app.WriteGlobalProfileString("SpikeSorting", "MergeCentroids", "nan");
  app.WriteGlobalProfileString("SpikeSorting", "OutlierRemoval", "2.5");

  ASSERT_TRUE(sorting->OnCommand(ID_KMEANS_PCA));
  EXPECT_EQ(Types(instance.DrainGlobal()), std::vector<uint16_t>{qzTYPE_SS_RECALC_SET});
  EXPECT_TRUE(Bar().IsWindowVisible());
  int lower = -1, upper = -1;
  Bar().GetRange(lower, upper);
  // Two steps for each channel using the requested method. Channel 2 uses DBSCAN and is left out,
  // so the range is 1 x 2 = 2 and the second progress step below hides the bar.
  EXPECT_EQ(upper, 2);
  EXPECT_EQ(sorting->Pca().Parameters(), (SortingParameters{5, 7, 1.0f, 2.5f}));
  EXPECT_EQ(sorting->Pca().State(1), CPCAEllipsoidThread::kRequested);

  sorting->OnPcaProgressStep();
  EXPECT_TRUE(Bar().IsWindowVisible());
  sorting->OnPcaProgressStep();
  EXPECT_FALSE(Bar().IsWindowVisible()) << "both steps of the one channel are done";
}

TEST_F(SortingCommandsTest, PcaTimeOutHidesTheBarShowsTheNoticeAndEndsTheWaiting) {
  AddChannel(3, qzSPKOPT_SORT_DBSCAN);
  sorting->OnCommand(ID_DBSCAN_PCA);
  ASSERT_TRUE(sorting->Pca().WorkerRunning());

  // Calls the timer handler directly, so the test needn't wait for the real time-out.
  EXPECT_TRUE(sorting->OnTimer(kTimerSortTimeout));
  EXPECT_FALSE(Bar().IsWindowVisible());
  ASSERT_NE(sorting->NoSortNotice(), nullptr);
  EXPECT_TRUE(sorting->NoSortNotice()->IsWindowVisible());
  EXPECT_EQ(sorting->Pca().State(3), CPCAEllipsoidThread::kIdle);
  // The time-out only asks the worker to end; its thread stops a little later, hence the wait
  // instead of a plain check.
  EXPECT_TRUE(PumpUntil([&] { return !sorting->Pca().WorkerRunning(); }));

  // With no channel using a PCA method: nothing is sent and the bar stays hidden.
  instance.DrainGlobal();
  // This is channel 3, the only one added, now without a sorting method. The drain before it
  // removed the DBSCAN request, so the empty ring below speaks for the second command alone.
  cfg->chaninfo[2].spkopts = 0;
  sorting->OnCommand(ID_ALL_PCA_SORTING);
  EXPECT_TRUE(instance.DrainGlobal().empty());
  EXPECT_FALSE(Bar().IsWindowVisible());
  EXPECT_FALSE(sorting->Pca().WorkerRunning());
}

TEST_F(SortingCommandsTest, FirstStatusAsksAndTheAnswerSetsTheModes) {
  struct Case {
    uint32_t autoalg;
    float elapsed;
    int answer;
    bool asked, sortProgress;
    uint32_t sentUnitsMode;  // 99: nothing sent
  } cases[] = {
      {2, 0.0f, IDOK, true, true, 2},
      {3, 0.0f, IDCANCEL, true, false, 0},
      {0, 0.0f, IDOK, false, false, 99},
      {5, 0.0f, IDOK, false, false, 99},
      {2, 0.5f, IDOK, false, true, 99},  // already running: progress without a question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.autoalg << " " << c.elapsed << " " << c.answer);
    // The control remembers that it has asked, so each case needs a new one; with a shared control
    // only the first case could show the question.
    sorting = std::make_unique<SortingCommands>(host, menu, 0, pca);
    sorting->hooks.runModal = [this](CDialog& dialog) { return Answer(dialog); };
    modalTemplates.clear();
    instance.DrainGlobal();
    // The report says that the unit count is locked (mode 0). OK to the question therefore has to
    // send mode 2 to start the timed run, while Cancel sends 0.
    SetStatus(1, 0, 10.0f, c.elapsed);
    SetAutoalg(c.autoalg);
    answer = c.answer;

    sorting->OnSorterStatus();
    EXPECT_EQ(modalTemplates.size(), c.asked ? 1u : 0u);
    if (c.asked) { EXPECT_EQ(modalTemplates[0], IDD_CONTINUE_SORT); }
    EXPECT_EQ(sorting->Progress().m_bSortProgress, c.sortProgress);
    EXPECT_EQ(SentModes(instance.DrainGlobal()).second, c.sentUnitsMode);

    // The same report again, with nothing changed in the buffer: a second dialog here would mean
    // that the control forgot its first question.
    sorting->OnSorterStatus();  // asked once per run of the program
    EXPECT_EQ(modalTemplates.size(), c.asked ? 1u : 0u);
  }
}

TEST_F(SortingCommandsTest, TheOpenQuestionEndsAsNoWhenTheTimedRunIsOver) {
  // Runs the real dialog instead of the prepared answer, since this test is about a question that
  // closes itself.
  sorting->hooks.runModal = [](CDialog& dialog) { return int(dialog.DoModal()); };
  SetStatus(1, 0, 10.0f, 0.0f);
  SetAutoalg(1);
  // Has to be queued before the call below, which doesn't return while the question is open. The
  // dialog's own event loop runs it, and elapsed 11 against a time-out of 10 then ends the
  // question.
  QTimer::singleShot(0, [&] {
    SetStatus(1, 2, 10.0f, 11.0f);
    sorting->OnSorterStatus();  // a later report while the question is open
  });
  sorting->OnSorterStatus();
  EXPECT_FALSE(sorting->Progress().m_bSortProgress);
  EXPECT_EQ(SentModes(instance.DrainGlobal()).second, 0u) << "No locks the unit count";
}

TEST_F(SortingCommandsTest, MenusFollowTheStatus) {
  // Elapsed 1 of 5 keeps the run in progress, so the model, rules and mode commands are disabled
  // while K-means PCA stays available. The second report, with 6 of 5 and unit mode 1, enables the
  // rebuild again and checks continuous sorting.
  SetStatus(0, 2, 5.0f, 1.0f);  // a timed run in progress, statistics locked
  sorting->OnSorterStatus();
  EXPECT_TRUE(menu.IsChecked(ID_LOCK_UNIT_STATISTICS));
  EXPECT_FALSE(menu.IsChecked(ID_CONTINUOUS_SORTING));
  for (UINT id : {ID_REBUILD_SORTING_MODEL, ID_LOAD_SORTING_RULES, ID_SAVE_SORTING_RULES, ID_LOCK_UNIT_STATISTICS,
                  ID_CONTINUOUS_SORTING})
    EXPECT_FALSE(menu.IsEnabled(id)) << id;
  EXPECT_TRUE(menu.IsEnabled(ID_KMEANS_PCA));

  SetStatus(1, 1, 5.0f, 6.0f);
  sorting->OnSorterStatus();
  EXPECT_FALSE(menu.IsChecked(ID_LOCK_UNIT_STATISTICS));
  EXPECT_TRUE(menu.IsChecked(ID_CONTINUOUS_SORTING));
  EXPECT_TRUE(menu.IsEnabled(ID_REBUILD_SORTING_MODEL));
}

TEST_F(SortingCommandsTest, ModeCommandsAndTheRestartAskBeforeStoppingARecording) {
  // Both commands start from this report. Continuous sorting turns (0, 0) into (1, 1), unlocking
  // the statistics as well; the statistics command then gives (1, 0), keeping the reported unit
  // mode and not the 1 that was just sent.
  SetStatus(0, 0, 5.0f, 1.0f);
  sorting->OnCommand(ID_CONTINUOUS_SORTING);
  EXPECT_EQ(SentModes(instance.DrainGlobal()), std::make_pair(1u, 1u));
  sorting->OnCommand(ID_LOCK_UNIT_STATISTICS);
  EXPECT_EQ(SentModes(instance.DrainGlobal()), std::make_pair(1u, 0u));
  sorting->OnCommand(ID_BUILD_PCA);
  EXPECT_EQ(Types(instance.DrainGlobal()), std::vector<uint16_t>{qzTYPE_SS_RECALC_SET});

  SetRecording(true);
  {
    // Each block has its own recorder, so its box count starts at zero. During a recording this
    // command shows a warning and sends nothing.
    MessageBoxRecorder boxes;
    sorting->OnCommand(ID_CONTINUOUS_SORTING);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].type & MB_ICONEXCLAMATION, 0u);
    EXPECT_TRUE(instance.DrainGlobal().empty());
  }
  {
    MessageBoxRecorder boxes({IDCANCEL});
    sorting->OnCommand(ID_REBUILD_SORTING_MODEL);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Restart Spike Sorting");
    EXPECT_TRUE(instance.DrainGlobal().empty());
  }
  {
    MessageBoxRecorder boxes({IDOK});
    sorting->OnCommand(ID_REBUILD_SORTING_MODEL);
    // The order matters: the request that stops the recording goes out before the reset that
    // restarts the sorting.
    EXPECT_EQ(Types(instance.DrainGlobal()), (std::vector<uint16_t>{qzTYPE_FILECFG_SET, qzTYPE_SS_RESET_SET}));
    EXPECT_TRUE(sorting->Progress().m_bSortProgress);
  }
  // Timer 0 restarts once more when the recording has stopped.
  EXPECT_TRUE(sorting->OnTimer(kTimerSortRestart));
  EXPECT_TRUE(instance.DrainGlobal().empty());
  SetRecording(false);
  EXPECT_TRUE(sorting->OnTimer(kTimerSortRestart));
  EXPECT_EQ(Types(instance.DrainGlobal()), std::vector<uint16_t>{qzTYPE_SS_RESET_SET});
  // A timer id that isn't the control's own is reported as not handled.
  EXPECT_FALSE(sorting->OnTimer(5));
}

TEST_F(SortingCommandsTest, CancelChoicesAndWhatTheyLeave) {
  struct Case {
    int choice;
    int answer;
    bool loads;
    std::vector<uint16_t> sent;
    const char* summaryLine;  // nullptr: no summary
  } cases[] = {
      {CDlgSSCancelOptions::kRebuildModel, IDOK, true, {qzTYPE_SS_RESET_SET}, nullptr},
      {CDlgSSCancelOptions::kLockUnits, IDOK, true, {qzTYPE_SS_STATUS_SET}, "  Spike Sorting was locked\r\n"},
      {CDlgSSCancelOptions::kLockUnitsAndStatistics, IDOK, true, {qzTYPE_SS_STATUS_SET},
       "  Spike Sort AND Unit Stats Locked\r\n"},
      {CDlgSSCancelOptions::kLoadRules, IDOK, true, {}, "  Spike Sorting was loaded from a previously saved model\r\n"},
      {CDlgSSCancelOptions::kLoadRules, IDOK, false, {}, nullptr},
      {CDlgSSCancelOptions::kSortingOff, IDOK, true,
       {qzTYPE_SS_STATUS_SET, qzTYPE_CHANINFO_SPIKE_SET, qzTYPE_CHANINFO_SPIKE_SET}, nullptr},
      {CDlgSSCancelOptions::kSortingOff, IDCANCEL, true, {}, nullptr},
  };
  AddChannel(1, qzSPKOPT_EXTRACT | qzSPKOPT_SORT_KMEANS);
  // This channel extracts spikes without a sorting method. Turning sorting off still sends a
  // packet for it, which is why that case expects two channel packets after the status set.
  AddChannel(2, qzSPKOPT_EXTRACT);
  qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  status->counts.frontEnd = 2;
  status->counts.allAnalogIn = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.choice << " " << c.answer << " " << c.loads);
    // Clears the text left by the case before, which could otherwise satisfy this case or break
    // one that expects no summary.
    app.WriteGlobalProfileString("Summary", "SpikeSort", "");
    diagnostics = 0;
    cancelChoice = c.choice;
    answer = c.answer;
    sorting->hooks.loadSortingRules = [&] { return c.loads; };
    // Set by hand because no question is asked here: the report below already shows a run under
    // way, 1 of 5. With the flag set, that report opens the progress window and blocks recording.
    sorting->Progress().m_bSortProgress = true;
    SetStatus(1, 2, 5.0f, 1.0f);
    sorting->OnSorterStatus();
    ASSERT_TRUE(sorting->ProgressWindow().IsWindowVisible());
    ASSERT_EQ(RecordingBlock(), 1);
    instance.DrainGlobal();

    // The user presses Cancel; the choices come from the event loop.
    modalTemplates.clear();
    auto* cancel = qobject_cast<QAbstractButton*>(
        sorting->ProgressWindow().GetDlgItem(CProgressWnd::kCancelId)->GetWidget());
    ASSERT_NE(cancel, nullptr);
    // The click doesn't run the choices itself, so the dialog list is still empty until events are
    // pumped.
    cancel->click();
    ASSERT_TRUE(PumpUntil([&] { return !modalTemplates.empty(); }));
    EXPECT_EQ(modalTemplates[0], IDD_SS_CANCEL_OPTIONS);
    EXPECT_EQ(RecordingBlock(), 0);
    EXPECT_FALSE(sorting->ProgressWindow().IsWindowVisible());
    EXPECT_TRUE(sorting->Progress().m_bProgressEnabled);

    const auto sent = instance.DrainGlobal();
    EXPECT_EQ(Types(sent), c.sent);
    if (c.choice == CDlgSSCancelOptions::kSortingOff && c.answer == IDOK) {
      EXPECT_EQ(SentModes(sent).second, 0u);
      qzPKT_CHANINFO first{};
      // The status set comes first, so index 1 is channel 1's packet. Its options went in as
      // extraction plus K-means and come out as K-means alone.
      std::memcpy(&first, sent[1].data(), sizeof first);
      EXPECT_EQ(first.spkopts, qzSPKOPT_SORT_KMEANS) << "extraction off, the method kept";
    }
    if (c.summaryLine) {
      EXPECT_NE(Summary().find(c.summaryLine), std::string::npos) << Summary();
      EXPECT_NE(Summary().find("last run 01/02/2026 at 13:04:05"), std::string::npos);
      EXPECT_EQ(diagnostics, 1);
    } else {
      EXPECT_EQ(Summary(), "");
    }
  }
  // The default of -1 keeps a missing entry from passing as 0.
  EXPECT_EQ(app.GetProfileInt("Summary", "SpikeSort", -1), 0u);
}

TEST_F(SortingCommandsTest, EscapeInTheProgressWindowCancelsToo) {
  sorting->Progress().m_bSortProgress = true;
  SetStatus(1, 2, 5.0f, 1.0f);
  sorting->OnSorterStatus();
  ASSERT_TRUE(sorting->ProgressWindow().IsWindowVisible());
  // Set before the key is sent, because the dialog is answered as soon as events are pumped. Even
  // with the choices dismissed, the recording block is lifted.
  answer = IDCANCEL;  // the choices are dismissed: nothing is done

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(sorting->ProgressWindow().GetWidget(), &escape);
  ASSERT_TRUE(PumpUntil([&] { return !modalTemplates.empty(); }));
  EXPECT_EQ(modalTemplates[0], IDD_SS_CANCEL_OPTIONS);
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_TRUE(instance.DrainGlobal().empty());
}

TEST_F(SortingCommandsTest, ACompletedPhaseWritesTheSummaryAndTheLogLine) {
  sorting->Progress().m_bSortProgress = true;
  // The phase is followed through three reports with a time-out of 2.5: elapsed 0 opens the window
  // and sets the block, 1.0 keeps it going, and 2.5 completes it. Reaching the time-out exactly is
  // enough.
  SetStatus(1, 2, 2.5f, 0.0f);
  sorting->OnSorterStatus();
  ASSERT_EQ(RecordingBlock(), 1);
  SetStatus(1, 2, 2.5f, 1.0f);
  sorting->OnSorterStatus();
  SetStatus(1, 2, 2.5f, 2.5f);
  sorting->OnSorterStatus();

  EXPECT_FALSE(sorting->ProgressWindow().IsWindowVisible());
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_EQ(diagnostics, 1);
  EXPECT_NE(Summary().find("  Spike Sorting completed normally\r\n"), std::string::npos);
  EXPECT_NE(LogText().find("01/02/2026\t13:04:05\tNexora: Auto Spike Sorting initiated calculations!\tSpike "
                           "Sorting completed normally!\r\n"),
            std::string::npos)
      << LogText();
}

// The running main window: message 1124 refuses what is no number, and the sorting
// commands reach the controller through its command table.
TEST(SortingInTheMainWindow, RmsMultiplierAndSortingCommands) {
  TestApplication();
  platform::testing::TestEnvironment env;
  CNexoraApp app;
  app.InitApp("Nexora");
  app.StoreLogFileName();
  auto window = std::make_unique<CNexoraDlg>();
  ASSERT_TRUE(window->Create(nullptr));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDlgItem(IDC_STATUS)->GetWindowText() == "Running"; }));
  ASSERT_NE(window->Sorting(), nullptr);

  const auto send = [&](float multiplier) {
    uint32_t bits = 0;
    // The message carries the float's bit pattern in an integer parameter. A plain conversion
    // would change the value, so the bytes are copied.
    std::memcpy(&bits, &multiplier, 4);
    window->SendMessage(WM_SET_RMS_MULTIPLIER, bits, 0);
  };
  send(-4.0f);
  send(std::numeric_limits<float>::quiet_NaN());
  send(std::numeric_limits<float>::infinity());
  // NaN and infinity came after -4 and were refused, so -4 still stands. Zero, sent next, is a
  // number and is accepted.
  EXPECT_FLOAT_EQ(qzGetRmsMultiplier(0), -4.0f);
  send(0.0f);
  EXPECT_EQ(qzGetRmsMultiplier(0), 0.0f);

  // The simulated instrument sorts by no PCA method: nothing to wait for.
  window->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_ALL_PCA_SORTING), 0), 0);
  EXPECT_FALSE(window->GetDlgItem(IDC_SORT_PROGRESS)->IsWindowVisible());
  EXPECT_FALSE(window->Sorting()->Pca().WorkerRunning());

  // Shutdown has to come before the check below, which expects no shared object to be left.
  window->Shutdown();
  EXPECT_TRUE(env.SharedObjects().empty());
}

}  // namespace
}  // namespace nexora
