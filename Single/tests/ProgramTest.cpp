// Single beside the real main program. Nexora's window in this process, headless on its
// simulated instrument: its launch path starts the real Single on channel 1, and a Single
// window in this process, attached to the same instance, shows the instrument's live
// spikes of channel 1. Nexora in its own process: one window per instance when asked,
// and the program ends by itself when the main program goes; a Single window in this
// process follows the instrument's spike length, leaves the hoops of an n-trode's channels
// alone and refuses a factor that is no number.

#include "NexoraSim/testing/MainWindowHere.h"
#include "Single/DlgSingle.h"
#include "Single/display/core/HoopEditing.h"
#include "Single/display/core/LocalSorting.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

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

// A Single window in this process beside the main program in its own, attached to the
// main program's instance as the program attaches.
class SingleWindowBesideNexora : public ::testing::Test {
 protected:
  SingleWindowBesideNexora() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Single"});
    app.InitApp("Single");
  }
  void SetUp() override {
    nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora);
  }
  void TearDown() override {
    if (single && single->GetWidget()) single->DestroyWindow();
    single.reset();
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }
  void Open(bool configuration, int channel) {
    single = std::make_unique<CDlgSingle>(configuration, channel, 0);
    ASSERT_TRUE(single->Create());
    single->ShowWindow(SW_SHOW);
    PumpUntil([] { return false; }, 150);
  }
  void Click(int id) { single->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  std::string Text(int id) { return single->GetDlgItem(id)->GetWindowText().c_str(); }
  // Every front end's record as the main program stores its instrument's reports.
  static std::vector<qzPKT_CHANINFO> Channels() {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    return std::vector<qzPKT_CHANINFO>(cfg->chaninfo, cfg->chaninfo + 512);
  }
  // The channels whose records differ, with the first byte that does (the header says only
  // which report stored the record last, and when).
  static std::string Differences(const std::vector<qzPKT_CHANINFO>& before, const std::vector<qzPKT_CHANINFO>& after) {
    std::string out;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
      const auto* a = reinterpret_cast<const uint8_t*>(&before[i]);
      const auto* b = reinterpret_cast<const uint8_t*>(&after[i]);
      for (size_t k = sizeof(qzPKT_HEADER); k < sizeof before[i]; ++k)
        if (a[k] != b[k]) {
          out += "channel " + std::to_string(i + 1) + " at byte " + std::to_string(k) + "; ";
          break;
        }
    }
    return out;
  }

  platform::testing::TestEnvironment env;
  COvoApp app;
  std::unique_ptr<platform::ChildProcess> nexora;
  std::unique_ptr<CDlgSingle> single;
};

// Global Settings sets the spike width to 128 samples: the scale label's time per
// division follows at once (128 samples at 30 kHz over ten divisions), not at the next
// channel switch.
TEST_F(SingleWindowBesideNexora, TheTimePerDivisionFollowsASpikeWidthChange) {
  Open(false, 1);
  uint32_t length = 0, pretrigger = 0, rate = 0;
  ASSERT_EQ(qzGetSpikeLength(&length, &pretrigger, &rate), qzRESULT_OK);
  ASSERT_EQ(length, 48u);
  EXPECT_NE(Text(IDC_SCALE).find(" 0.160 ms/Div"), std::string::npos) << Text(IDC_SCALE);
  ASSERT_EQ(qzSetSpikeLength(128, pretrigger), qzRESULT_OK);
  EXPECT_TRUE(PumpUntil([&] { return Text(IDC_SPIKE_LENGTH) == "4.3 ms"; }, 30000)) << Text(IDC_SPIKE_LENGTH);
  EXPECT_NE(Text(IDC_SCALE).find(" 0.427 ms/Div"), std::string::npos) << Text(IDC_SCALE);
}

