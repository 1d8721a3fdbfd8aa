// The main window in the test process with its real pump and simulated instrument, and
// the recording program beside it: the comments of the window's Add Comment button and of
// its data-loss notice land in the recording's event file in time order among the
// instrument's spikes, also while another program is held up half-way through queueing
// its request, read back from the layout tables alone, 2.3 and 3.0.

#include "File/writers/tests/LayoutReader.h"
#include "NexoraSim/DlgDataLost.h"
#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/engine/PumpMessages.h"
#include "Optiform/CDlgComment.h"
#include "instlib/qzInstance.h"
#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzRecordText.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nexora {
namespace {

using filewriters::testing::EventFileImage;
using filewriters::testing::ReadEventFile;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

constexpr uint64_t kTick = 300;
constexpr uint16_t kCommentId = 0xFFFF;
constexpr size_t kCommentFlag = 1;  // in the bytes after the packet's id
constexpr size_t kCommentText = 6;

uint64_t InstrumentTime() {
  uint64_t time = 0;
  qzGetRecBufferTime(&time, 0);
  return time;
}

// A file-configuration request in its short form: the recording program follows it, the
// main program (which would start a recording program of its own) does not.
void SendShortFileConfig(uint32_t options) {
  qzPKT_FILECFG request{};
  request.header.chid = qzCHID_CONFIG;
  request.header.type = qzTYPE_FILECFG_SET;
  request.header.dlen =
      uint16_t((offsetof(qzPKT_FILECFG, recording) + sizeof request.recording - qzPKT_HEADER_SIZE) / 4);
  request.options = options;
  ASSERT_EQ(qzSendPacket(&request.header, 0), 0);
}

class RecordingComments : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    platform::RegistryTree(env.machineConfigFolder(), false)
        .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "research");
    app.InitApp("Nexora");
    app.StoreLogFileName();
    window = std::make_unique<CNexoraDlg>();
    ASSERT_TRUE(window->Create(nullptr));
    ASSERT_TRUE(
        PumpUntil([&] { return std::string(window->GetDlgItem(IDC_STATUS)->GetWindowText()) == "Running"; }, 60000));
  }
  void TearDown() override {
    // A test that failed half-way leaves the recording program running: it is ended (the
    // window's events run meanwhile, so it can say goodbye to the main program).
    if (recorder && recorder->IsRunning()) {
      kill(recorder->Pid(), SIGTERM);
      if (!PumpUntil([&] { return !recorder->IsRunning(); }, 30000)) kill(recorder->Pid(), SIGKILL);
      recorder->Wait();
    }
    CDlgDataLost::DeleteAll();
    // The dialogs' library attached its own build of the instrument library.
    Optiform::Detach();
    window.reset();
  }

  // The open comment dialog (the one Add Comment opened).
  static CWnd* CommentDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->windowTitle() == "Comment") return CWnd::FromWidget(widget);
    return nullptr;
  }

  void AddComment(const std::string& text) {
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_COMMENT, BN_CLICKED), 0);
    CWnd* dialog = CommentDialog();
    ASSERT_NE(dialog, nullptr);
    auto* editor = qobject_cast<QPlainTextEdit*>(dialog->GetDlgItem(CDlgComment::kCommentEditId)->GetWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromStdString(text));
    QTest::keyClick(editor, Qt::Key_Return);  // Enter presses OK
    ASSERT_TRUE(PumpUntil([] { return CommentDialog() == nullptr; }));
    sent.push_back(text);
  }

  // The data-loss notice opens, or takes the new count, and comments the recording.
  void ReportDataLoss(uint32_t lost) {
    window->SendMessage(kMsgDataLoss, 1, lost);
    sent.push_back("Data Loss, " + std::to_string(lost) + " packet discrepancy.");
  }

  // Another program read the instrument's time and reserved its slot in the global ring,
  // then stopped for a few ticks: the comment added meanwhile waits behind it.
  void AddCommentBehindStalledProgram(const std::string& text) {
    const std::string stalledText = text + " stalled";
    instlib::testing::StalledComment stalled(stalledText);
    ASSERT_TRUE(stalled.Reserved());
    sent.push_back(stalledText);
    AddComment(text);
    // A few ticks; well within the time after which the pump drops a slot left unpublished.
    PumpUntil([&] { return InstrumentTime() >= stalled.ReadAt() + 5 * kTick; }, 500);
    EXPECT_TRUE(stalled.Publish());
  }

  void RecordWithComments(uint32_t fileType) {
    SCOPED_TRACE(fileType == 3 ? "3.0" : "2.3");
    sent.clear();
    platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\File\\Options", "FileType", fileType);
    const std::string base = env.folder() + "/recordings/type" + std::to_string(fileType);
    recorder = platform::SpawnProgram(VELTRANE_BIN_DIR "/File", {"File", "--start", "--filename", base});
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(PumpUntil([] { return qzIsRecording(0); }, 60000)) << "File did not start recording";

    for (uint32_t k = 1; k <= 4; ++k) {
      const uint64_t now = InstrumentTime();
      ASSERT_TRUE(PumpUntil([&] { return InstrumentTime() >= now + k * 37; }, 60000));
      AddComment("added " + std::to_string(k));
      ReportDataLoss(k);
      AddCommentBehindStalledProgram("added behind " + std::to_string(k));
      if (HasFatalFailure()) return;
    }
    CDlgDataLost::DeleteAll();
    const uint64_t settled = InstrumentTime() + 10 * kTick;
    ASSERT_TRUE(PumpUntil([&] { return InstrumentTime() >= settled; }, 60000));
    SendShortFileConfig(qzFILECFG_COMMAND);  // the recording flag 0: stop
    ASSERT_TRUE(PumpUntil([] { return !qzIsRecording(0); }, 60000));
    SendShortFileConfig(qzFILECFG_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !recorder->IsRunning(); }, 60000));
    CheckEventFile(base + "001.nev", fileType == 3);
  }

  void CheckEventFile(const std::string& path, bool v30) {
    const EventFileImage image = ReadEventFile(path);
    ASSERT_EQ(image.problem, "");
    EXPECT_EQ(image.v30, v30);
    std::vector<std::string> comments;
    size_t spikes = 0;
    for (size_t k = 0; k < image.packets.size(); ++k) {
      const auto& p = image.packets[k];
      if (k > 0) {
        EXPECT_LE(image.packets[k - 1].time, p.time) << "packet " << k << " of id " << p.id;
      }
      if (p.id >= 1 && p.id < 0xFFF0) ++spikes;
      if (p.id != kCommentId || p.body[kCommentFlag] != 0) continue;
      const char* text = reinterpret_cast<const char*>(p.body.data() + kCommentText);
      comments.emplace_back(text, strnlen(text, p.body.size() - kCommentText));
    }
    EXPECT_GT(spikes, 100u) << "the instrument's spikes are around the comments";
    std::sort(comments.begin(), comments.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(comments, sent);
  }

  platform::testing::TestEnvironment env;
  CNexoraApp app;
  std::unique_ptr<CNexoraDlg> window;
  std::unique_ptr<platform::ChildProcess> recorder;
  std::vector<std::string> sent;
};

TEST_F(RecordingComments, CommentsOfTheMainWindowLandInTheRecordingInTimeOrder) {
  for (const uint32_t fileType : {2u, 3u}) {
    RecordWithComments(fileType);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace nexora
