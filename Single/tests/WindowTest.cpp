// Single's window offscreen over a real test instance: packets through the ring to the
// displays, the threshold requests, the echo, the window table, the settings, the
// sorting controls and the layout rules.

#include "Single/tests/SingleWorld.h"

#include "Optiform/OptiformResource.h"
#include "instlib/qzSortingRecords.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/PlacementTesting.h"
#include "platform/kernel/Registry.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTabBar>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace single::testing {
namespace {

using platform::ui::testing::PumpUntil;

// Keeps the RMS multipliers posted to it, as the main program's window would receive them.
class CStandInMainWindow : public CWnd {
 public:
  std::vector<float> multipliers;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == qzMSG_SET_RMS_MULTIPLIER) {
      multipliers.push_back(std::bit_cast<float>(uint32_t(wParam)));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SingleWindowTest : public ::testing::Test {
 protected:
  CDlgSingle& Dialog() { return *world.dialog; }
  template <typename Widget>
  Widget* Control(int id) {
    CWnd* control = Dialog().GetDlgItem(id);
    return control ? dynamic_cast<Widget*>(control->GetWidget()) : nullptr;
  }
  std::vector<int32_t> ThresholdsSent() {
    std::vector<int32_t> levels;
    for (const Packet& p : world.Sent(qzTYPE_CHANINFO_THRESHOLD_SET))
      levels.push_back(reinterpret_cast<const qzPKT_CHANINFO*>(p.data())->spkthrlevel);
    return levels;
  }
  // The user types the text over the box's and leaves the box.
  void TypeThreshold(const char* text) {
    QLineEdit* edit = Control<QLineEdit>(IDC_THRESHOLD);
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    LeaveThresholdBox();
  }
  void LeaveThresholdBox() { Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_THRESHOLD, EN_KILLFOCUS), 0); }
  void Select(int id, uint32_t data) {
    CComboBox* combo = static_cast<CComboBox*>(Dialog().GetDlgItem(id));
    for (int row = 0; row < combo->GetCount(); ++row)
      if (combo->GetItemData(row) == data) combo->SetCurSel(row);
    Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
  }
  void Click(int id) { Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  SingleWorld world;
};

TEST_F(SingleWindowTest, ASpikeOfTheChannelReachesEveryWindowOfItsUnit) {
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(Dialog().GetChannel(), 1u);
  world.Feed({SingleWorld::Spike(1, 3, 30000), SingleWorld::Spike(1, 3, 33000), SingleWorld::Spike(2, 3)});
  EXPECT_EQ(Dialog().AllUnitsWindow().m_nDrawnCount, 2u);
  EXPECT_EQ(Dialog().UnitWindow(3).m_nDrawnCount, 2u);
  EXPECT_EQ(Dialog().UnitWindow(1).m_nDrawnCount, 0u);
  EXPECT_EQ(Dialog().Histogram(3).GetTotal(), 1) << "one interval between two spikes";
  ASSERT_EQ(Dialog().FeatureSpace().UnitPoints().size(), 2u);
  EXPECT_EQ(Dialog().FeatureSpace().UnitPoints()[0].unit, 3);
}

TEST_F(SingleWindowTest, PreviewsFeedTheNoiseLevelAndTheFiftiethTheDistribution) {
  ASSERT_TRUE(world.Open());
  std::vector<Packet> previews(49, SingleWorld::Preview(1, 400));
  world.Feed(previews);
  EXPECT_EQ(Dialog().Pump().NoiseLevel(), 400.0);
  world.Feed({SingleWorld::Preview(1, 400, 1u << 1)});
  EXPECT_EQ(Dialog().Pump().EnvelopeMin(), -300);
  EXPECT_EQ(Dialog().Pump().EnvelopeMax(), 280);
}

TEST_F(SingleWindowTest, ATypedThresholdQueuesOneRequestHeldToTheSpikeRange) {
  ASSERT_TRUE(world.Open());
  world.instance.DrainGlobal();
  TypeThreshold("-65");
  EXPECT_EQ(ThresholdsSent(), std::vector<int32_t>{-260});
  TypeThreshold("-9000");  // beyond the spike range of 2047 µV
  EXPECT_EQ(ThresholdsSent(), std::vector<int32_t>{-8188});
}

// The box shows the level in whole units of its channel (-125 digital units are -31.25,
// shown -31): leaving it unedited sends nothing, or the level would become -124. Text
// that is no whole number (a paste) sets nothing either; the box shows the level again.
TEST_F(SingleWindowTest, OnlyAThresholdTheUserTypedIsSentAndTextThatIsNoNumberIsRefused) {
  world.cfg()->chaninfo[0].spkthrlevel = -125;
  ASSERT_TRUE(world.Open());
  QLineEdit* edit = Control<QLineEdit>(IDC_THRESHOLD);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text(), "-31");
  world.instance.DrainGlobal();
  LeaveThresholdBox();
  EXPECT_TRUE(ThresholdsSent().empty()) << "an unedited box sends nothing";