// Every front end sorts with hoops of units 1 to 3 from the start; channels 2 and 3 form
// n-trode 1. Unit 1 defined on channel 1 shows its hoops and add box there; on channel 2
// the spike window draws no hoop and no add box, and a drag from where unit 1's add box
// would be makes no hoop and sends none; channel 2 leaving and joining the n-trode while
// shown shows them and hides them again. (Spikes are filtered out of the window, so the
// unit colours can come from hoops only.)
TEST_F(SingleWindowBesideNexora, NoHoopIsDrawnOrMadeOnAChannelOfAnNTrode) {
  ASSERT_EQ(qzSetChanNTrodeGroup(2, 1), qzRESULT_OK);
  ASSERT_EQ(qzSetChanNTrodeGroup(3, 1), qzRESULT_OK);
  ASSERT_TRUE(utilities::testing::WaitFor([] {
    uint32_t group = 0;
    return qzGetChanNTrodeGroup(3, &group) == qzRESULT_OK && group == 1;
  }));
  qzHOOP hoops[5][4] = {};
  ASSERT_EQ(qzGetAinpSpikeHoops(2, hoops), qzRESULT_OK);
  ASSERT_EQ(hoops[0][0].valid, 1);
  ASSERT_EQ(hoops[0][3].valid, 0) << "unit 1 has room for a hoop: its add box";
  ASSERT_TRUE(qzIsChanSortingMethod(2, 0x10000));
  Open(true, 1);
  single->SetShowClassification(1);
  single->ShowClassification();
  CComboBox* filter = static_cast<CComboBox*>(single->GetDlgItem(IDC_DISPLAY_FILTER));
  for (int row = 0; row < filter->GetCount(); ++row)
    if (filter->GetItemData(row) == 0x80000000u) filter->SetCurSel(row);  // "Show Noise Unit"
  single->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DISPLAY_FILTER, CBN_SELCHANGE), 0);
  Click(IDC_DEFINE_1);
  display::CSpkEditDisp& window = single->AllUnitsWindow();
  const qzCOLORTABLE* colours = nullptr;
  ASSERT_EQ(qzGetColorTable(&colours, 0), qzRESULT_OK);
  const auto unitPixels = [&] {
    window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const QImage image = window.GetPaintedImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        for (int unit = 1; unit <= 5; ++unit) {
          const COLORREF c = colours->colors[57 + unit];
          count += (image.pixel(x, y) | 0xFF000000u) == qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    return count;
  };
  ASSERT_GT(unitPixels(), 0) << "channel 1 shows unit 1's hoops and add box";

  single->ChannelChanged(2);
  ASSERT_EQ(single->GetChannel(), 2u);
  EXPECT_EQ(Text(IDC_SORTING_METHOD), "N-Trode");
  EXPECT_EQ(unitPixels(), 0) << "no hoop and no add box";
  const auto mouse = [&](QEvent::Type type, CPoint at, bool held) {
    const QPoint point(at.x, at.y);
    QMouseEvent event(type, point, window.GetWidget()->mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.GetWidget(), &event);
  };
  const CRect box = display::AddBoxRect(0, window.Geometry());
  const CPoint onBox(box.left + 5, box.top + 8);
  const CPoint inPlot(box.left - 100, box.top - 60);
  mouse(QEvent::MouseMove, onBox, false);
  mouse(QEvent::MouseButtonPress, onBox, true);
  EXPECT_FALSE(window.IsDragging());
  mouse(QEvent::MouseMove, inPlot, true);
  mouse(QEvent::MouseButtonRelease, inPlot, false);
  EXPECT_TRUE(display::SameHoops(window.Hoops(), display::HoopsFromRecord(hoops))) << "channel 2's own hoops";
  ASSERT_TRUE(utilities::testing::RequestsAnswered());
  qzHOOP stored[5][4] = {};
  ASSERT_EQ(qzGetAinpSpikeHoops(2, stored), qzRESULT_OK);
  EXPECT_EQ(std::memcmp(stored, hoops, sizeof hoops), 0) << "no hoop sent for channel 2";

  // Taken out of the n-trode while shown, channel 2 shows unit 1's hoops; put back, none.
  for (const uint32_t group : {0u, 1u}) {
    SCOPED_TRACE(group);
    ASSERT_EQ(qzSetChanNTrodeGroup(2, group), qzRESULT_OK);
    ASSERT_TRUE(PumpUntil([&] { return (Text(IDC_SORTING_METHOD) == "N-Trode") == (group != 0); }, 30000));
    if (group == 0)
      EXPECT_GT(unitPixels(), 0);
    else
      EXPECT_EQ(unitPixels(), 0);
  }
}

