// NTrode beside the real main program. Nexora's window in this process, headless on its
// simulated instrument, groups channels 1 to 4 into n-trode 1; its launch path starts the
// real NTrode on that n-trode, and an NTrode window in this process, attached to the same
// instance, shows the instrument's live spikes of the four channels and fills its six
// plots, every point on the origin: the simulated instrument measures no peak or valley. Nexora in its own process: the program ends by itself when the main program goes.

#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "nTrode/DlgNTrode.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::testing::PumpUntil;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kNTrodeKind = 12;

class NTrodeBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(main.Start()); }
  void TearDown() override {
    if (window && window->GetWidget()) window->DestroyWindow();
    window.reset();
  }

  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  std::unique_ptr<CDlgNTrode> window;
};

TEST_F(NTrodeBesideNexora, TheLaunchStartsNTrodeAndAWindowOnTheInstanceShowsTheTetrodeLive) {
  for (uint32_t channel = 1; channel <= 4; ++channel) ASSERT_EQ(qzSetChanNTrodeGroup(channel, 1, 0), 0);
  ASSERT_TRUE(PumpUntil([] { return ntrode::ReadNTrode(1, 0).siteCount == 4; }, 30000))
      << "the instrument reports the grouped channels";

  auto program = main.window->Launch(int(kNTrodeKind), 1, qzLAUNCH_NORMAL);
  ASSERT_TRUE(program);
  ASSERT_TRUE(PumpUntil([] { return WorkspaceEntriesOf(kNTrodeKind).size() == 1; }, 60000))
      << "the launched program registers its window";
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->workspace[WorkspaceEntriesOf(kNTrodeKind).front() - 1].chan, 1u) << "its n-trode";
  EXPECT_TRUE(platform::FindTopLevelWindow("N-Trode\\N-Trode1"));

  COvoApp ntrodeApp;
  ntrodeApp.SetArguments({"NTrode", "1"});
  window = std::make_unique<CDlgNTrode>(1, 0);
  ASSERT_TRUE(window->Create());
  window->ShowWindow(SW_SHOW);
  EXPECT_EQ(window->Members().siteCount, 4);
  const auto drawn = [&] {
    int windows = 0;
    for (int k = 0; k < 4; ++k) windows += window->SpikeWindow(k).m_nDrawnCount > 0 ? 1 : 0;
    return windows;
  };
  ASSERT_TRUE(PumpUntil([&] { return drawn() == 4; }, 30000)) << "live spikes of all four channels";
  // Shown again, the plots are filled from the four caches.
  window->ChannelChanged(1);
  for (int k = 0; k < 6; ++k) EXPECT_FALSE(window->Plot(k).UnitPoints().empty() && window->Plot(k).NoisePoints().empty()) << k;
  // The simulated instrument measures no peak or valley: its spikes carry 0 in both, so
  // every point lies on the plots' origin (README, "What it does not do").
  for (int k = 0; k < 6; ++k)
    for (const display::GLFeaturePoint& point : window->Plot(k).UnitPoints())
      ASSERT_TRUE(point.pos[0] == 0.0f && point.pos[1] == 0.0f && point.pos[2] == 0.0f) << "plot " << k;

  ASSERT_TRUE(program->Terminate());
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_EQ(WorkspaceEntriesOf(kNTrodeKind), std::vector<uint32_t>{window->WorkspaceEntryNumber()});
}

// The main program in its own process, as the desktop runs it.
TEST(NTrodeProgram, TheProgramEndsWithTheMainProgramAndKeepsItsSettings) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  auto program = utilities::testing::StartProgram("NTrode", {"3"});
  ASSERT_TRUE(program);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return WorkspaceEntriesOf(kNTrodeKind).size() == 1; }));
  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(program->Wait(), 0) << "the main program's end closes the window";
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\NTrode\\Settings", "NumberSpikes"),
            100u);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\NTrode\\Settings", "Eye0_5"));
}

}  // namespace