  platform::ui::testing::MessageBoxRecorder boxes;
  for (const char* pasted : {"abc", "-", "12-3", ""}) {
    SCOPED_TRACE(pasted);
    edit->selectAll();
    edit->insert(pasted);
    LeaveThresholdBox();
    EXPECT_TRUE(ThresholdsSent().empty());
    EXPECT_EQ(edit->text(), "-31");
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text,
              "The threshold must be a whole number of \xC2\xB5V, such as -65.\nThe threshold was "
              "not changed.");
  }
  EXPECT_EQ(boxes.boxes.size(), 4u);
  LeaveThresholdBox();
  EXPECT_EQ(boxes.boxes.size(), 4u) << "refused once";

  TypeThreshold("-40");
  EXPECT_EQ(ThresholdsSent(), std::vector<int32_t>{-160});
  LeaveThresholdBox();
  EXPECT_TRUE(ThresholdsSent().empty()) << "sent once";
}

// A factor that is no number is not handed to the main program (it would become the
// suite's multiplier, 0), and the estimate is refused with a message: it would set the
// threshold to 0, where the channel detects all the time.
TEST_F(SingleWindowTest, LettersInTheFactorBoxAreRefusedAndNothingIsSent) {
  CStandInMainWindow mainWindow;
  mainWindow.CreateEx(0, "Nexora", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  world.cfg()->mainWindow = mainWindow.m_hWnd;
  world.cfg()->rmsMultiplier = -6.25f;
  ASSERT_TRUE(world.Open());
  QLineEdit* factor = Control<QLineEdit>(IDC_RMS_FACTOR);
  ASSERT_TRUE(factor);
  EXPECT_EQ(factor->text(), "-6.250");
  factor->setFocus();
  factor->selectAll();
  QTest::keyClicks(factor, "-5");
  factor->selectAll();
  QTest::keyClicks(factor, "abc");
  ASSERT_TRUE(PumpUntil([&] { return !mainWindow.multipliers.empty(); }));
  PumpUntil([] { return false; }, 300);  // nothing more is on its way
  EXPECT_EQ(mainWindow.multipliers, std::vector<float>{-5.0f}) << "\"-\", \"a\", \"ab\" and \"abc\" post nothing";

  platform::ui::testing::MessageBoxRecorder boxes;
  world.instance.DrainGlobal();
  Click(IDC_RMS_ESTIMATE);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The RMS factor must be a number, such as -6.25.\nNo threshold was set.");
  EXPECT_FALSE(Dialog().Pump().RmsCollecting());
  EXPECT_FALSE(Dialog().ProgressWindow().IsWindowVisible());
  world.Feed(std::vector<Packet>(100, SingleWorld::Preview(1, 100)));
  EXPECT_TRUE(ThresholdsSent().empty());
}

TEST_F(SingleWindowTest, ASliderDragQueuesOneRequestPerMoveAndOneAtTheEnd) {
  ASSERT_TRUE(world.Open());
  world.instance.DrainGlobal();
  CSliderCtrl* slider = static_cast<CSliderCtrl*>(Dialog().GetDlgItem(IDC_THRESHOLD_SLIDER));
  for (int p : {10, 20, 30}) {
    slider->SetPos(p);
    Dialog().SendMessage(WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, p), LPARAM(slider->m_hWnd));
  }
  Dialog().SendMessage(WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider->m_hWnd));
  EXPECT_EQ(ThresholdsSent(), (std::vector<int32_t>{-40, -80, -120, -120}));
  // Other scroll codes send nothing.
  Dialog().SendMessage(WM_VSCROLL, MAKEWPARAM(TB_LINEDOWN, 0), LPARAM(slider->m_hWnd));
  EXPECT_TRUE(ThresholdsSent().empty());
}

