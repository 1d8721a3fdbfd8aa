// The main window in the test process, on the offscreen platform, with the real pump and
// simulated instrument: start-up to "Running", the rates and counts, the alerts, the
// version checks, the reset, keys, and the ordered shutdown.

#include "NexoraSim/DlgDataLost.h"
#include "NexoraSim/ColourTable.h"
#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraMenus.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "NexoraSim/engine/Pump.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "Optiform/CDlgComment.h"
#include "instlib/qzLib.h"
#include "instlib/qzRings.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstring>
#include <fstream>
#include <iterator>

namespace nexora {
namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// Every test begins with a created window whose instrument may still be starting, so tests call
// WaitForRunning() before they rely on its state. Settings go to the test's own environment, which
// is declared first and so outlives the window.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    app.InitApp("Nexora");
    app.StoreLogFileName();
    window = std::make_unique<CNexoraDlg>();
    ASSERT_TRUE(window->Create(nullptr));
  }
  void TearDown() override {
    window.reset();
    // Checked once the window is gone: a shared object left behind would mean that the instance
    // was not fully released.
    EXPECT_TRUE(env.SharedObjects().empty());
  }
  std::string Text(int id) const { return window->GetDlgItem(id)->GetWindowText(); }
  bool WaitForRunning() {
    // Waits for the chart's scale as well as the status, because tests go on to read the rate
    // display.
    return PumpUntil([&] { return Text(IDC_STATUS) == "Running" && Text(IDC_FULL_SCALE) == "64"; });
  }
  bool ChartHasDot() {
    RateChartBitmap& chart = window->RateChart().Bitmap();
    // Looks at every pixel for the dot colour, so the result does not depend on where the chart
    // has drawn its first value.
    for (int x = 0; x < chart.Width(); ++x)
      for (int y = 0; y < chart.Height(); ++y)
        if (chart.Pixel(x, y) == kChartDot) return true;
    return false;
  }
  uint32_t PacketsWritten() const {
    // The counter is advanced by the pump while the test runs, so it is read with acquire ordering
    // instead of as a plain word.
    return platform::LoadAcquire(platform::WordAt(qzGetSlotViews(0)->rec, qzREC_WRITTEN));
  }

  platform::testing::TestEnvironment env;
  CNexoraApp app;
  std::unique_ptr<CNexoraDlg> window;
};

TEST_F(MainWindowTest, StartsTheInstanceAndRunsTheSimulatedInstrument) {
  ASSERT_TRUE(WaitForRunning()) << Text(IDC_STATUS);
  EXPECT_EQ(window->GetWindowText(), "Nexora SIM");
  EXPECT_EQ(qzGetInstrumentState(1), qzINSTRUMENT_RUNNING);
  EXPECT_EQ(qzGetInstrumentState(2), qzINSTRUMENT_ABSENT);
  EXPECT_TRUE(qzIsSimulator(0));

  // Counters, rate and chart follow the pump.
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_RECEIVED) != "0" && ChartHasDot(); }));
  // The counter is shown in hexadecimal: "1F" means 31. Read as decimal, a text beginning with a
  // letter would throw.
  EXPECT_EQ(std::stoul(Text(IDC_RECEIVED), nullptr, 16) > 0, true);
  EXPECT_EQ(Text(IDC_HALF_SCALE), "32");
  EXPECT_NE(Text(IDC_DATA_RATE), "0.000");

  const qzCHANCOUNTS& counts = qzGetStatusBuffer(0)->counts;
  // The totals are sums of the others: 512 + 16 = 528 analog inputs, 4 + 2 = 6 outputs, and 528 +
  // 6 + 2 + 1 + 4 = 541 in all.
  const uint32_t expected[] = {512, 16, 528, 4, 2, 6, 2, 1, 4, 541};
  const uint32_t actual[] = {counts.frontEnd, counts.analogIn, counts.allAnalogIn, counts.analogOut, counts.audioOut,
                             counts.allOut, counts.digitalIn, counts.serial, counts.digitalOut, counts.total};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(actual)));

  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  EXPECT_EQ(cfg->mainWindow, window->m_hWnd);
  EXPECT_FLOAT_EQ(cfg->rmsMultiplier, -6.25f);
  EXPECT_EQ(cfg->colorTable.colors[58], ParseColor("0xFF3399"));
  EXPECT_EQ(cfg->colorTable.colors[76], RGB(0xFF, 0xFF, 0));

  // For the simulator these commands are missing from the menus, not just disabled.
  EXPECT_FALSE(window->Menu().HasCommand(kMenuFile, ID_OPEN_NEV_FILE));
  EXPECT_FALSE(window->Menu().HasCommand(kMenuSettings, ID_MINDARA_OPTIONS));
  EXPECT_EQ(window->Menu().Items(kMenuSettings).front(), ID_OPTIONS);
  EXPECT_FALSE(window->GetDlgItem(IDC_PLAYBACK)->IsWindowVisible());
  EXPECT_TRUE(window->GetDlgItem(IDC_ADD_COMMENT)->IsWindowVisible());

  // Message 1124 within the process, as another program would post it.
  float multiplier = -3.5f;
  uint32_t bits = 0;
  // The message carries the float's bit pattern, not its value, so the bytes are copied: -3.5
  // travels as 0xC0600000. A numeric conversion would lose the fraction and the sign.
  std::memcpy(&bits, &multiplier, 4);
  window->SendMessage(WM_SET_RMS_MULTIPLIER, bits, 0);
  EXPECT_FLOAT_EQ(qzGetRmsMultiplier(0), -3.5f);

  // The close message of the notice's "Exit Nexora": no recording, so no question.
  MessageBoxRecorder boxes;
  window->SendMessage(WM_CLOSE_PROGRAM, 0, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(window->IsShutDown());
  EXPECT_FALSE(window->IsWindowVisible());
  // The shared objects must be gone at shutdown already, while the window object still exists.
  EXPECT_TRUE(env.SharedObjects().empty());
  // The default of -1 would come back if nothing had been stored, so this shows that the close
  // saved the window's state.
  EXPECT_EQ(app.GetProfileInt("Window", "Show", -1), UINT(SW_SHOWNORMAL));
}

