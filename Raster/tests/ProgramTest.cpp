// Beside the real main program: Nexora headless on its simulated instrument (its window
// in this test process, offscreen). Its Raster button starts the real program, which
// registers its window in the workspace table and ends with the main program; a raster
// window in this process fills its bins from the instrument's live spikes and heartbeats.

#include "NexoraSim/testing/MainWindowHere.h"
#include "Raster/MainFrame.h"
#include "Raster/RasterResource.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::ui::testing::PumpUntil;

bool AnyUnitBin(raster::RasterModel& model, int columns) {
  for (uint32_t c = 1; c <= model.ChannelCount(); ++c)
    for (int j = 0; j < columns && j < model.RowLength(); ++j)
      if (model.BinAt(c, j).flags != 0 && !model.Channel(c).digital) return true;
  return false;
}

// The raster window of this process created, at 900 x 600 and shown.
bool ShowHere(CMainFrame& frame) {
  if (!frame.CreateFrame()) return false;
  frame.MoveWindow(0, 0, 900, 600);
  frame.ShowWindow(SW_SHOW);
  return true;
}

TEST(RasterProgram, StartsFromTheMainProgramsButtonAndFillsFromLiveSpikes) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;
  ASSERT_TRUE(PumpUntil([&] { return window->HasReceivedPackets(); }, 60000));

  // The launch button: the real program from the program folder.
  window->SendMessage(WM_COMMAND, MAKEWPARAM(nexora::IDC_RASTER, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([] { return utilities::testing::WorkspaceEntriesOf(kLauncherRaster).size() == 1; }, 60000))
      << "the raster program registers its window";

  // A raster window here, on the same live instrument.
  RegisterRasterStrings();
  CMainFrame frame(0, {"Raster"});
  ASSERT_TRUE(ShowHere(frame));
  raster::RasterModel& model = frame.GetView()->Model();
  ASSERT_EQ(model.ReferenceInstrument(), 0);
  EXPECT_GT(model.Order().size(), 10u);
  const int start = model.Column();
  ASSERT_TRUE(PumpUntil([&] { return model.Column() >= start + 50; }, 60000)) << "heartbeats close columns";
  EXPECT_TRUE(PumpUntil([&] { return AnyUnitBin(model, model.Column()); }, 60000)) << "live spikes reach the bins";
  frame.DestroyWindow();

  window->CloseWithoutQuestions();
  // The program saw the main program go and ended, keeping its window's place.
  EXPECT_TRUE(utilities::testing::WaitFor([] {
    return platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Raster\\Window", "Show").has_value();
  }));
  EXPECT_TRUE(utilities::testing::WaitFor(utilities::testing::NoProgramOfOursRuns)) << "it ends with the main program";
  if (window->IsWindow()) window->DestroyWindow();
}

// Beside the running main program, in split mode: the selected line named in the
// selection box is deleted, and the box no longer names it.
TEST(RasterProgram, DeletingTheSelectedLineEmptiesTheSelectionBox) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  RegisterRasterStrings();
  CMainFrame frame(0, {"Raster"});
  ASSERT_TRUE(ShowHere(frame));
  raster::RasterModel& model = frame.GetView()->Model();
  model.SetLineMode(false);
  // Channel 2's unit 1 line where the instrument has that unit, else its unclassified one.
  const int unitOne = raster::LineId(2, 2);
  const int line = model.Position(unitOne) >= 0 ? unitOne : raster::LineId(2, raster::kKindUnclassified);
  ASSERT_GE(model.Position(line), 0);
  const int y = frame.GetView()->Painter().Centre(model.Position(line));
  frame.GetView()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, y));
  frame.GetView()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, y));
  const auto boxText = [&] {
    CString text;
    frame.SelectedLineEdit().GetWindowText(text);
    return std::string(text);
  };
  ASSERT_EQ(boxText(), model.Label(line));

  frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_DELETE_LINES, 0), 0);
  ASSERT_LT(model.Position(line), 0) << "the line is gone";
  EXPECT_EQ(boxText(), "None");
  frame.DestroyWindow();
  main.window->CloseWithoutQuestions();
  if (main.window->IsWindow()) main.window->DestroyWindow();
}

// Nexora in its own process with its request queue held full, as a flood of requests
// leaves it: the scale slider of a window here moved from the keyboard, with channel 1's
// line (sampled, with its continuous bar) selected, is told in one box, and the scale shows the range the instrument
// holds again (the slider and its text); the instrument's range stays.
TEST(RasterProgram, AScaleTheFullRequestQueueRefusesIsToldAndTheInstrumentsRangeShowsAgain) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  // Ended also after a failed assertion: a main program left running keeps the test from ending.
  const struct Ends {
    platform::ChildProcess& nexora;
    ~Ends() { utilities::testing::EndMainProgram(nexora); }
  } ends{*nexora};
  // Front end 1 sampled at 30 kS/s, so that its line shows its continuous bar and scale.
  uint32_t filter = 0, group = 0;
  ASSERT_EQ(qzGetAinpSampling(1, &filter, &group), qzRESULT_OK);
  ASSERT_EQ(qzSetAinpSampling(1, filter, 5), qzRESULT_OK);
  ASSERT_TRUE(utilities::testing::WaitFor([] {
    uint32_t f = 0, g = 0;
    return qzGetAinpSampling(1, &f, &g) == qzRESULT_OK && g == 5;
  }));
  RegisterRasterStrings();
  {
    CMainFrame frame(0, {"Raster"});
    ASSERT_TRUE(ShowHere(frame));
    raster::RasterModel& model = frame.GetView()->Model();
    const int line = raster::LineId(1, 0);
    ASSERT_GE(model.Position(line), 0);
    const int y = frame.GetView()->Painter().Centre(model.Position(line));
    frame.GetView()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, y));
    frame.GetView()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, y));
    CSliderCtrl& slider = frame.ScaleSlider();
    ASSERT_TRUE(slider.IsWindowEnabled());
    const auto shown = [&] {
      CString text;
      frame.ScaleEdit().GetWindowText(text);
      return "slider " + std::to_string(slider.GetPos()) + ", " + std::string(text);
    };
    const auto storedRange = [] {
      int32_t contMin = 0, cont = 0, spike = 0, lnc = 0;
      qzGetAinpDisplay(1, &contMin, &cont, &spike, &lnc);
      return cont;
    };
    const int32_t before = storedRange();
    const std::string was = shown();
    platform::ui::testing::MessageBoxRecorder boxes;
    {
      utilities::testing::RequestQueueHeldFull full(*nexora);
      ASSERT_TRUE(full.Held());
      QWidget* widget = slider.GetWidget();
      QTest::keyClick(widget, slider.GetPos() > 0 ? Qt::Key_Home : Qt::Key_End);
      ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); })) << "told once the move is handled";
      const std::string& text = boxes.boxes[0].text;
      EXPECT_GE(std::atoi(text.c_str()), 1);
      EXPECT_EQ(text, UnsentRequestsText(uint32_t(std::atoi(text.c_str()))));
      EXPECT_EQ(shown(), was);
    }
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(storedRange(), before) << "nothing reached the instrument";
    EXPECT_EQ(boxes.boxes.size(), 1u);
    frame.DestroyWindow();
  }
}

}  // namespace