TEST_F(SingleWindowTest, TheRmsEstimateOverAHundredPreviewsSendsItsThreshold) {
  ASSERT_TRUE(world.Open());
  QLineEdit* factor = Control<QLineEdit>(IDC_RMS_FACTOR);
  ASSERT_TRUE(factor);
  factor->setText("-6.25");
  Click(IDC_RMS_ESTIMATE);
  world.instance.DrainGlobal();
  std::vector<Packet> previews(100, SingleWorld::Preview(1, 100));  // an RMS of 10
  world.Feed(previews);
  EXPECT_EQ(ThresholdsSent(), std::vector<int32_t>{-62});
  EXPECT_FALSE(Dialog().Pump().RmsCollecting());
}

TEST_F(SingleWindowTest, TheEchoFollowsReportsAndLeavesAHeldSliderAlone) {
  ASSERT_TRUE(world.Open());
  CSliderCtrl* slider = static_cast<CSliderCtrl*>(Dialog().GetDlgItem(IDC_THRESHOLD_SLIDER));
  world.cfg()->chaninfo[0].spkthrlevel = -400;
  world.Feed({world.Report(1, 0x4A)});
  EXPECT_EQ(Dialog().GetDlgItem(IDC_THRESHOLD)->GetWindowText(), "-100");
  EXPECT_EQ(slider->GetPos(), 100);
  EXPECT_EQ(Dialog().AllUnitsWindow().GetThreshold(), -400);

  Dialog().SendMessage(WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 40), LPARAM(slider->m_hWnd));
  slider->SetPos(40);
  world.cfg()->chaninfo[0].spkthrlevel = -160;
  world.Feed({world.Report(1, 0x4A)});
  EXPECT_EQ(Dialog().GetDlgItem(IDC_THRESHOLD)->GetWindowText(), "-40");
  EXPECT_EQ(slider->GetPos(), 40) << "the user holds the slider";

  // A threshold report keeps the histograms; a spike-options report clears them.
  world.Feed({SingleWorld::Spike(1, 2, 30000), SingleWorld::Spike(1, 2, 36000)});
  EXPECT_EQ(Dialog().Histogram(2).GetTotal(), 1);
  world.Feed({world.Report(1, 0x4A)});
  EXPECT_EQ(Dialog().Histogram(2).GetTotal(), 1);
  world.Feed({world.Report(1, 0x49)});
  EXPECT_EQ(Dialog().Histogram(2).GetTotal(), 0);
  // Another channel's report changes nothing here.
  world.cfg()->chaninfo[1].spkthrlevel = -800;
  world.Feed({world.Report(2, 0x4A)});
  EXPECT_EQ(Dialog().GetDlgItem(IDC_THRESHOLD)->GetWindowText(), "-40");
}

TEST_F(SingleWindowTest, TheWindowTableEntryOfKindThreeFollowsTheChannelAndIsFreed) {
  ASSERT_TRUE(world.Open(true, 2));
  const qzSTATUSBUFF* status = reinterpret_cast<const qzSTATUSBUFF*>(world.instance.views().status);
  const uint32_t entry = Dialog().WorkspaceEntryNumber();
  ASSERT_GE(entry, 1u);
  EXPECT_EQ(status->workspace[entry - 1].app, 3u);
  EXPECT_EQ(status->workspace[entry - 1].chan, 2u);
  Dialog().SwitchChannel(3);
  EXPECT_EQ(status->workspace[entry - 1].chan, 3u);
  Dialog().CloseWindow();
  EXPECT_EQ(status->workspace[entry - 1].entry, 0u);
  EXPECT_EQ(Dialog().WorkspaceEntryNumber(), 0u);
  // The settings were saved on the way out.
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Single\\Settings", "Channel"), 3u);
}

