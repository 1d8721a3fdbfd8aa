// The main program's small dialogs on the offscreen platform: what their buttons tell the
// main window, the notice's log line and recording comment, the summary's layout.

#include "NexoraSim/DlgDataLost.h"
#include "NexoraSim/DlgSSCancelOptions.h"
#include "NexoraSim/DlgSystemSummary.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "NexoraSim/engine/InstrumentStates.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace nexora {
namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// Stands in for the main window: keeps what is posted to it.
class ParentWindow : public CWnd {
 public:
  ParentWindow() { CreateEx(0, "Parent", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Ordinary window messages lie below WM_USER and are left out, so the list can be compared
    // exactly with what a dialog posted, in order of arrival.
    if (message >= WM_USER) received.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> received;
};

// Goes through the Qt button, so the dialog reacts as to a user's click. The cast is unchecked: id
// has to name an existing button.
void Click(CWnd& dialog, int id) { static_cast<QAbstractButton*>(dialog.GetDlgItem(id)->GetWidget())->click(); }

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// in the caller.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_EQ(qzOpen(1, 0), 0);
    app.InitApp("Nexora");
    logFile = env.rootFolder() + "/logs.old/LogFile.log";
    app.WriteGlobalProfileString("", "Log File Name", logFile.c_str());
  }
  // Deletes notices that a failed assertion left behind while the library is still open; closing
  // comes second.
  void TearDown() override {
    CDlgDataLost::DeleteAll();
    qzClose(1, 0);
  }
  // The instance has to be open already, since its configuration buffer is written directly. Here
  // options 2 stands for a recording in progress and 3 for none.
  void SetRecording(bool recording, unsigned instance = 0) {
    qzCFGBUFF* cfg = qzGetWritableCfgBuffer(instance);
    cfg->fileinfo.header.chid = 0x8000;
    cfg->fileinfo.options = recording ? 2 : 3;
    SetInstrumentState(instance, 1, qzINSTRUMENT_RUNNING);  // comments go to the running instruments
  }
  // Comments queued for the instruments since the last call.
  std::vector<std::string> TakeComments(unsigned instance = 0) {
    std::vector<std::string> texts;
    // Drains the whole queue: packets of other types are taken off and dropped, so a later call
    // starts from an empty queue.
    while (const qzPKT_HEADER* packet = qzTakeGlobalPacket(instance))
      if (packet->type == 0xB1) {
        const auto* comment = reinterpret_cast<const qzPKT_COMMENT*>(packet);
        // Bounded by the field's size, because a comment that fills the field need not end in a
        // null.
        texts.emplace_back(comment->comment, strnlen(comment->comment, sizeof comment->comment));
      }
    return texts;
  }

  // Declared first so that it is destroyed last, after the app that works inside it.
  platform::testing::TestEnvironment env;
  COvoApp app;
  std::string logFile;
};

TEST_F(DialogsTest, DataLostButtonsTellTheMainWindow) {
  struct Case {
    bool resetOffered;
    bool recording;
    int button;
    std::vector<UINT> posted;
  } cases[] = {
      {true, true, IDOK, {kMsgResetInstruments}},  // OK on a network failure during a recording resets
      {true, false, IDOK, {}},
      {false, true, IDOK, {}},
      {true, false, IDCANCEL, {kMsgResetInstruments}},  // "Reset NSP"
      {true, false, IDC_EXIT_NEXORA, {WM_CLOSE_PROGRAM}},
  };
  for (const Case& c : cases) {
    SetRecording(c.recording);
    ParentWindow parent;
    // Nothing in this loop deletes the notice; the wait below still asks it for its widget after
    // the click.
    auto* notice = new CDlgDataLost();
    notice->m_bResetOffered = c.resetOffered;
    notice->m_nKind = kLinkBroken;
    notice->m_strText = "text";
    ASSERT_TRUE(notice->Create(&parent));
    EXPECT_EQ(notice->GetDlgItem(IDCANCEL)->IsWindowVisible(), c.resetOffered);
    Click(*notice, c.button);
    EXPECT_EQ(CDlgDataLost::Current(), nullptr);
    // Posted messages arrive only while the pump runs. Where nothing is to be posted the lists
    // match at once, so the wait for the widget to go is what gives a stray message time to show
    // up.
    ASSERT_TRUE(PumpUntil([&] { return parent.received == c.posted && !notice->GetWidget(); }, 5000))
        << "button " << c.button;
    // Discards comments this case may have queued, so they do not pile up for the next one.
    TakeComments();
  }
}

