// Attaching a window program to the main program's instance with the box its
// description asks for: Retry attaches once the main program runs (here a second
// process that creates the instance when the first box is up), Cancel gives up, and the
// dialogs library's OK box is shown once without a retry.

#include "instlib/app/AttachBox.h"
#include "instlib/qzInstance.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

using instlib::testing::ChildProcess;
using platform::ui::testing::MessageBoxRecorder;

constexpr unsigned kInstance = 2;

// A main program in its own process: creates the instance and keeps it until killed.
std::unique_ptr<ChildProcess> StartMainProgram() {
  auto main = std::make_unique<ChildProcess>([] {
    if (qzOpen(1, kInstance) != qzRESULT_OK) return 1;
    ChildProcess::SignalReady();
    for (;;) pause();
  });
  return main->WaitReady() ? std::move(main) : nullptr;
}

TEST(AttachBoxTest, RetryAttachesOnceTheMainProgramRuns) {
  platform::testing::TestEnvironment environment;
  platform::ui::testing::TestApplication();
  std::unique_ptr<ChildProcess> mainProgram;
  std::vector<MessageBoxRequest> boxes;
  const MessageBoxResponder before = SetMessageBoxResponder([&](const MessageBoxRequest& box) {
    boxes.push_back(box);
    if (boxes.size() == 2) mainProgram = StartMainProgram();  // the user starts it, then retries
    return IDRETRY;
  });
  const bool attached = AttachWithBox(kInstance, "Oscilloscope Error", MB_RETRYCANCEL);
  SetMessageBoxResponder(before);

  ASSERT_TRUE(attached);
  ASSERT_NE(mainProgram, nullptr);
  ASSERT_EQ(boxes.size(), 2u) << "one box per failed attempt";
  for (const MessageBoxRequest& box : boxes) {
    EXPECT_EQ(box.text, "Unable to open the Nexora Application!");
    EXPECT_EQ(box.caption, "Oscilloscope Error");
    EXPECT_EQ(box.type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(qzClose(0, kInstance), 0);
}

TEST(AttachBoxTest, CancelAndTheOneOkBoxGiveUpAfterOneBox) {
  platform::testing::TestEnvironment environment;
  platform::ui::testing::TestApplication();
  struct Case {
    UINT buttons;
    int answer;
  };
  for (const Case& c : {Case{MB_RETRYCANCEL, IDCANCEL}, Case{MB_OK, IDOK}}) {
    MessageBoxRecorder recorder({c.answer});
    EXPECT_FALSE(AttachWithBox(kInstance, nullptr, c.buttons)) << c.buttons;
    ASSERT_EQ(recorder.boxes.size(), 1u) << c.buttons;
    EXPECT_EQ(recorder.boxes[0].type, c.buttons | MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(qzGetSlotViews(kInstance), nullptr);
}

}  // namespace
