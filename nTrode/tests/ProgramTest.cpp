// NTrode beside the real main program. Nexora's window in this process, headless on its
// simulated instrument, groups channels 1 to 4 into n-trode 1; its launch path starts the
// real NTrode on that n-trode, and an NTrode window in this process, attached to the same
// instance, shows the instrument's live spikes of the four channels and fills its six
// plots, every point on the origin: the simulated instrument measures no peak or valley. Nexora in its own process: the program ends by itself when the main program goes.

#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "nTrode/DlgNTrode.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QSlider>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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

// Nexora in its own process with its request queue held full, as a flood of requests
// leaves it, beside an NTrode window here on n-trode 1 (channels 1 to 4): the scope marker
// and a spike window's threshold line dragged with the mouse and the spike range slider
// moved from the keyboard are told in one box each, as one change each, and the window
// shows the n-trode as the instrument holds it again (the four threshold lines, the marker
// on the first, the slider); none of it reaches the instrument.
TEST(NTrodeProgram, ChangesTheFullRequestQueueRefusesAreToldAndTheInstrumentsValuesShowAgain) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  for (uint32_t channel = 1; channel <= 4; ++channel) ASSERT_EQ(qzSetChanNTrodeGroup(channel, 1, 0), 0);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return ntrode::ReadNTrode(1, 0).siteCount == 4; }));
  COvoApp app;
  app.SetArguments({"NTrode", "1"});
  {
    CDlgNTrode window(1, 0);
    ASSERT_TRUE(window.Create());
    window.ShowWindow(SW_SHOW);
    ASSERT_EQ(window.Members().siteCount, 4);
    CScopeSlider& scope = window.ScopeSlider();
    QWindow* top = window.GetWidget()->window()->windowHandle();
    ASSERT_TRUE(top);
    // Points of the scope slider in the top-level window, where the mouse presses.
    const auto onScope = [&](int dy) {
      return scope.GetWidget()->mapTo(window.GetWidget()->window(), QPoint(2, scope.m_nMarker1Row + 2 + dy));
    };
    const auto dragMarker = [&] {
      QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, onScope(0));
      QTest::mouseMove(top, onScope(30));
      ASSERT_TRUE(PumpUntil([] { return qzCountUnsentRequests() > 0; })) << "the thresholds sent while dragging";
      QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, onScope(30));
    };
    const auto dragThirdLine = [&] {
      display::CSpkEditDisp& spikes = window.SpikeWindow(2);
      const auto at = [&, row = spikes.GetThresholdRow()](int dy) {
        return spikes.GetWidget()->mapTo(window.GetWidget()->window(), QPoint(20, row + dy));
      };
      QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, at(0));
      QTest::mouseMove(top, at(-30));
      ASSERT_GT(qzCountUnsentRequests(), 0u) << "the threshold sent while dragging";
      QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, at(-30));
    };
    const auto stepRange = [&] {
      auto* slider = dynamic_cast<QSlider*>(window.GetDlgItem(IDC_SPIKE_RANGE)->GetWidget());
      QTest::keyClick(slider, slider->value() > slider->minimum() ? Qt::Key_Home : Qt::Key_End);
    };
    // The marker's middle on the first channel's threshold line, as the window keeps it.
    const auto markerOnFirstLine = [&] {
      CRect spikes, strip;
      window.SpikeWindow(0).GetWindowRect(&spikes);
      scope.GetWindowRect(&strip);
      const int centre = window.SpikeWindow(0).GetThresholdRow() + spikes.top - strip.top;
      return scope.m_nMarker1Row == centre - scope.m_nMarkerSize / 2;
    };
    const auto shown = [&] {
      std::string text = "lines";
      for (int k = 0; k < 4; ++k) text += " " + std::to_string(window.SpikeWindow(k).GetThreshold());
      const auto* range = static_cast<CSliderCtrl*>(window.GetDlgItem(IDC_SPIKE_RANGE));
      return text + ", range " + std::to_string(range->GetPos()) + " " +
             window.GetDlgItem(IDC_SPIKE_RANGE_LABEL)->GetWindowText().c_str();
    };
    const struct {
      const char* what;
      std::function<void()> change;
    } changes[] = {{"the scope marker dragged", dragMarker},
                   {"a spike window's threshold line dragged", dragThirdLine},
                   {"the spike range slider moved", stepRange}};
    // Each channel's threshold and spike range as the instrument holds them.
    const auto stored = [] {
      std::string text;
      for (uint32_t channel = 1; channel <= 4; ++channel) {
        int32_t level = 0, contMin = 0, cont = 0, spike = 0, lnc = 0;
        qzGetAinpSpikeThreshold(channel, &level);
        qzGetAinpDisplay(channel, &contMin, &cont, &spike, &lnc);
        text += std::to_string(level) + "/" + std::to_string(spike) + " ";
      }
      return text;
    };
    ASSERT_TRUE(PumpUntil([&] { return window.SpikeWindow(0).GetThreshold() != 0; }));
    const std::string before = stored();
    platform::ui::testing::MessageBoxRecorder boxes;
    for (const auto& c : changes) {
      SCOPED_TRACE(c.what);
      const std::string was = shown();
      utilities::testing::RequestQueueHeldFull full(*nexora);
      ASSERT_TRUE(full.Held());
      c.change();
      ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
      // One change, however many requests it sent: a drag's moves send the four channels'
      // thresholds, the slider their ranges.
      EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
      EXPECT_EQ(shown(), was);
      EXPECT_TRUE(markerOnFirstLine()) << "marker at " << scope.m_nMarker1Row;
      boxes.boxes.clear();
    }
    ASSERT_TRUE(utilities::testing::RequestsAnswered());
    EXPECT_EQ(stored(), before) << "nothing reached the instrument";
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

}  // namespace
