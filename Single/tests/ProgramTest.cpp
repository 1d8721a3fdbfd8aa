// Single beside the real main program. Nexora's window in this process, headless on its
// simulated instrument: its launch path starts the real Single on channel 1, and a Single
// window in this process, attached to the same instance, shows the instrument's live
// spikes of channel 1. Nexora in its own process: one window per instance when asked,
// and the program ends by itself when the main program goes.

#include "NexoraSim/testing/MainWindowHere.h"
#include "Single/DlgSingle.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using platform::ui::testing::PumpUntil;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kSingleKind = 3;

class SingleBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(main.Start()); }
  void TearDown() override {
    if (single && single->GetWidget()) single->DestroyWindow();
    single.reset();
  }

  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  std::unique_ptr<CDlgSingle> single;
};

TEST_F(SingleBesideNexora, TheLaunchStartsSingleOnItsChannelAndAWindowOnTheInstanceShowsLiveSpikes) {
  auto program = main.window->Launch(kSingleKind, 1, qzLAUNCH_NORMAL);
  ASSERT_TRUE(program);
  ASSERT_TRUE(PumpUntil([] { return WorkspaceEntriesOf(kSingleKind).size() == 1; }, 60000))
      << "the launched program registers its window";
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  ASSERT_TRUE(status);
  const uint32_t entry = WorkspaceEntriesOf(kSingleKind).front();
  EXPECT_EQ(status->workspace[entry - 1].chan, 1u);
  EXPECT_TRUE(platform::FindTopLevelWindow("Single Neural Channel Configuration"));

  // The same window in this process, attached to the main program's instance.
  COvoApp singleApp;
  singleApp.SetArguments({"Single", "1"});
  single = std::make_unique<CDlgSingle>(true, 1, 0);
  ASSERT_TRUE(single->Create());
  single->ShowWindow(SW_SHOW);
  PumpUntil([] { return false; }, 150);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return single->AllUnitsWindow().m_nDrawnCount > 0; }, 30000))
      << "live spikes of channel 1";
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("first_spike_seconds", std::to_string(seconds));
  EXPECT_FALSE(single->FeatureSpace().UnitPoints().empty() && single->FeatureSpace().NoisePoints().empty());
  ASSERT_TRUE(PumpUntil([&] { return single->Pump().NoiseLevel() > 0; }, 30000)) << "previews requested and read";

  EXPECT_EQ(WorkspaceEntriesOf(kSingleKind).size(), 2u);
  // Closed as the desktop closes it: its entry is freed, this window's stays.
  ASSERT_TRUE(program->Terminate());
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_EQ(WorkspaceEntriesOf(kSingleKind), std::vector<uint32_t>{single->WorkspaceEntryNumber()});
}

// The main program in its own process, as the desktop runs it.
TEST(SingleProgram, OneWindowPerInstanceWhenAskedAndTheProgramEndsWithTheMainProgram) {
  platform::testing::TestEnvironment env;
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Single\\Window", "MultiWnd", 0);
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  auto first = utilities::testing::StartProgram("Single", {"2"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return WorkspaceEntriesOf(kSingleKind).size() == 1; }));
  auto second = utilities::testing::StartProgram("Single", {"3"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0) << "a second window of the instance ends at once";
  EXPECT_TRUE(first->IsRunning());
  EXPECT_EQ(WorkspaceEntriesOf(kSingleKind).size(), 1u);

  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(first->Wait(), 0) << "the main program's end closes the window";
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Single\\Settings", "Channel"), 2u);
}

}  // namespace
