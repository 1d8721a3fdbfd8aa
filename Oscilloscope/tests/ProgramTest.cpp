// Beside the real main program: Nexora headless on its simulated instrument with front
// end 1 sampled at 30 kS/s. The real Oscilloscope starts, registers its window, refuses a
// second copy when "MultiWnd" is 0 and ends with the main program; a window in this
// process draws the live samples within seconds.

#include "Oscilloscope/MainFrame.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "Oscilloscope/OscilloscopeView.h"
#include "Oscilloscope/controls/NonLinearSlider.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

using platform::ui::testing::PumpUntil;
using utilities::testing::WaitFor;

int TracePixels(const QImage& frame, COLORREF colour) {
  const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) n += (frame.pixel(x, y) | 0xFF000000u) == wanted;
  return n;
}

// This process as the oscilloscope program: its arguments, settings, texts and icon.
void InitOscilloscopeApp(COvoApp& app) {
  app.SetArguments({"Oscilloscope"});
  app.InitApp("Oscilloscope");
  RegisterOscilloscopeStrings();
  RegisterOscilloscopeIcon();
}

TEST(OscilloscopeProgram, DrawsTheLiveInstrumentAndEndsWithTheMainProgram) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);

  // Front end 1 into the 30 kS/s group, as its settings dialog would ask.
  uint32_t filter = 0, group = 0;
  ASSERT_EQ(qzGetAinpSampling(1, &filter, &group), qzRESULT_OK);
  ASSERT_EQ(qzSetAinpSampling(1, filter, 5), qzRESULT_OK);
  ASSERT_TRUE(WaitFor([] {
    uint32_t f = 0, g = 0, length = 0;
    return qzGetAinpSampling(1, &f, &g) == qzRESULT_OK && g == 5 &&
           qzGetSampleGroupList(1, 5, &length, nullptr) == qzRESULT_OK && length >= 1;
  }));

  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Oscilloscope\\Window", "MultiWnd", 0);
  auto program = utilities::testing::StartProgram("Oscilloscope");
  ASSERT_TRUE(program);
  ASSERT_TRUE(WaitFor([] { return utilities::testing::WorkspaceEntriesOf(kLauncherOscilloscope).size() == 1; }))
      << "the oscilloscope registers its window";
  // One window per instance: a second start ends at once and the first stays.
  auto second = utilities::testing::StartProgram("Oscilloscope");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(program->IsRunning());

  // A window here on the same live instrument.
  COvoApp app;
  InitOscilloscopeApp(app);
  {
    CMainFrame frame(0, {"Oscilloscope"});
    ASSERT_TRUE(frame.CreateFrame());
    frame.MoveWindow(0, 0, 1100, 700);
    frame.ShowWindow(SW_SHOW);
    scope::COscilloscopeDisp& display = frame.GetView()->Display();
    const COLORREF colour = frame.GetView()->TraceState(0).color;
    ASSERT_TRUE(frame.GetView()->TraceState(0).shown);
    ASSERT_EQ(frame.GetView()->TraceState(0).group, 5u);
    QElapsedTimer clock;
    clock.start();
    int pixels = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
          if (clock.elapsed() < 2000 || !display.HasContext()) return false;
          const QImage picture = display.RenderWindow()->GrabFrame([&] { display.RequestPresent(); });
          pixels = TracePixels(picture, colour);
          return pixels > 50;
        },
        60000))
        << "live samples drawn in the trace's colour (" << pixels << " pixels)";
    frame.DestroyWindow();
  }

  utilities::testing::EndMainProgram(*nexora);
  // The program saw the main program go and ended, keeping its window's place.
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Oscilloscope\\Window", "Show").has_value());
}

// Nexora in its own process with its request queue held full, as a flood of requests
// leaves it: a range typed into trace 1 of a window here, then Return, is told in one box,
// and the range shows as the instrument holds it again (the typed number, the slider, the
// trace and the range it keeps); the instrument's range stays.
TEST(OscilloscopeProgram, ARangeTheFullRequestQueueRefusesIsToldAndTheInstrumentsRangeShowsAgain) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  COvoApp app;
  InitOscilloscopeApp(app);
  {
    CMainFrame frame(0, {"Oscilloscope"});
    ASSERT_TRUE(frame.CreateFrame());
    frame.MoveWindow(0, 0, 1100, 700);
    frame.ShowWindow(SW_SHOW);
    COscilloscopeView& view = *frame.GetView();
    auto& range = *dynamic_cast<oscilloscope::CNonLinearSlider*>(view.GetDlgItem(IDC_RANGE1));
    // The slider makes its edits at its first paint.
    ASSERT_TRUE(PumpUntil([&] { return range.GetDlgItem(oscilloscope::CNonLinearSlider::IDC_VALUE_EDIT); }));
    CWnd& typed = *range.GetDlgItem(oscilloscope::CNonLinearSlider::IDC_VALUE_EDIT);
    const uint32_t channel = view.TraceState(0).channel;
    const auto storedRange = [&] {
      int32_t contMin = 0, cont = 0, spike = 0, lnc = 0;
      qzGetAinpDisplay(channel, &contMin, &cont, &spike, &lnc);
      return cont;
    };
    const auto sliderValue = [&] {
      float value = 0, upper = 0, lower = 0;
      range.GetValues(value, upper, lower);
      return value;
    };
    const auto shown = [&] {
      return std::string(typed.GetWindowText().c_str()) + ", slider " + std::to_string(sliderValue()) + ", trace " +
             std::to_string(view.Display().Trace(0).m_fUnitsPerDiv);
    };
    const int32_t before = storedRange();
    // Once the window has taken its saved settings, and the trace the slider's range.
    ASSERT_TRUE(
        PumpUntil([&] { return view.SettingsLoaded() && view.Display().Trace(0).m_fUnitsPerDiv == sliderValue(); }));
    const std::string was = shown();
    ASSERT_EQ(was.find("1000"), std::string::npos) << was;
    platform::ui::testing::MessageBoxRecorder boxes;
    {
      utilities::testing::RequestQueueHeldFull full(*nexora);
      ASSERT_TRUE(full.Held());
      auto* edit = dynamic_cast<QLineEdit*>(typed.GetWidget());
      ASSERT_TRUE(edit);
      edit->selectAll();
      QTest::keyClicks(edit, "1000");
      QTest::keyClick(edit, Qt::Key_Return);
      ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); })) << "told once the typed range is handled";
      EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
      EXPECT_TRUE(PumpUntil([&] { return shown() == was; })) << shown() << " for " << was;
      EXPECT_EQ(view.TraceState(0).displayRange, before);
    }
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(storedRange(), before) << "nothing reached the instrument";
    EXPECT_EQ(boxes.boxes.size(), 1u);
    frame.DestroyWindow();
  }
}

}  // namespace
