// SIGTERM and SIGINT close a program as its close box does: the modal box open over the
// main window goes first and its loop returns, then the dialog open beside the main
// window, then the main window itself. A program's own close runs only once its boxes
// have gone and its main window exists; boxes asked for while it ends answer at once with
// the answer that changes nothing.

#include "platform/ui/TerminationSignals.h"
#include "platform/kernel/EndRequest.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

const DialogTemplate kBoxTemplate{600, "Box", 120, 60, {{IDCANCEL, ControlKind::PushButton, "Cancel", 40, 30, 40, 14}}};

class RecordingBox : public CDialog {
 public:
  RecordingBox(std::vector<std::string>& ends, std::string name)
      : CDialog(kBoxTemplate), ends_(ends), name_(std::move(name)) {}
  void OnCancel() override {
    ends_.push_back(name_);
    CDialog::OnCancel();
  }

 private:
  std::vector<std::string>& ends_;
  std::string name_;
};

class RecordingFrame : public CWnd {
 public:
  explicit RecordingFrame(std::vector<std::string>& ends) : ends_(ends) {}

 protected:
  void OnClose() override {
    ends_.push_back("main window");
    CWnd::OnClose();
  }

 private:
  std::vector<std::string>& ends_;
};

// Ends a box the code under test left open, after a while, so that a close that never
// comes fails the test instead of hanging it in the box's loop.
class BoxWatchdog {
 public:
  BoxWatchdog() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    timer_.start(15000);
  }

 private:
  QTimer timer_;
};

// A program with its main window's object, the close of a signal set up by each test; what
// ended, in order, is in ends_.
class TerminationSignal : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { TestApplication(); }
  void TearDown() override {
    CloseOnTerminationSignals({});
    platform::ui::testing::ForgetProgramEnding();
    app_.m_pMainWnd = nullptr;
  }

  bool CreateMainWindow() {
    if (!frame_.CreateEx(0, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0)) return false;
    app_.m_pMainWnd = &frame_;
    return true;
  }

  // Once the event loop runs: a modal box opens, the test's signal arrives while it is
  // open, and `after` runs once the box's loop has returned.
  void SignalWhileAModalBoxIsOpen(std::function<void()> after = {}) {
    const int signal = GetParam();
    QTimer::singleShot(0, [this, signal, after] {
      RecordingBox modal(ends_, "modal box");
      QTimer::singleShot(0, [signal] { raise(signal); });
      modal.DoModal();
      ends_.push_back("modal loop returned");
      if (after) after();
    });
  }

  CWinApp app_{"signals"};
  std::vector<std::string> ends_;
  RecordingFrame frame_{ends_};
};

TEST_P(TerminationSignal, EndsTheBoxesThenClosesTheMainWindow) {
  ASSERT_TRUE(CreateMainWindow());
  frame_.ShowWindow(SW_SHOW);
  RecordingBox beside(ends_, "box beside");
  ASSERT_TRUE(beside.Create(&frame_));
  CloseOnTerminationSignals(CloseMainWindow);

  SignalWhileAModalBoxIsOpen();
  EXPECT_TRUE(PumpUntil([&] { return !frame_.IsWindow(); }));
  EXPECT_EQ(ends_, (std::vector<std::string>{"modal box", "modal loop returned", "box beside", "main window"}));
}

// A program whose close is its own (the main program, the recorder, the impedance test):
// the box goes first, the code that asked goes on with "no", and only then the close runs.
TEST_P(TerminationSignal, AProgramsOwnCloseRunsOnceItsBoxHasGone) {
  ASSERT_TRUE(CreateMainWindow());
  bool closed = false;
  BoxWatchdog watchdog;
  CloseOnTerminationSignals([&] {
    ends_.push_back("program's close");
    closed = true;
  });

  SignalWhileAModalBoxIsOpen([this] {
    // Asked on the way out: answered at once, whatever a responder would say.
    MessageBoxRecorder yes({IDYES, IDYES});
    ends_.push_back(ShowMessageBox(&frame_, "Restore?", nullptr, MB_YESNO) == IDNO ? "answered no" : "answered yes");
  });
  EXPECT_TRUE(PumpUntil([&] { return closed; }));
  EXPECT_EQ(ends_, (std::vector<std::string>{"modal box", "modal loop returned", "answered no", "program's close"}));
}