TEST_F(SingleWindowTest, TheSavedChannelOpensWhenTheCommandLineGivesNone) {
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Single\\Settings", "Channel", 4);
  ASSERT_TRUE(world.Open(false, 0));
  EXPECT_EQ(Dialog().GetChannel(), 4u);
  EXPECT_FALSE(Dialog().IsConfigurationLayout());
}

TEST_F(SingleWindowTest, DefineAndDeleteFollowTheViewFlags) {
  world.cfg()->chaninfo[0].spkopts |= kHoopSorting;
  ASSERT_TRUE(world.Open());
  Dialog().SetShowClassification(1);
  Dialog().ShowClassification();
  Click(IDC_DEFINE_1);
  Click(IDC_DEFINE_1 + 4);
  EXPECT_EQ(Dialog().ViewFlags() & kWaveBits, WaveBit(5)) << "Define All off: only the last one";
  Click(IDC_DEFINE_ALL);
  EXPECT_EQ(Dialog().ViewFlags() & kWaveBits, kWaveBits);
  EXPECT_EQ(Dialog().GetDlgItem(IDC_DEFINE_ALL)->GetWindowText(), "UnDefine");
  Click(IDC_DELETE_1);
  EXPECT_EQ(Dialog().ViewFlags() & kWaveBits, kWaveBits & ~WaveBit(1));
  EXPECT_TRUE(Dialog().ViewFlags() & WaveBit(5));
}

TEST_F(SingleWindowTest, ABoxClickKeepsTheSortingMethodAndAMethodChangeResetsFirst) {
  world.cfg()->chaninfo[0].spkopts |= kKMeans;
  ASSERT_TRUE(world.Open());
  world.instance.DrainGlobal();
  QAbstractButton* reject = Control<QAbstractButton>(IDC_REJECT_ARTIFACTS);
  ASSERT_TRUE(reject);
  reject->setChecked(true);
  Click(IDC_REJECT_ARTIFACTS);
  auto sent = world.Sent(qzTYPE_CHANINFO_SPIKE_SET);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const qzPKT_CHANINFO*>(sent[0].data())->spkopts & (kKMeans | kRejectArtifacts),
            kKMeans | kRejectArtifacts);

  Select(IDC_SORTING_METHOD, 3);  // histogram peak count: the five feature boundaries go first
  std::vector<uint16_t> types;
  const std::vector<Packet> sentNow = world.instance.DrainGlobal();
  for (const Packet& p : sentNow) types.push_back(instlib::testing::Header(p)->type);
  constexpr uint16_t kMap = qzTYPE_CHANINFO_UNITMAPPING_SET;
  EXPECT_EQ(types, (std::vector<uint16_t>{kMap, kMap, kMap, kMap, kMap, qzTYPE_RESET_SET, kMap,
                                          qzTYPE_CHANINFO_SPIKE_SET}));
  ASSERT_EQ(sentNow.size(), 8u);
  EXPECT_EQ(instlib::testing::Header(sentNow[5])->dlen, 8) << "the hoop-reset flag inside the request";
  EXPECT_EQ(reinterpret_cast<const qzPKT_CHANINFO*>(sentNow[7].data())->spkopts & kSortingBits, kHistogramPeakCount);
}