// "abc" in the factor box: the main program's multiplier stays, the estimate is refused
// with a message, and no threshold changes.
TEST_F(SingleWindowBesideNexora, LettersInTheFactorBoxAreRefused) {
  const float multiplier = qzGetRmsMultiplier();
  ASSERT_NE(multiplier, 0.0f);
  const std::vector<qzPKT_CHANINFO> before = Channels();
  Open(true, 1);
  QLineEdit* factor = dynamic_cast<QLineEdit*>(single->GetDlgItem(IDC_RMS_FACTOR)->GetWidget());
  ASSERT_TRUE(factor);
  factor->setFocus();
  factor->selectAll();
  QTest::keyClicks(factor, "abc");
  platform::ui::testing::MessageBoxRecorder boxes;
  Click(IDC_RMS_ESTIMATE);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The RMS factor must be a number, such as -6.25.\nNo threshold was set.");
  EXPECT_FALSE(single->Pump().RmsCollecting());
  ASSERT_TRUE(utilities::testing::RequestsAnswered());
  EXPECT_EQ(Differences(before, Channels()), "");
  EXPECT_EQ(qzGetRmsMultiplier(), multiplier);
}

// Single left alone beside the main program, whose request queue a flood holds full: the
// window reads the main program's packets late, as a loaded machine lets it, so that it
// asks for the channel's previews at heartbeats it reads while the queue is full. Nobody
// changed anything, and no box comes, round after round; a threshold then typed is told
// as the one change it is.
TEST_F(SingleWindowBesideNexora, LeftAloneThroughAFullRequestQueueItTellsNothingAndATypedValueIsOneChange) {
  Open(true, 1);
  QApplication::setActiveWindow(single->GetWidget());
  ASSERT_TRUE(PumpUntil([&] { return single->Pump().NoiseLevel() > 0; }, 60000)) << "previews requested and read";
  const auto ringTime = [] {
    uint64_t time = 0;
    qzGetRecBufferTime(&time, 0);
    return time;
  };
  const auto unread = [] {
    unsigned level = 0, pending = 0;
    return qzCheckRecBuffer(&level, &pending, 0) == qzRESULT_OK ? pending : ~0u;
  };
  platform::ui::testing::MessageBoxRecorder boxes;
  constexpr uint64_t kTicks = 40;  // a heartbeat each, where a preview request is due every 26
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Nothing is handled here meanwhile: the heartbeats wait in the ring for the window.
    const uint64_t from = ringTime();
    ASSERT_TRUE(utilities::testing::WaitFor([&] { return ringTime() >= from + kTicks * 300; }));
    utilities::testing::RequestQueueHeldFull full(*nexora);
    ASSERT_TRUE(full.Held());
    // One data message reads all that piled up, or a drain's worth of it, which holds more
    // heartbeats still.
    const unsigned piled = unread();
    ASSERT_TRUE(PumpUntil([&] { return unread() == 0 || unread() + instlib::client::kPacketsPerDrain <= piled; }, 60000))
        << unread() << " of " << piled << " packets not read while held";
    PumpUntil([] { return false; }, 300);
    ASSERT_EQ(boxes.boxes.size(), 0u) << boxes.boxes.front().text;
    if (round < 3) continue;

    auto* edit = dynamic_cast<QLineEdit*>(single->GetDlgItem(IDC_THRESHOLD)->GetWidget());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "-77");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
  }
}