// Unit models the pump stores reach the sorting-change log by the window's rule.
TEST_F(MainWindowTest, UnitModelsReachTheSortingChangeLogByTheRule) {
  ASSERT_TRUE(WaitForRunning());
  SortChangeLog* log = window->SortLog();
  ASSERT_NE(log, nullptr);
  // Sends a unit model through the local packet path, so it reaches the log by way of the pump and
  // not by a direct call.
  const auto sendModel = [](uint32_t chan) {
    qzPKT_SS_MODEL model{};
    model.header.chid = qzCHID_CONFIG;
    model.header.type = qzTYPE_SS_MODEL_REPORT;
    // The length counts 32-bit words after the header, hence the subtraction and the division by
    // 4.
    model.header.dlen = (sizeof model - qzPKT_HEADER_SIZE) / 4;
    model.chan = chan;
    model.unit = 1;
    ASSERT_EQ(qzSendLocalPacket(&model.header, 0), qzRESULT_OK);
  };
  const auto logText = [] {
    std::ifstream file(SortChangeLog::DefaultPath());
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  sendModel(2);  // rule 0 from the settings: only the rule is logged
  ASSERT_TRUE(PumpUntil([&] {
    // Flushed on each try, because the file is read back separately and would not show lines still
    // held in memory.
    log->Flush();
    return logText().find("Sorting Changes logging turned off") != std::string::npos;
  }));
  const std::string text = logText();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the file begins with this title.
  EXPECT_EQ(text.rfind("-- Sorting Rules Changes Log File --", 0), 0u) << text;
  EXPECT_EQ(text.find("Channel"), std::string::npos) << text;

  log->SetRule(2);
  // Channels are counted from 0 in the packet and from 1 in the log, so 6 is logged as channel 7.
  sendModel(6);
  ASSERT_TRUE(PumpUntil([&] {
    log->Flush();
    return logText().find("Channel   7  Unit 1 now") != std::string::npos;
  }));
  EXPECT_NE(logText().find("Sorting Changes now logged  ALWAYS"), std::string::npos);
}

TEST_F(MainWindowTest, ClosingDuringARecordingAsksFirst) {
  ASSERT_TRUE(WaitForRunning());
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(0);
  // These two fields make the configuration look like a recording in progress; no file is actually
  // written.
  cfg->fileinfo.header.chid = 0x8000;
  cfg->fileinfo.options = 2;
  // The answers are used in order: No keeps the program open at the first close, Yes lets the
  // second one through.
  MessageBoxRecorder boxes({IDNO, IDYES});
  window->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HARDWARE_STANDBY_CLOSE, 0), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Files are currently being recorded.  Do you want to stop recording and close the app?");
  EXPECT_FALSE(window->IsShutDown());
  window->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HARDWARE_STANDBY_CLOSE, 0), 0);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(window->IsShutDown());
}