TEST_F(SingleWindowTest, AHoopDragRewritesTheUnitsOfThisChannelsCachedSpikesOnly) {
  world.cfg()->chaninfo[0].spkopts |= kHoopSorting;
  world.cfg()->chaninfo[0].spkcaps |= qzSPK_HOOPS;
  qzSPKCACHE* cache = nullptr;
  ASSERT_EQ(qzGetSpikeCache(1, &cache, 0), 0);
  ASSERT_TRUE(cache);
  ASSERT_GT(cache->slotCount, 30u);
  for (uint32_t i = 0; i < 50; ++i) {
    const Packet spike = SingleWorld::Spike(i % 5 == 0 ? 2 : 1, 4, i, int16_t(i % 2 ? 150 : -600));
    std::memcpy(&cache->spikes[cache->nextSlot], spike.data(), spike.size() * 4);
    cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
    ++cache->spikesWritten;
  }
  ASSERT_TRUE(world.Open());
  display::HoopTable& hoops = Dialog().AllUnitsWindow().Hoops();
  hoops = {};
  hoops[1][0] = {1, 10, 100, 200};  // unit 2
  world.instance.DrainGlobal();
  Dialog().OnHoopsChanged(1);
  uint32_t unitTwo = 0, unitZero = 0, otherChannel = 0;
  for (uint32_t slot = 0; slot < 50; ++slot) {
    const qzPKT_SPIKE& spike = cache->spikes[slot];
    if (spike.header.chid == 2) otherChannel += spike.header.type == 4;
    else if (spike.header.type == 2) ++unitTwo;
    else if (spike.header.type == 0) ++unitZero;
  }
  EXPECT_EQ(otherChannel, 10u) << "another channel's spikes keep their unit";
  EXPECT_EQ(unitTwo, 20u);
  EXPECT_EQ(unitZero, 20u);
  EXPECT_TRUE(world.Sent(qzTYPE_CHANINFO_HOOPS_SET).empty()) << "hoops are sent when the drag ends";
  Dialog().OnHoopsChanged(0);
  const auto sent = world.Sent(qzTYPE_CHANINFO_HOOPS_SET);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const qzPKT_CHANINFO*>(sent[0].data())->spkhoops[1][0].max, 200);
}

TEST_F(SingleWindowTest, HidingTheClassificationLetsTheSpikePartReachTheRightEdge) {
  ASSERT_TRUE(world.Open());
  Dialog().SetShowClassification(1);
  Dialog().ShowClassification();
  const auto shown = Dialog().MinimumTrackSize();
  const QRect spike = Dialog().GetDlgItem(IDC_SPIKE_GROUP)->GetWidget()->geometry();
  Dialog().SetShowClassification(0);
  Dialog().ShowClassification();
  const QRect wider = Dialog().GetDlgItem(IDC_SPIKE_GROUP)->GetWidget()->geometry();
  EXPECT_GT(wider.right(), spike.right());
  EXPECT_LT(Dialog().MinimumTrackSize().first, shown.first);
  CRect client;
  Dialog().GetClientRect(&client);
  EXPECT_LE(wider.right(), client.right);
}

// Straight after start, with both parts shown from the saved settings, the layout puts
// every display window clear of the others in both layouts: the spike part leaves room
// for the continuous part below it and for the unit column to its right.
TEST(SingleWindowLayout, StraightAfterStartNoDisplayWindowCoversAnother) {
  for (const bool configuration : {true, false}) {
    SCOPED_TRACE(configuration ? "configuration layout" : "compact layout");
    SingleWorld world;
    platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Single\\Window", "Sort", 1);
    ASSERT_TRUE(world.Open(configuration));
    CDlgSingle& dialog = *world.dialog;
    std::vector<std::pair<const char*, QRect>> windows{{"all units", dialog.AllUnitsWindow().GetWidget()->geometry()},
                                                       {"strip", dialog.Strip().GetWidget()->geometry()},
                                                       {"distribution", dialog.Distribution().GetWidget()->geometry()},
                                                       {"preview", dialog.Preview().GetWidget()->geometry()}};
    for (int unit = 1; unit <= 5; ++unit) {
      windows.push_back({"unit window", dialog.UnitWindow(unit).GetWidget()->geometry()});
      windows.push_back({"histogram", dialog.Histogram(unit).GetWidget()->geometry()});
    }
    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_FALSE(windows[i].second.isEmpty()) << windows[i].first;
      for (size_t j = i + 1; j < windows.size(); ++j)
        EXPECT_FALSE(windows[i].second.intersects(windows[j].second))
            << windows[i].first << " " << i << " and " << windows[j].first << " " << j << " overlap";
    }
    const QRect spikeGroup = dialog.GetDlgItem(IDC_SPIKE_GROUP)->GetWidget()->geometry();
    EXPECT_LE(spikeGroup.bottom(), dialog.GetDlgItem(IDC_CONT_GROUP)->GetWidget()->geometry().top());
    EXPECT_LE(spikeGroup.right(), dialog.GetDlgItem(IDC_CLASSIFICATION_GROUP)->GetWidget()->geometry().left());
  }
}