TEST_F(DialogsTest, DataLostWritesItsLogLineAndMarksOnlyARunningRecording) {
  for (bool recording : {false, true}) {
    SetRecording(recording);
    auto* notice = new CDlgDataLost();
    notice->m_nKind = kDataNotReceived;
    notice->m_nInstrument = 1;
    // The two counts take different wordings: 5 is logged as a "5 packet discrepancy", 0x7FFFFFFF
    // as a "missing SysProtocol packet".
    notice->m_nLost = recording ? 5 : 0x7FFFFFFF;
    ASSERT_TRUE(notice->Create(nullptr));
    EXPECT_EQ(CDlgDataLost::Current(), notice);
    const std::vector<std::string> expected =
        recording ? std::vector<std::string>{"Data Loss, 5 packet discrepancy."} : std::vector<std::string>{};
    EXPECT_EQ(TakeComments(), expected);
    delete notice;
  }
  // Read after both rounds, since the log gathers the lines of both: the notice is logged with or
  // without a recording, while the comment needs one.
  const std::string log = ReadFile(logFile);
  EXPECT_NE(log.find("DlgDataLost: Not all data sent from NSP or Hub 1 was received. missing SysProtocol packet.\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("DlgDataLost: Not all data sent from NSP or Hub 1 was received. 5 packet discrepancy.\r\n"),
            std::string::npos);
}

// The notice of a second instance marks that instance's recording, not instance 0's.
TEST_F(DialogsTest, DataLostMarksTheRecordingOfItsOwnInstance) {
  // The fixture opens and closes instance 0 alone, so this test has to close instance 1 itself.
  ASSERT_EQ(qzOpen(1, 1), 0);
  // Opposite recording states make a mix-up visible twice: a missing comment in instance 1 and an
  // unexpected one in instance 0.
  SetRecording(false, 0);
  SetRecording(true, 1);
  auto* notice = new CDlgDataLost();
  notice->m_nKind = kDataNotReceived;
  notice->m_nInstance = 1;
  notice->m_nLost = 5;
  ASSERT_TRUE(notice->Create(nullptr));
  EXPECT_EQ(TakeComments(1), std::vector<std::string>{"Data Loss, 5 packet discrepancy."});
  EXPECT_TRUE(TakeComments(0).empty());
  delete notice;
  qzClose(1, 1);
}

TEST_F(DialogsTest, DataLostWithTheDefaultLogNameWritesNothing) {
  // A null value removes the entry, which leaves the default name: the bare log folder. That names
  // a directory, so there is no file to write a line to.
  app.WriteGlobalProfileString("", "Log File Name", nullptr);
  auto notice = std::make_unique<CDlgDataLost>();
  notice->m_nKind = kInternalLogError;
  ASSERT_TRUE(notice->Create(nullptr));
  EXPECT_EQ(ProgramLogFileName(), LogFolder());
  struct stat info {};
  EXPECT_EQ(stat(LogFolder().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(DialogsTest, SystemSummaryButtonsAndLayout) {
  ParentWindow parent;
  CDlgSystemSummary summary(&parent);
  summary.m_strSummary = "Impedance: passed";
  ASSERT_TRUE(summary.Create(&parent));
  QWidget* window = summary.GetWidget();
  EXPECT_EQ(window->minimumHeight(), CDlgSystemSummary::kMinimumHeight);
  const QWidget* text = summary.GetDlgItem(IDC_SUMMARY_TEXT)->GetWidget();
  const QWidget* close = summary.GetDlgItem(IDOK)->GetWidget();
  window->resize(700, 500);
  // Waits for the layout to follow the resize. The text has equal margins left and right: with x
  // at 10, its width would become 680.
  ASSERT_TRUE(PumpUntil([&] { return text->width() == 700 - 2 * text->x(); }, 5000));
  // Qt's bottom() and right() name the last pixel inside the rectangle, one less than position
  // plus size, hence the 1 in these sums. With x at 10 and width 680, right() is 689 and 700 - 689
  // - 1 gives 10 again.
  EXPECT_EQ(500 - close->geometry().bottom() - 1, text->y());  // as far from the bottom as the text from the top
  EXPECT_EQ(text->geometry().bottom() + 1, close->y() - 4);
  EXPECT_EQ(700 - text->geometry().right() - 1, text->x());
  EXPECT_EQ(summary.GetDlgItem(IDC_LAUNCH_IMPEDANCE)->GetWidget()->y(), close->y());
  Click(summary, IDC_DISABLE_CROSSTALK);
  Click(summary, IDC_LAUNCH_IMPEDANCE);
  // OK comes last because it dismisses the summary; the messages are expected in the order of the
  // clicks.
  Click(summary, IDOK);
  ASSERT_TRUE(PumpUntil([&] { return parent.received.size() == 3; }, 5000));
  EXPECT_EQ(parent.received, (std::vector<UINT>{WM_DISABLE_CROSSTALK, WM_LAUNCH_IMPEDANCE, WM_SUMMARY_DISMISSED}));

}

TEST_F(DialogsTest, CancelOptionsExchangeTheChoice) {
  CDlgSSCancelOptions options;
  EXPECT_EQ(options.m_nChoice, CDlgSSCancelOptions::kNone);
  // Set before Create, whose initial data exchange carries the member into the radio buttons.
  options.m_nChoice = CDlgSSCancelOptions::kRebuildModel;
  ASSERT_TRUE(options.Create(nullptr));
  EXPECT_EQ(options.IsDlgButtonChecked(IDC_REBUILD_MODEL), UINT(BST_CHECKED));
  Click(options, IDC_LOAD_RULES);
  // Copies the clicked button back into m_nChoice, the opposite direction to the exchange made on
  // creation.
  ASSERT_TRUE(options.UpdateData(TRUE));
  EXPECT_EQ(options.m_nChoice, CDlgSSCancelOptions::kLoadRules);
}

}  // namespace
}  // namespace nexora
