// Heatgrid beside the real main program running headless on its simulated instrument:
// the program as the desktop starts it (one copy per instance, its workspace entry,
// closing when the main program ends), and the dialog in this process attached to the
// same instance, coloured by the simulated instrument's live spikes.

#include "Heatgrid/HeatgridDlg.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::ui::testing::PumpUntil;
using utilities::testing::EndMainProgram;
using utilities::testing::StartMainProgram;
using utilities::testing::StartProgram;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

TEST(HeatgridProgram, RunsOncePerInstanceHoldsItsWorkspaceEntryAndEndsWithTheMainProgram) {
  platform::testing::TestEnvironment env;
  auto nexora = StartMainProgram();
  ASSERT_TRUE(nexora);
  auto heatgrid = StartProgram("Heatgrid");
  ASSERT_TRUE(heatgrid);
  ASSERT_TRUE(WaitFor([&] { return WorkspaceEntriesOf(kHeatgridApplication).size() == 1 || !heatgrid->IsRunning(); }));
  ASSERT_TRUE(heatgrid->IsRunning());

  // A second start ends at once and leaves the first running.
  auto second = StartProgram("Heatgrid");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(heatgrid->IsRunning());
  EXPECT_EQ(WorkspaceEntriesOf(kHeatgridApplication).size(), 1u);

  // The main program ends: the rate thread sees it and the program closes by itself.
  EndMainProgram(*nexora);
  EXPECT_EQ(heatgrid->Wait(), 0);
}

TEST(HeatgridProgram, TheSimulatedInstrumentsSpikesColourTheMap) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = StartMainProgram();
  ASSERT_TRUE(nexora);
  {
    COvoApp app;
    app.SetArguments({"Heatgrid"});
    app.InitApp("Heatgrid");
    CHeatgridDlg dialog(app);
    ASSERT_TRUE(dialog.Create());
    const auto firing = [&] {
      const auto& rates = dialog.Rates().Rates();
      return std::count_if(rates.begin(), rates.end(), [](double r) { return r > 1.0; });
    };
    ASSERT_TRUE(PumpUntil([&] { return firing() >= 2; }, 60000));
    const auto& values = dialog.ActivityWindow().Grid().Values();
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](uint32_t v) { return v > 0; }));
    // Only front-end channels are on the map.
    const auto& positions = dialog.Map().Positions();
    for (uint32_t index = 0; index < positions.size(); ++index)
      EXPECT_EQ(positions[index].IsPlaced(), qzIsChanFrontEnd(index + 1)) << index;
    dialog.DestroyWindow();
  }
  EndMainProgram(*nexora);
}

}  // namespace