// A signal while the program still makes its window (a question of the window's making
// is open): the question ends, the window is made, and then it closes.
TEST_P(TerminationSignal, ASignalBeforeTheMainWindowExistsClosesItOnceItIsMade) {
  CloseOnTerminationSignals(CloseMainWindow);

  const int signal = GetParam();
  RecordingBox question(ends_, "question");
  QTimer::singleShot(0, [signal] { raise(signal); });
  question.DoModal();
  ends_.push_back("question returned");
  // The rest of the making runs events of its own before the window is the main window.
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(CreateMainWindow());
  EXPECT_TRUE(PumpUntil([&] { return !frame_.IsWindow(); }));
  EXPECT_EQ(ends_, (std::vector<std::string>{"question", "question returned", "main window"}));
}

// A signal that comes while the window thread is busy outside the event loop (trying to
// attach, say, with a box after each try): the next box answers at once with what changes
// nothing, before the loop has heard the signal, and the request is there for any wait.
TEST_P(TerminationSignal, ABoxAskedBeforeTheEventLoopHearsTheSignalAnswersAtOnce) {
  bool closed = false;
  CloseOnTerminationSignals([&] { closed = true; });
  raise(GetParam());
  MessageBoxRecorder retry({IDRETRY});
  EXPECT_EQ(ShowMessageBox(nullptr, "Unable to attach", "Error", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_TRUE(retry.boxes.empty()) << "nobody was asked";
  EXPECT_TRUE(platform::EndRequested());
  // The loop hears it later and closes the program as usual.
  ASSERT_TRUE(CreateMainWindow());
  EXPECT_TRUE(PumpUntil([&] { return closed; }));
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, TerminationSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// Every kind of box answers what changes nothing once the program ends.
TEST(ProgramEnding, EveryBoxAnswersWhatChangesNothing) {
  TestApplication();
  EXPECT_FALSE(ProgramEnding());
  EndBoxesThen([] {});
  EXPECT_TRUE(ProgramEnding());
  MessageBoxRecorder yes({IDYES, IDOK, IDRETRY, IDYES, IDIGNORE, IDOK});
  const std::pair<UINT, int> cases[] = {
      {MB_YESNO, IDNO},           {MB_OKCANCEL, IDCANCEL},        {MB_RETRYCANCEL, IDCANCEL},
      {MB_YESNOCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}, {MB_OK, IDOK}};
  for (const auto& [type, answer] : cases) {
    EXPECT_EQ(NoChangeMessageBoxAnswer(type), answer) << type;
    EXPECT_EQ(AfxMessageBox("Sure?", type), answer) << type;
  }
  EXPECT_TRUE(yes.boxes.empty()) << "nobody was asked";
  platform::ui::testing::ForgetProgramEnding();
  EXPECT_EQ(AfxMessageBox("Sure?", MB_YESNO), IDYES);
}

// The main program has gone: a thread of the program says so while a box is open; the box
// ends and what the thread asked for runs after the box's loop has returned.
TEST(ProgramEnding, WorkAskedFromAnotherThreadRunsOnceTheBoxesHaveGone) {
  TestApplication();
  CWinApp app("ending");
  std::vector<std::string> ends;
  BoxWatchdog watchdog;
  QTimer::singleShot(0, [&] {
    RecordingBox modal(ends, "modal box");
    std::thread mainProgramGone([&] { EndBoxesThen([&] { ends.push_back("then"); }); });
    modal.DoModal();
    mainProgramGone.join();
    ends.push_back("modal loop returned");
  });
  EXPECT_TRUE(PumpUntil([&] { return ends.size() == 3; }));
  EXPECT_EQ(ends, (std::vector<std::string>{"modal box", "modal loop returned", "then"}));
  platform::ui::testing::ForgetProgramEnding();
}

}  // namespace