// Nexora with its request queue held full, as a flood of requests leaves it: each change
// made in the window, typed or moved from the keyboard as the operator makes it, is told
// in one box as it is made, and the window shows the channel as the instrument holds it
// again (the threshold box, the threshold line, the sliders); none of it ever reaches the
// instrument. With room in the queue the typed threshold goes out, and no box comes.
TEST_F(SingleWindowBesideNexora, ChangesTheFullRequestQueueRefusesAreToldAndTheInstrumentsValuesShowAgain) {
  Open(true, 1);
  QApplication::setActiveWindow(single->GetWidget());
  const auto typeAndReturn = [&](const char* text) {
    auto* edit = dynamic_cast<QLineEdit*>(single->GetDlgItem(IDC_THRESHOLD)->GetWidget());
    edit->setFocus();
    ASSERT_EQ(CWnd::GetFocus(), single->GetDlgItem(IDC_THRESHOLD));
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  // To the slider's far end from where it is: the key the operator would press.
  const auto keyToOtherEnd = [&](int id) {
    auto* slider = dynamic_cast<QSlider*>(single->GetDlgItem(id)->GetWidget());
    QTest::keyClick(slider, slider->value() > slider->minimum() ? Qt::Key_Home : Qt::Key_End);
  };
  struct Shown {
    std::string threshold, spikeRangeLabel;
    int thresholdSlider, thresholdLine, spikeRange;
    bool operator==(const Shown&) const = default;
  };
  const auto shown = [&] {
    return Shown{Text(IDC_THRESHOLD), Text(IDC_SPIKE_RANGE_LABEL),
                 static_cast<CSliderCtrl*>(single->GetDlgItem(IDC_THRESHOLD_SLIDER))->GetPos(),
                 single->AllUnitsWindow().GetThreshold(),
                 static_cast<CSliderCtrl*>(single->GetDlgItem(IDC_SPIKE_RANGE))->GetPos()};
  };
  const auto describe = [](const Shown& s) {
    return "box " + s.threshold + ", slider " + std::to_string(s.thresholdSlider) + ", line " +
           std::to_string(s.thresholdLine) + ", range " + std::to_string(s.spikeRange) + " " + s.spikeRangeLabel;
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a threshold typed, then Return", [&] { typeAndReturn("-77"); }},
      {"the threshold slider moved", [&] { keyToOtherEnd(IDC_THRESHOLD_SLIDER); }},
      {"the spike range slider moved", [&] { keyToOtherEnd(IDC_SPIKE_RANGE); }},
  };
  ASSERT_TRUE(PumpUntil([&] { return shown().thresholdLine != 0 && !shown().threshold.empty(); }, 30000));
  ASSERT_NE(shown().threshold, "-77");
  const std::vector<qzPKT_CHANINFO> before = Channels();
  platform::ui::testing::MessageBoxRecorder boxes;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const Shown was = shown();
    utilities::testing::RequestQueueHeldFull full(*nexora);
    ASSERT_TRUE(full.Held());
    c.change();
    ASSERT_EQ(boxes.boxes.size(), 1u) << "told as it is made";
    EXPECT_EQ(boxes.boxes[0].text, UnsentRequestsText(1));
    EXPECT_EQ(describe(shown()), describe(was));
    boxes.boxes.clear();
  }
  ASSERT_TRUE(utilities::testing::RequestsAnswered());
  EXPECT_EQ(Differences(before, Channels()), "") << "nothing reached the instrument";

  typeAndReturn("-77");
  EXPECT_TRUE(PumpUntil(
      [&] {
        int32_t level = 0;
        return qzGetAinpSpikeThreshold(1, &level) == qzRESULT_OK && level == single->AllUnitsWindow().GetThreshold() &&
               level != before[0].spkthrlevel;
      },
      30000));
  EXPECT_EQ(Text(IDC_THRESHOLD), "-77");
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