TEST_F(MainWindowTest, AlertsOpenOneNoticeAndUpdateIt) {
  ASSERT_TRUE(WaitForRunning());
  // The steps build on each other, since a notice stays open until a row has `closeFirst` set.
  // While one is open, a further message keeps its kind and can only change the count: the third
  // row stays "not acknowledged" but takes the 9.
  struct Step {
    UINT message;
    WPARAM instrument;
    LPARAM lost;
    bool closeFirst;  // close the open notice before the message
    uint32_t kind;    // of the notice afterwards
    uint32_t count;
    bool resetOffered;
    const char* textStart;
  } steps[] = {
      {kMsgNoInstrumentRunning, 4, 0, false, kDataNotAcknowledged, 0, true, ""},
      {kMsgNetworkSilent, 1, 0, false, kDataNotAcknowledged, 0, true, ""},     // open: nothing
      {kMsgDataLoss, 1, 9, false, kDataNotAcknowledged, 9, true, ""},          // open: takes the count
      {kMsgDataLoss, 1, 0x7FFFFFFF, true, kDataNotReceived, 0x7FFFFFFF, false,
       "Network packets have been lost between NSP 1 and this PC."},
      {kMsgDataLoss, 1, 12, false, kDataNotReceived, 12, false, "Network packets have been lost between NSP 1"},
      {kMsgCriticalLog, 1, 0, true, kInternalLogError, 0, false, "A Critical log packet has been received from NSP 1."},
      {kMsgNetworkSilent, 1, 0, true, kLinkBroken, 0, true, "It appears that the instrument 1 network has failed."},
  };
  for (const Step& step : steps) {
    if (step.closeFirst) CDlgDataLost::DeleteAll();
    window->SendMessage(step.message, step.instrument, step.lost);
    CDlgDataLost* notice = CDlgDataLost::Current();
    ASSERT_NE(notice, nullptr) << step.message;
    EXPECT_EQ(notice->m_nKind, step.kind) << step.message;
    EXPECT_EQ(notice->m_nLost, step.count) << step.message;
    EXPECT_EQ(notice->m_bResetOffered, step.resetOffered) << step.message;
    // The text must begin with `textStart`. An empty one matches everything, so the first three
    // rows leave the text unchecked.
    EXPECT_EQ(notice->m_strText.rfind(step.textStart, 0), 0u) << notice->m_strText;
  }
  const std::string log = [&] {
    std::ifstream file(LogFileNameFor(0));
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  // The 12 arrived while a notice was already open, so updates are logged as well as new notices.
  EXPECT_NE(log.find("DlgDataLost: Not all data sent from NSP or Hub 1 was received. 12 packet discrepancy."),
            std::string::npos);
}

TEST_F(MainWindowTest, AVersionMismatchStopsAndClosesTheProgram) {
  ASSERT_TRUE(WaitForRunning());
  MessageBoxRecorder boxes;
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(0);
  // The major number is in the upper 16 bits and the minor in the lower, so 0x30001 is shown as
  // "v3.01". In the next field the major is in the low byte: 0x0807 is shown as "v7.8".
  cfg->procinfo[0].version = 0x30001;
  cfg->procinfo[0].idcode = 0x0807;
  window->SendMessage(kMsgProcessorReport, 1, 0);
  // Both mismatches are reported, one box each, before the program closes.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, CNexoraDlg::VersionMismatchText(0x40001, 0x30001));
  EXPECT_EQ(boxes.boxes[0].text.rfind("    Nexora = v4.1               NSP = v3.01\n\nError: Library versions", 0), 0u);
  EXPECT_EQ(boxes.boxes[1].text.rfind("    Nexora = v7.7               NSP = v7.8\n\n", 0), 0u);
  for (const auto& box : boxes.boxes) EXPECT_EQ(box.type & kMessageBoxIconMask, MB_ICONSTOP);
  // Closed without a question, the instance released.
  EXPECT_TRUE(window->IsShutDown());
  EXPECT_TRUE(env.SharedObjects().empty());
}

TEST_F(MainWindowTest, AnOlderSystemReportAlertsOnceAndCloses) {
  ASSERT_TRUE(WaitForRunning());
  MessageBoxRecorder boxes;
  window->SendMessage(kMsgOldSystemReport, 0, 0);
  // The report may arrive again after the program has closed; it must not raise a second box.
  window->SendMessage(kMsgOldSystemReport, 0, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("    Nexora = v4.1               NSP = pre-4.1\n\n", 0), 0u);
  EXPECT_TRUE(window->IsShutDown());
}

TEST_F(MainWindowTest, ResetReplaysTheStartupWithoutRewindingTheReceiveRing) {
  ASSERT_TRUE(WaitForRunning());
  const uint32_t before = PacketsWritten();
  // Clicks the actual button, so the link from the control to its command is tested too.
  static_cast<QAbstractButton*>(window->GetDlgItem(IDC_RESET)->GetWidget())->click();
  // The status must first leave "Running". Without this wait, WaitForRunning() could succeed on
  // the state from before the reset.
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_STATUS) != "Running"; }));
  // The written count may grow during a reset but must not go back, because readers follow the
  // ring by that count.
  EXPECT_GE(PacketsWritten(), before);
  ASSERT_TRUE(WaitForRunning());
  EXPECT_EQ(qzGetStatusBuffer(0)->counts.total, 541u);
}

