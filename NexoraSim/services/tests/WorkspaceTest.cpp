/*
 * Takes a workspace through its whole round: window slots set in the status buffer are saved
 * through the profile into the registry, read back and launched again as programs. The restorer
 * gets its launcher and its timer as callbacks, so the test holds the timer itself and decides
 * when the next window starts. A second test checks which restore rules lead to a question.
 */
#include "NexoraSim/services/Workspace.h"
#include "NexoraSim/services/tests/ProgramFolder.h"
#include "NexoraSim/services/tests/ScriptedQuestions.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace nexora {
namespace {

// Member order matters: programs is built from the environment of instance, so instance has to be
// declared before it and is destroyed after it.
class WorkspaceWorld : public ::testing::Test {
 protected:
  void SetUp() override { status = reinterpret_cast<qzSTATUSBUFF*>(instance.views().status); }

  instlib::testing::TestInstance instance;
  testing::ProgramFolder programs{instance.environment()};
  COvoProfile profile{"Nexora", 2};
  qzSTATUSBUFF* status = nullptr;
};

TEST_F(WorkspaceWorld, SavedWindowsAreReopenedWithTheirChannelsOneByOne) {
  // The first argument is the slot, seen again as Workspace03 and --workspace=3; the last is the
  // bottom edge, read back as 220.
  qzSetWorkspaceWindow(status, 3, 3, 5, 10, 20, 110, 220);  // Single on channel 5
  qzSetWorkspaceWindow(status, 7, 2, 0, 1, 2, 3, 4);        // Raster
  SaveWorkspace(status, profile);

  // Shared by all instances: no per-instance suffix.
  const auto tree = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(tree.QueryDword("Software\\Veltrane\\GlobalSettings\\Workspace\\Workspace03", "Valid"), 1u);
  EXPECT_EQ(tree.QueryDword("Software\\Veltrane\\GlobalSettings\\Workspace\\Workspace03", "Bottom"), 220u);
  EXPECT_EQ(tree.QueryDword("Software\\Veltrane\\GlobalSettings\\Workspace\\Workspace10", "Valid"), 0u);

  programs.Install("Single");
  programs.Install("Raster");
  std::vector<std::unique_ptr<platform::ChildProcess>> children;
  // A deque keeps references to its elements valid across push_back, so a timer can queue another
  // while it is itself running from front().
  std::deque<std::function<void()>> timers;
  std::vector<unsigned> delays;
  WorkspaceRestorer restorer(
      [&](const WorkspaceLaunch& w) {
        if (auto child = LaunchProgramFrom(programs.folder(), w.program, w.channel, qzLAUNCH_NORMAL,
                                           profile.GetInstance(), {w.argument}))
          children.push_back(std::move(child));
      },
      [&](unsigned delay, std::function<void()> next) {
        delays.push_back(delay);
        timers.push_back(std::move(next));
      });
  restorer.Start(ReadWorkspace(profile));
  ASSERT_EQ(children.size(), 1u);  // the next one waits for the timer
  children[0]->Wait();
  ASSERT_EQ(timers.size(), 1u);
  // Firing the timer by hand starts the second and last window and asks for no further delay: two
  // launches, one gap.
  timers.front()();
  EXPECT_FALSE(restorer.Busy());
  EXPECT_EQ(delays, std::vector<unsigned>{kWorkspaceLaunchGapMs});
  ASSERT_EQ(children.size(), 2u);
  for (auto& child : children) child->Wait();
  // The stand-ins record themselves in the order they happen to run, not the order started.
  std::vector<std::string> launched = programs.Launched();
  std::sort(launched.begin(), launched.end());
  EXPECT_EQ(launched,
            (std::vector<std::string>{"Raster 0 --instance 2 --workspace=7", "Single 5 --instance 2 --workspace=3"}));
}

TEST_F(WorkspaceWorld, TheRuleDecidesWhetherToAsk) {
  // With No as the scripted answer, the yes for rule 0 cannot have come from a question.
  testing::ScriptedQuestions questions(false);
  EXPECT_TRUE(WorkspaceRestoreWanted(0, questions));
  EXPECT_FALSE(WorkspaceRestoreWanted(2, questions));
  EXPECT_TRUE(questions.asked.empty());
  EXPECT_FALSE(WorkspaceRestoreWanted(1, questions));
  questions.answer = true;
  EXPECT_TRUE(WorkspaceRestoreWanted(1, questions));
  ASSERT_EQ(questions.asked.size(), 2u);
  for (const auto& question : questions.asked) {
    EXPECT_EQ(question.text,
              "Would you like to reload your previous workspace?\nNote: To change your settings go to "
              "Tools\\Options.");
    EXPECT_FALSE(question.caption);
  }
}

}  // namespace
}  // namespace nexora