// The "Threshold" tab of the strip chart, offered while the automatic threshold is on,
// stays chosen and switches the strip to its threshold mode; "Strip Chart" switches back.
TEST_F(SingleWindowTest, TheStripChartTabsSwitchTheStripBothWays) {
  world.cfg()->chaninfo[0].spkopts |= kAutoThreshold;
  ASSERT_TRUE(world.Open());
  CTabCtrl& tabs = Dialog().Tabs(IDC_STRIP_TABS);
  ASSERT_EQ(tabs.GetItemCount(), 2);
  auto* bar = dynamic_cast<QTabBar*>(tabs.GetWidget());
  ASSERT_TRUE(bar);
  struct Step {
    int tab;
    int mode;
    bool envelope;
  };
  for (const Step step : {Step{1, 1, true}, Step{0, 0, false}, Step{1, 1, true}}) {
    SCOPED_TRACE(step.tab);
    bar->setCurrentIndex(step.tab);  // the operator's click
    EXPECT_EQ(tabs.GetCurSel(), step.tab);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(Dialog().Strip().GetMode(), step.mode);
    EXPECT_EQ(Dialog().GetDlgItem(IDC_ENVELOPE)->IsWindowVisible() != 0, step.envelope);
  }
}

// The continuous time spans: one preview column per periodic preview, fifty a second,
// over the preview's continuous strip (its width less 8 pixels), also after a resize.
TEST_F(SingleWindowTest, TheContinuousTimeSpanIsTheContinuousStripsColumnsOverFifty) {
  ASSERT_TRUE(world.Open());
  for (const int width : {0, 1400}) {
    if (width != 0) Dialog().MoveWindow(10, 10, width, 900);
    SCOPED_TRACE(width);
    const int columns = Dialog().Preview().GetWidget()->width() - 8;
    ASSERT_GT(columns, 100);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f s", columns / 50.0);
    EXPECT_EQ(std::string(Dialog().GetDlgItem(IDC_CONT_SPAN)->GetWindowText()), expected);
    std::snprintf(expected, sizeof expected, "%.1f s", (columns - Dialog().Preview().Trace().width) / 50.0);
    EXPECT_EQ(std::string(Dialog().GetDlgItem(IDC_LNC_SPAN)->GetWindowText()), expected);
  }
}

// Esc pressed on the progress window while the estimate collects cancels it: the
// remaining previews collect nothing and no threshold is sent.
TEST_F(SingleWindowTest, EscOnTheProgressWindowCancelsTheRmsEstimate) {
  ASSERT_TRUE(world.Open());
  Click(IDC_RMS_ESTIMATE);
  world.instance.DrainGlobal();
  CProgressWnd& progress = Dialog().ProgressWindow();
  ASSERT_TRUE(progress.IsWindowVisible());
  // The key is pressed as the first reading moves the bar (its caption changes), so it
  // waits in the queue while the packets are handled.
  struct EscOnFirstStep : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (!pressed && event->type() == QEvent::WindowTitleChange) {
        pressed = true;
        QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      }
      return false;
    }
    bool pressed = false;
  } esc;
  progress.GetWidget()->installEventFilter(&esc);
  std::vector<Packet> previews(100, SingleWorld::Preview(1, 100));
  world.Feed(previews);
  progress.GetWidget()->removeEventFilter(&esc);
  EXPECT_TRUE(esc.pressed);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(Dialog().Pump().RmsCollecting());
  EXPECT_LT(Dialog().Pump().RmsCollector().Count(), 100u);
  EXPECT_TRUE(ThresholdsSent().empty());
}