TEST_F(MainWindowTest, ARecordingWithoutKeepAliveIsStoppedOnEveryRunningInstrument) {
  ASSERT_TRUE(WaitForRunning());
  // Stopped delivery leaves the global ring to this test.
  window->GetPump()->Window().stop.store(true);
  const uint32_t tick = window->GetPump()->TickCount();
  // Waits for two further ticks: one may have been under way when the stop was set, and the second
  // shows that it has finished.
  ASSERT_TRUE(PumpUntil([&] { return window->GetPump()->TickCount() > tick + 1; }));
  // Empties the ring, so that the packets counted below come from the watch alone.
  while (qzTakeGlobalPacket(0)) {
  }
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(0);
  for (bool recording : {false, true}) {
    cfg->fileinfo.header.chid = 0x8000;
    // Option 2 stands for a recording and 3 does not, so the same expiry must act in the second
    // round only.
    cfg->fileinfo.options = recording ? 2 : 3;
    window->SendMessage(WM_TIMER, kTimerRecordingWatch, 0);  // the watch expired
    EXPECT_EQ(Text(IDC_STATUS) == "Running - Timed Out", recording);
    std::vector<qzPKT_FILECFG> sent;
    // Takes everything from the ring but keeps the file commands, as other packets may be there
    // too. Each is copied, because the returned pointer refers to the ring.
    while (const qzPKT_HEADER* packet = qzTakeGlobalPacket(0))
      if (packet->type == qzTYPE_FILECFG_SET) sent.push_back(*reinterpret_cast<const qzPKT_FILECFG*>(packet));
    ASSERT_EQ(sent.size(), recording ? 1u : 0u);
    if (recording) {
      EXPECT_EQ(sent[0].header.chid, 0x8000);
      EXPECT_EQ(sent[0].header.dlen, 196);
      // Instruments are numbered from 0 in the header, so 0 is the one the window calls 1. It is
      // the only one running, hence a single packet.
      EXPECT_EQ(sent[0].header.instrument, 0);
      EXPECT_EQ(sent[0].options, 8u);
      EXPECT_EQ(sent[0].recording, 0u);
    }
  }
}

// The texts of the comment dialogs that are open.
std::vector<std::string> OpenComments() {
  std::vector<std::string> texts;
  // Goes through all top-level widgets because a comment is a window of its own. Widgets with no
  // dialog object behind them are passed over.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == "Comment")
      if (CWnd* dialog = CWnd::FromWidget(widget)) {
        CString text;
        dialog->GetDlgItemText(CDlgComment::kCommentEditId, text);
        texts.push_back(text);
      }
  return texts;
}

TEST_F(MainWindowTest, KeysOpenCommentsAndEscapeAndEnterDoNothing) {
  ASSERT_TRUE(WaitForRunning());
  // The keys go to a button inside the window, as they would with the focus on a control, so the
  // window has to catch them before the button does.
  QWidget* target = window->GetDlgItem(IDC_RESET)->GetWidget();
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  // Handles whatever the keys may have queued, so a delayed close or comment would show up in the
  // checks below.
  QApplication::processEvents();
  EXPECT_FALSE(window->IsShutDown());
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_TRUE(OpenComments().empty());

  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(target, &letter);
  // The event carries a small "a", but the comment starts with a capital "A". The list also shows
  // that one key opened exactly one comment.
  EXPECT_EQ(OpenComments(), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace nexora
