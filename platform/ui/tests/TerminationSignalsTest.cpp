// SIGTERM and SIGINT close a program as its close box does: the modal box open over the
// main window goes first and its loop returns, then the dialog open beside the main
// window, then the main window itself.

#include "platform/ui/TerminationSignals.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <string>
#include <vector>

namespace {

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

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, EndsTheBoxesThenClosesTheMainWindow) {
  TestApplication();
  CWinApp app("signals");
  std::vector<std::string> ends;
  RecordingFrame frame(ends);
  ASSERT_TRUE(frame.CreateEx(0, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  frame.ShowWindow(SW_SHOW);
  app.m_pMainWnd = &frame;
  RecordingBox beside(ends, "box beside");
  ASSERT_TRUE(beside.Create(&frame));
  CloseOnTerminationSignals(CloseMainWindow);

  const int signal = GetParam();
  QTimer::singleShot(0, [&] {
    RecordingBox modal(ends, "modal box");
    QTimer::singleShot(0, [signal] { raise(signal); });
    modal.DoModal();
    ends.push_back("modal loop returned");
  });
  EXPECT_TRUE(PumpUntil([&] { return !frame.IsWindow(); }));
  EXPECT_EQ(ends, (std::vector<std::string>{"modal box", "modal loop returned", "box beside", "main window"}));

  CloseOnTerminationSignals({});
  app.m_pMainWnd = nullptr;
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, TerminationSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
