#include "desktop/randomuser/Choices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace randomuser {
namespace {

std::vector<std::string> Steps(uint64_t seed, const std::string& program, uint64_t from, uint64_t count) {
  std::vector<std::string> steps;
  for (uint64_t step = from; step < from + count; ++step) steps.push_back(Describe(ChooseAction(seed, program, step)));
  return steps;
}

// A run replays from its seed: the same steps again, in any order they are asked for (a step
// never depends on the ones before it), and another seed or program draws other steps.
TEST(RandomUserChoices, TheSeedAloneGivesEachStep) {
  const std::vector<std::string> run = Steps(17, "Raster", 0, 400);
  EXPECT_EQ(Steps(17, "Raster", 0, 400), run);
  EXPECT_EQ(Steps(17, "Raster", 250, 150), std::vector<std::string>(run.begin() + 250, run.end()));
  EXPECT_NE(Steps(18, "Raster", 0, 400), run);
  EXPECT_NE(Steps(17, "Single", 0, 400), run);
}

// Every kind of step comes in a run of a few minutes, a signal to end among them now and then
// but not at every other step.
TEST(RandomUserChoices, EveryKindOfStepComes) {
  std::set<ActionKind> seen;
  int terminations = 0;
  for (uint64_t step = 0; step < 2000; ++step) {
    const Action action = ChooseAction(5, "File", step);
    seen.insert(action.kind);
    terminations += action.kind == ActionKind::Terminate;
    EXPECT_GE(action.x, 0.0);
    EXPECT_LT(action.x, 1.0);
    EXPECT_GT(action.pauseMs, 0);
    if (action.kind == ActionKind::Key || action.kind == ActionKind::Accelerator || action.kind == ActionKind::Text)
      EXPECT_FALSE(action.keys.empty()) << Describe(action);
    if (action.kind == ActionKind::Wheel) EXPECT_TRUE(action.button >= 4 && action.button <= 7) << Describe(action);
  }
  EXPECT_EQ(seen.size(), size_t(ActionKind::Terminate) + 1);
  EXPECT_GE(terminations, 2);
  EXPECT_LE(terminations, 40);
}

}  // namespace
}  // namespace randomuser
