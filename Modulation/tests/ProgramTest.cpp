// Beside the real main program running headless on its simulated instrument, with units
// sorted by hoops on eight channels: the program file started as the desktop starts it
// (one copy per instance, ending with the main program), and the window, in this test's
// process attached to the main program's instance, measuring the live spikes.

#include "Modulation/MainFrame.h"
#include "Modulation/ModulationResource.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::ui::testing::PumpUntil;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kSortedChannels = 8;

// Every spike of the channel passes unit 1's hoop; unit 1 is defined.
void SortIntoUnitOne(uint32_t channel) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS] = {};
  hoops[0][0] = {1, 0, -32768, 32767};
  qzSetAinpSpikeHoops(channel, hoops, 0);
  qzMANUALUNITMAPPING mapping[qzMAX_UNITS] = {};
  mapping[0].nOverride = 0;
  mapping[0].valid = 1;
  qzSetChanUnitMapping(channel, mapping, 0);
}

bool UnitsDefined() {
  for (uint32_t channel = 1; channel <= kSortedChannels; ++channel)
    if (!qzIsUnitDefined(channel, 1)) return false;
  return true;
}

class ModulationBesideNexora : public ::testing::Test {
 protected:
  void SetUp() override {
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
    for (uint32_t channel = 1; channel <= kSortedChannels; ++channel) SortIntoUnitOne(channel);
    ASSERT_TRUE(WaitFor(UnitsDefined)) << "the simulated instrument reports the units back";
  }
  void TearDown() override {
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }

  platform::testing::TestEnvironment env;
  std::unique_ptr<platform::ChildProcess> nexora;
};

TEST_F(ModulationBesideNexora, OneCopyPerInstanceRunsAndEndsWithTheMainProgram) {
  auto first = utilities::testing::StartProgram("Modulation");
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitFor([] { return WorkspaceEntriesOf(kLauncherModulation).size() == 1; }));
  EXPECT_TRUE(platform::FindTopLevelWindow("Neural Modulation"));
  auto second = utilities::testing::StartProgram("Modulation");
  ASSERT_TRUE(second);
  EXPECT_TRUE(WaitFor([&] { return !second->IsRunning(); })) << "a second copy ends at once";
  EXPECT_TRUE(first->IsRunning());

  utilities::testing::EndMainProgram(*nexora);
  nexora.reset();
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Modulation\\Window", "Show"));
}

TEST_F(ModulationBesideNexora, TheWindowMeasuresTheLiveSpikesOfTheSortedUnits) {
  platform::ui::testing::TestApplication();
  // Rates up to 500 Hz in 50 bins of 10 Hz.
  const auto tree = platform::RegistryTree::CurrentUser();
  tree.SetDword("Software\\Veltrane\\Modulation\\Options", "Hi Scan Frequency", 500);
  tree.SetDword("Software\\Veltrane\\Modulation\\Options", "Num Freq Bins", 50);
  COvoApp app;
  app.SetArguments({"Modulation"});
  app.InitApp("Modulation");
  RegisterModulationStrings();
  auto frame = std::make_unique<CMainFrame>();
  ASSERT_TRUE(frame->CreateFrame());
  frame->ShowWindow(SW_SHOW);
  CViewModulation& view = *frame->GetView();
  EXPECT_GE(view.List().GetItemCount(), int(kSortedChannels)) << "the units sorted here and those the instrument defines";

  // The sorted units' rates land in bins above the lowest: their spikes were counted.
  const auto counted = [&] {
    return std::any_of(view.Table().Records().begin(), view.Table().Records().end(), [](const auto& record) {
      return std::any_of(record->histogram.begin() + 1, record->histogram.begin() + record->binCount,
                         [](uint32_t n) { return n > 0; });
    });
  };
  ASSERT_TRUE(PumpUntil([&] { return counted() && !frame->IndexText().empty(); }, 60000));
  EXPECT_EQ(view.GetState(), listener::kStateRunning);
  EXPECT_FALSE(std::string(frame->GetSecondsCounter().GetWindowText()).empty());
  EXPECT_EQ(WorkspaceEntriesOf(kLauncherModulation).size(), 1u);
  frame->DestroyWindow();
  EXPECT_TRUE(WorkspaceEntriesOf(kLauncherModulation).empty());
}

}  // namespace