// What ends the estimate while a reading lets the progress window's messages through (the
// window's close, another channel chosen) ends it there: neither the readings taken so far
// nor the ones that follow send a threshold, to the channel it measured or the one shown
// now.
TEST(SingleWindowRmsEstimate, ACloseOrAChannelChangeDuringAReadingSendsNoThreshold) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
  };
  for (const Case c : {Case{"close", WM_CLOSE, 0}, Case{"next channel", WM_COMMAND, MAKEWPARAM(optiform::ID_NEXT, 0)}}) {
    SCOPED_TRACE(c.name);
    SingleWorld world;
    ASSERT_TRUE(world.Open());
    CDlgSingle& dialog = *world.dialog;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RMS_ESTIMATE, BN_CLICKED), 0);
    ASSERT_TRUE(dialog.Pump().RmsCollecting());
    world.instance.DrainGlobal();
    // Posted as the tenth reading moves the bar (its caption changes): the reading's
    // step lets it through.
    struct AtTenthStep : QObject {
      AtTenthStep(CDlgSingle& dialog, UINT message, WPARAM wParam) : dialog(dialog), message(message), wParam(wParam) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange && dialog.Pump().RmsCollector().Count() == 10 && !posted) {
          posted = true;
          dialog.PostMessage(message, wParam, 0);
        }
        return false;
      }
      CDlgSingle& dialog;
      UINT message;
      WPARAM wParam;
      bool posted = false;
    } trigger(dialog, c.message, c.wParam);
    dialog.ProgressWindow().GetWidget()->installEventFilter(&trigger);
    for (int i = 0; i < 100; ++i) world.instance.Inject(SingleWorld::Preview(1, 100));
    ASSERT_TRUE(world.TickUntil([&] { return trigger.posted && !dialog.Pump().RmsCollecting(); }));
    dialog.ProgressWindow().GetWidget()->removeEventFilter(&trigger);
    platform::ui::testing::PumpUntil([] { return false; }, 300);  // what the window does next
    EXPECT_EQ(dialog.Pump().RmsCollector().Count(), 10u);
    EXPECT_TRUE(world.Sent(qzTYPE_CHANINFO_THRESHOLD_SET).empty());
  }
}

// The interval histograms count time-stamp ticks: 30 a millisecond, and 33000 times as
// many when the status buffer says several instruments run together.
TEST(SingleWindowHistograms, TheIntervalHistogramsFollowTheMultiInstrumentFlag) {
  struct Case {
    uint32_t flag;
    uint64_t ticksPerMs;
  };
  for (const Case c : {Case{0, 30}, Case{1, 30 * 33000ull}}) {
    SCOPED_TRACE(c.flag);
    SingleWorld multi;
    reinterpret_cast<qzSTATUSBUFF*>(multi.instance.views().status)->multiInstrument = c.flag;
    ASSERT_TRUE(multi.Open());
    // 37.5 ms: the second bar of 25 ms.
    const uint64_t interval = c.ticksPerMs * 75 / 2;
    multi.Feed({SingleWorld::Spike(1, 3, 1000), SingleWorld::Spike(1, 3, 1000 + interval)});
    const display::CHistogramWnd& histogram = multi.dialog->Histogram(3);
    EXPECT_EQ(histogram.GetTotal(), 1);
    EXPECT_EQ(histogram.GetBarForInterval(interval), histogram.GetBar(1));
    ASSERT_TRUE(histogram.GetBar(1));
    EXPECT_EQ(histogram.GetBar(1)->count, 1);
  }
}

// Closed and opened again, the window comes back where it was and as large as it was.
TEST(SingleWindowPlacement, TheWindowReopensWithItsSavedPlaceAndSize) {
  SingleWorld world;
  ASSERT_TRUE(world.Open());
  instlib::testing::ExpectReopenedInPlace(*world.dialog, CRect(40, 30, 1283, 874), [&]() -> CWnd* {
    world.dialog->CloseWindow();
    return world.Open() ? world.dialog.get() : nullptr;
  });
}

// Both layouts carry the one title, with the instance after it for an instance other
// than 0.
TEST(SingleWindowTitle, BothLayoutsAreTheConfigurationWindow) {
  struct Case {
    bool configuration;
    unsigned instance;
    const char* title;
  } cases[] = {{true, 0, "Single Neural Channel Configuration"},
               {false, 0, "Single Neural Channel Configuration"},
               {false, 2, "Single Neural Channel Configuration\\Instance2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SingleWorld world(4, c.instance);
    ASSERT_TRUE(world.Open(c.configuration));
    EXPECT_EQ(std::string(world.dialog->GetWindowText()), c.title);
  }
}

TEST_F(SingleWindowTest, TheMainProgramGoingAwayClosesTheWindow) {
  ASSERT_TRUE(world.Open());
  Dialog().PostMessage(WM_USER, qzRESULT_NO_MAIN_PROGRAM, 0);
  EXPECT_TRUE(PumpUntil([&] { return !Dialog().IsWindowVisible(); }, 5000));
  EXPECT_EQ(Dialog().WorkspaceEntryNumber(), 0u);
}

// File > Exit closes the window as its close box does.
TEST_F(SingleWindowTest, FileExitClosesTheWindow) {
  ASSERT_TRUE(world.Open());
  ASSERT_TRUE(Dialog().GetMenu());
  EXPECT_TRUE(Dialog().GetMenu()->Choose(kAppExitCommand));
  EXPECT_TRUE(PumpUntil([&] { return !Dialog().IsWindowVisible(); }));
}

// Each heartbeat marks the unit labels whose unit has a valid model while a histogram
// method sorts the shown channel, and unmarks the others.
TEST_F(SingleWindowTest, TheHeartbeatMarksTheUnitsWithAValidModelWhileAHistogramMethodSorts) {
  ASSERT_TRUE(world.Open());
  const Packet beat = instlib::testing::MakePacket(0x8000, qzTYPE_HEARTBEAT, 0);
  const auto labels = [&] {
    std::string all;
    for (int unit = 1; unit <= 5; ++unit) all += Dialog().GetDlgItem(IDC_UNIT_NAME_1 + unit - 1)->GetWindowText() + ";";
    return all;
  };
  world.cfg()->models[0][2].valid = 1;
  world.Feed({beat});
  EXPECT_EQ(labels(), "Unit 1;Unit 2;Unit 3;Unit 4;Unit 5;") << "no histogram method";
  world.cfg()->chaninfo[0].spkopts |= qzSPKOPT_SORT_HISTPEAK;
  world.Feed({world.Report(1, 0x4D), beat});
  EXPECT_EQ(labels(), "Unit 1;Unit 2 *;Unit 3;Unit 4;Unit 5;");
  world.cfg()->models[0][2].valid = 0;
  world.cfg()->models[0][5].valid = 1;
  world.Feed({beat});
  EXPECT_EQ(labels(), "Unit 1;Unit 2;Unit 3;Unit 4;Unit 5 *;");
  world.cfg()->chaninfo[0].spkopts &= ~qzSPKOPT_SORT_HISTPEAK;
  world.Feed({world.Report(1, 0x4D), beat});
  EXPECT_EQ(labels(), "Unit 1;Unit 2;Unit 3;Unit 4;Unit 5;");
}

// The feature space reports its progress with every frame: the first status pane shows
// each new text, also one that repeats a text another message wrote over meanwhile.
TEST_F(SingleWindowTest, TheFeatureSpaceProgressShowsEachTextThePaneDoesNotShowYet) {
  ASSERT_TRUE(world.Open());
  const auto progress = [&](int done, int total) {
    Dialog().SendMessage(WM_FEATURE_PROGRESS, WPARAM(done), LPARAM(total));
    return Dialog().GetStatusBar().GetPaneText(0);
  };
  EXPECT_EQ(progress(3, 10), "Collecting Waveforms... 3 of 10");
  EXPECT_EQ(progress(3, 10), "Collecting Waveforms... 3 of 10");
  EXPECT_EQ(progress(4, 10), "Collecting Waveforms... 4 of 10");
  Dialog().DisplayMessage("-120 uV", 0);
  EXPECT_EQ(progress(4, 10), "Collecting Waveforms... 4 of 10");
  EXPECT_EQ(progress(0, 0), " ");
}
}  // namespace
}  // namespace single::testing
