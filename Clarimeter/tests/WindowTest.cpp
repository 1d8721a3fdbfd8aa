// The signal-to-noise window offscreen on a small test instrument: the listed units and
// their numbers, the counter, selection both ways, sorting, the font keys, the options,
// the saved report, and the unattended end of a background run.

#include "ListenerView/DlgOptions.h"
#include "Clarimeter/core/SnrReports.h"
#include "Clarimeter/tests/ClarimeterWorld.h"
#include "Optiform/CDlgMindaraSession.h"
#include "Optiform/testing/SessionDialogResponder.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/testing/ChildProcess.h"
#include "instlib/testing/PlacementTesting.h"
#include "platform/kernel/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace clarimeter::testing {
namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;

std::string Global(const char* section, const char* entry) {
  CString text;
  COvoProfile("Clarimeter", 0).GetGlobalProfileString(text, section, entry, "");
  return std::string(text);
}

TEST(ClarimeterWindow, ListsTheDefinedUnitsAndMeasuresTheirSpikes) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  ASSERT_EQ(world.List().GetItemCount(), 5);
  EXPECT_EQ(world.Cell(0, 0), "fe");
  EXPECT_EQ(world.Cell(4, 1), "1");
  EXPECT_EQ(world.View().GetState(), listener::kStateRunning);
  EXPECT_EQ(world.frame->GetCounterLabel().GetWindowText(), "Seconds ");

  // Two waveforms of channel 1 unit 1, one of a unit that is not listed, one of unit 255,
  // and an event of channel 6 whose payload holds no samples.
  world.Feed({Spike(1, 1, 0, 4), Spike(1, 1, 8, 4), Spike(2, 3, 0, 1), Spike(3, 255, 0, 1),
              instlib::testing::MakePacket(6, 0, 3, {1, 2, 3})});
  world.Heartbeats(100);  // one second
  EXPECT_EQ(world.Cell(0, 2), "2");
  // Means 4, 8, ... 192 in quarter steps: 1 .. 48, the zeros past 48 count: signal 48.
  EXPECT_EQ(world.Cell(0, 3), "48");
  // Every sample of the second waveform 4 off the mean: 2.828 x sqrt(16 / 2) / 4.
  EXPECT_EQ(world.Cell(0, 4), "2.00");
  EXPECT_EQ(world.Cell(0, 5), "24.00");
  EXPECT_EQ(world.Cell(1, 2), "0");
  EXPECT_EQ(world.View().Units()[(3 - 1) * 6 + 255 % 6]->count, 0u);
  EXPECT_EQ(world.frame->GetCounter().GetWindowText(), "59");
  world.Heartbeats(100);
  EXPECT_EQ(world.frame->GetCounter().GetWindowText(), "58");

  // A second instrument's heartbeats do not count.
  world.Feed(std::vector<Packet>(200, Heartbeat(1)));
  EXPECT_EQ(world.frame->GetCounter().GetWindowText(), "58");
}

TEST(ClarimeterWindow, AClickAnnouncesTheSelectedUnitsAndReceivedSelectionsSelectRows) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  world.instance.DrainLocal();
  QTreeWidget* tree = world.ListWidget();
  const QRect row1 = tree->visualItemRect(tree->topLevelItem(1));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row1.center());
  const auto sent = world.instance.DrainLocal();
  ASSERT_EQ(sent.size(), 1u);
  const auto* packet = reinterpret_cast<const qzPKT_CHAN_SELECTION*>(sent[0].data());
  EXPECT_EQ(packet->header.type, qzTYPE_CHAN_SELECTION);
  EXPECT_EQ(packet->focus, 2u);
  EXPECT_EQ(packet->selected[1], 0x0002);
  EXPECT_EQ(packet->selected[0], 0);
  EXPECT_EQ(std::string(world.frame->GetStatusBar().GetPaneText(0)), "1 Selected Unit");

  // Another program selects unit 1 of channels 3 and 4, focus on 4.
  qzPKT_CHAN_SELECTION received;
  qzInitChanSelectionPacket(&received, 1, 4);
  received.header.dlen = 1 + (2 * 6 + 3) / 4;
  received.selected[2] = 0x0002;
  received.selected[3] = 0xFFFF;
  const auto* words = reinterpret_cast<const uint32_t*>(&received);
  world.Feed({Packet(words, words + qzPKT_HEADER_WORDS + received.header.dlen)});
  std::vector<bool> selected;
  for (int i = 0; i < 5; ++i) selected.push_back(world.List().GetItemState(i, LVIS_SELECTED));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_TRUE(world.List().GetItemState(3, LVIS_FOCUSED));
}

// Counts the list's selection updates: each is a pass over the selection and a repaint.
class CountingSelection : public QItemSelectionModel {
 public:
  using QItemSelectionModel::QItemSelectionModel;
  void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    ++updates;
    QItemSelectionModel::select(index, command);
  }
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
    ++updates;
    QItemSelectionModel::select(selection, command);
  }
  int updates = 0;
};

// A selection packet is one update of the list, however many rows it names.
TEST(ClarimeterWindow, ASelectionPacketIsOneBatchedUpdateOfTheList) {
  constexpr uint32_t kChannels = 96;
  ClarimeterWorld world(kChannels, kChannels);
  for (uint32_t c = 1; c <= kChannels; ++c)
    for (uint32_t unit = 2; unit <= 3; ++unit) world.DefineUnit(c, unit);
  ASSERT_TRUE(world.Open());
  QTreeWidget* tree = world.ListWidget();
  const int rows = world.List().GetItemCount();
  ASSERT_EQ(rows, int(3 * kChannels));
  auto* counting = new CountingSelection(tree->model(), tree);
  tree->setSelectionModel(counting);

  struct Case {
    const char* name;
    uint16_t flags;  // every channel's unit mask
    uint32_t focus;  // local channel number, 0 for none
    int selectedRows;
  };
  const Case cases[] = {
      {"every unit of every channel", 0xFFFF, 7, rows},
      {"unit 2 of every channel", 0x0004, 0, int(kChannels)},
      {"nothing", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzPKT_CHAN_SELECTION received;
    qzInitChanSelectionPacket(&received, 1, c.focus);
    received.header.dlen = 1 + (2 * kChannels + 3) / 4;
    for (uint32_t k = 0; k < kChannels; ++k) received.selected[k] = c.flags;
    counting->updates = 0;
    const auto* words = reinterpret_cast<const uint32_t*>(&received);
    world.Feed({Packet(words, words + qzPKT_HEADER_WORDS + received.header.dlen)});
    EXPECT_LE(counting->updates, 2);
    // The selection model is the list's selection (the rows' own marks follow it; the
    // test's model is not wired to them).
    int selected = 0;
    for (int i = 0; i < rows; ++i) selected += counting->isRowSelected(i, QModelIndex()) ? 1 : 0;
    EXPECT_EQ(selected, c.selectedRows);
    if (c.focus != 0) {
      ASSERT_TRUE(counting->currentIndex().isValid());
      EXPECT_TRUE(counting->isRowSelected(counting->currentIndex().row(), QModelIndex()));
    }
  }
}

TEST(ClarimeterWindow, HeadingsSortNoiseDescendingFirstAndFontKeysStep) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  world.Feed({Spike(2, 1, 0, 4), Spike(2, 1, 8, 4), Spike(4, 1, 0, 4), Spike(4, 1, 40, 4)});
  world.Heartbeats(100);
  QHeaderView* header = world.ListWidget()->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
  EXPECT_EQ(world.View().Sort().column, 4);
  EXPECT_EQ(world.Cell(0, 4), "10.00") << "the noisiest first";
  EXPECT_EQ(world.Cell(1, 4), "2.00");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
  EXPECT_EQ(world.Cell(4, 4), "10.00");
  EXPECT_EQ(world.View().Sort().direction, -1);

  QTest::keyClick(world.ListWidget(), Qt::Key_Minus, {}, -1);
  EXPECT_EQ(world.List().GetFontSize(), 55);
  QTest::keyClick(world.ListWidget(), Qt::Key_Plus, {}, -1);
  QTest::keyClick(world.ListWidget(), Qt::Key_Plus, {}, -1);
  EXPECT_EQ(world.List().GetFontSize(), 115);
  EXPECT_NEAR(world.ListWidget()->font().pointSizeF(), 11.5, 0.01);
}

TEST(ClarimeterWindow, PauseAndTheUnitOptionsRestartTheMeasurement) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  world.Feed({Spike(1, 1, 0, 4), Spike(1, 1, 8, 4)});
  world.frame->SendMessage(WM_COMMAND, ID_PAUSE);
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused);
  EXPECT_TRUE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(ID_PAUSE));
  EXPECT_EQ(world.Cell(0, 2), "2") << "pausing shows the values";
  world.Feed({Spike(1, 1, 0, 4)});
  EXPECT_EQ(world.View().Units()[6 + 1 - 6]->count, 2u) << "paused: spikes are not added";

  world.frame->SendMessage(WM_COMMAND, ID_UNCLASSIFIED_UNITS);
  EXPECT_EQ(world.List().GetItemCount(), 11) << "unit 0 of the six channels and the five sorted";
  world.frame->SendMessage(WM_COMMAND, ID_ALL_UNITS);
  EXPECT_EQ(world.List().GetItemCount(), 36);
  EXPECT_EQ(world.frame->GetMenu()->CheckMenuItem(ID_ALL_UNITS, MF_CHECKED), UINT(MF_CHECKED));
  EXPECT_EQ(world.View().GetState(), listener::kStateRunning);
  EXPECT_EQ(world.View().Units()[1]->count, 0u) << "new records";
}

TEST(ClarimeterWindow, TheOptionsDialogEnablesTheSecondsWithItsBoxAndStoresThem) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  QTimer::singleShot(0, [] {
    CWnd* dialog = CWnd::FromWidget(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    auto* box = dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(IDC_PAUSE_AFTER)->GetWidget());
    EXPECT_TRUE(dialog->GetDlgItem(IDC_PAUSE_SECONDS)->IsWindowEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_PAUSE_SECONDS)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SECONDS_TEXT)->IsWindowEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    auto* seconds = dynamic_cast<QLineEdit*>(dialog->GetDlgItem(IDC_PAUSE_SECONDS)->GetWidget());
    seconds->selectAll();
    QTest::keyClicks(seconds, "5");
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  world.frame->SendMessage(WM_COMMAND, ID_OPTIONS);
  EXPECT_EQ(world.View().PauseSeconds(), 5u);
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryDword("Software\\Veltrane\\Clarimeter\\Options", "PauseSeconds"),
            5u);
  world.Heartbeats(100);
  EXPECT_EQ(world.frame->GetCounter().GetWindowText(), "4");
  world.Heartbeats(500);
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused) << "auto-pause after 5 seconds";
  EXPECT_TRUE(world.frame->IsWindow()) << "an attended run stays open";
}

TEST(ClarimeterWindow, SaveWritesTheReportAndAFileThatCannotBeOpenedIsSaid) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  world.Feed({Spike(1, 1, 0, 4), Spike(1, 1, 8, 4)});
  world.Heartbeats(100);
  world.View().SetClock([] {
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
    return t;
  });
  const std::string path = world.instance.environment().folder() + "/report.txt";
  std::string asked = path;
  auto previous = SetFileDialogResponder([&](const FileDialogRequest&) { return std::optional<std::string>(asked); });
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  std::ifstream in(path);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "* Signal To Noise measurements");
  EXPECT_EQ(second, "*  7 March 2024      9:05:03");

  MessageBoxRecorder boxes;
  asked = world.instance.environment().folder() + "/no/such/folder/report.txt";
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  SetFileDialogResponder(previous);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to open the file");
  EXPECT_FALSE(std::filesystem::exists(asked));
}

// On a research cart, what the operator saves is archived too, once the session is
// named: the dialog asks for what is missing and its answers are kept.
TEST(ClarimeterWindow, SaveOnAResearchCartAsksForTheSessionAndArchives) {
  ClarimeterWorld world;
  platform::RegistryTree(world.instance.environment().machineConfigFolder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", "mindara");
  ASSERT_TRUE(world.Open());
  world.View().SetClock([] {
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5;
    return t;
  });
  const std::string path = world.instance.environment().folder() + "/report.txt";
  auto previous = SetFileDialogResponder([&](const FileDialogRequest&) { return std::optional<std::string>(path); });
  optiform::testing::SessionDialogResponder answer([](CDlgMindaraSession& session) {
    optiform::testing::SessionDialogResponder::Type(session, "P7", "C2");
    return true;
  });
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  const std::string archive =
      world.instance.environment().rootFolder() + "/data.archives/P7.2024.03.05/Documents/P7.C2.2024.03.05.SNR.txt";
  EXPECT_EQ(answer.asked, 1);
  EXPECT_TRUE(std::filesystem::exists(archive));
  // The session is known now: a second save archives without asking.
  std::filesystem::remove(archive);
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  answer.Stop();
  SetFileDialogResponder(previous);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_TRUE(std::filesystem::exists(archive));
}

TEST(ClarimeterWindow, AnEmptyListSaysSoWhenAttended) {
  ClarimeterWorld world(3, 0);
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoUnitsText);
  EXPECT_EQ(world.View().GetState(), listener::kStateRunning);
}

TEST(ClarimeterWindow, ABackgroundRunEndsAfterSixtySecondsWithItsOutputs) {
  ClarimeterWorld world(6, 5, true);
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  EXPECT_FALSE(world.frame->IsWindowVisible());
  EXPECT_TRUE(world.View().AutoPause());
  EXPECT_EQ(world.View().PauseSeconds(), 60u);
  world.Feed({Spike(1, 1, 0, 4), Spike(1, 1, 8, 4), Spike(2, 1, 0, 4), Spike(2, 1, 40, 4)});
  world.Heartbeats(5990);
  EXPECT_TRUE(world.frame->IsWindow());
  world.Heartbeats(20);
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); })) << "the program closes itself";
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string summary = Global("Summary", "Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool was last run on  ", 0), 0u) << summary;
  EXPECT_NE(summary.find("Highest SNR = 24.004   Lowest SNR = 5.201"), std::string::npos) << summary;
  const auto reports = std::filesystem::directory_iterator(world.instance.environment().rootFolder() + "/Diagnostics");
  EXPECT_EQ(std::distance(begin(reports), end(reports)), 1);
}

// Heartbeats that stop while the main program runs on (its instrument stopped) would hold
// the run for ever: it ends once none has come for its limit, and says why.
TEST(ClarimeterWindow, ABackgroundRunWhoseHeartbeatsStopEndsAndSaysWhy) {
  ClarimeterWorld world(6, 5, true);
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  world.View().quietLimitMs = 1500;
  world.Feed({Spike(1, 1, 0, 4), Spike(2, 1, 0, 4)});
  world.Heartbeats(100);
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); })) << "the program closes itself";
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string summary = Global("Summary", "Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool could not run on  ", 0), 0u) << summary;
  EXPECT_NE(summary.find("no data came from the instrument for 2 seconds"), std::string::npos) << summary;
}

// A background run that measured nothing reports no statistics made of nothing: its
// summary says why it could not run, it writes no diagnostics report, and the program's
// status says the run did not do its work. Without a unit to list it ends at once; with
// units that got no spike, after its minute.
struct NothingMeasured {
  const char* name;
  uint32_t sorted;  // units defined on this many of the 3 channels
  int heartbeats;   // then this many of the instrument's heartbeats, no spike among them
  const char* why;
};

void PrintTo(const NothingMeasured& c, std::ostream* out) { *out << c.name; }

class ABackgroundRunThatMeasuredNothing : public ::testing::TestWithParam<NothingMeasured> {};

TEST_P(ABackgroundRunThatMeasuredNothing, SaysSoAndReportsNoStatistics) {
  const NothingMeasured& c = GetParam();
  ClarimeterWorld world(3, c.sorted, true);
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  if (c.heartbeats > 0) world.Heartbeats(c.heartbeats);
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); })) << "the program closes itself";
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string summary = Global("Summary", "Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool could not run on  ", 0), 0u) << summary;
  EXPECT_NE(summary.find(c.why), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Insufficient channels"), std::string::npos) << summary;
  EXPECT_FALSE(std::filesystem::exists(world.instance.environment().rootFolder() + "/Diagnostics"));
  EXPECT_EQ(world.View().EndUnfinishedRun(), std::string("The Signal to Noise tool could not run: ") + c.why + ".");
}

const NothingMeasured kNothingMeasured[] = {
    {"NoUnitListed", 0, 0, "no channel had a unit to measure"},
    {"NoSpikeCame", 3, 6010, "no spike came from any unit listed"},
};

INSTANTIATE_TEST_SUITE_P(Unattended, ABackgroundRunThatMeasuredNothing, ::testing::ValuesIn(kNothingMeasured),
                         [](const auto& info) { return std::string(info.param.name); });

// An electrode test killed with the channels changed left the user's settings kept: the
// background run that takes the turn after it sends them back and waits until the
// instrument holds them. One whose channels never come back (nobody takes its requests
// here) waits only as long as the instrument's heartbeats say it had time to: then it
// gives up without measuring, naming the channels.
TEST(ClarimeterWindow, ABackgroundRunWhoseChannelsDoNotComeBackGivesUpNamingThem) {
  ClarimeterWorld world(6, 5, true);
  instlib::testing::ChildProcess killed([] {
    if (qzOpen(0, 0) != 0) return 1;
    auto user = std::make_unique<qzCFGBUFF>();
    std::memcpy(user.get(), qzGetCfgBuffer(0), sizeof(qzCFGBUFF));
    user->chaninfo[1].smpgroup = 2;  // channel 2 sampled, as its user had it
    static qzSettingsKeeper keeper;
    if (!keeper.Keep(*user, {}, 0)) return 2;
    instlib::testing::ChildProcess::SignalReady();
    for (;;) pause();
  });
  ASSERT_TRUE(killed.WaitReady());
  killed.Kill(SIGKILL);
  killed.Wait();

  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  world.Feed({Spike(1, 1, 0, 4), Spike(2, 1, 0, 4)});
  const int limit = int(SettingsBack::kHeartbeatLimit);
  world.Heartbeats(limit - 10);
  EXPECT_TRUE(world.frame->IsWindow()) << "it waits for the settings";
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused) << "it measures nothing meanwhile";
  world.Heartbeats(20);
  ASSERT_TRUE(PumpUntil([&] { return !world.frame->IsWindow(); })) << "the program closes itself";
  EXPECT_TRUE(boxes.boxes.empty());
  const std::string why = "1 channel still had the settings of an electrode test that ended: 2";
  const std::string summary = Global("Summary", "Signal To Noise");
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool could not run on  ", 0), 0u) << summary;
  EXPECT_NE(summary.find(why), std::string::npos) << summary;
  EXPECT_EQ(world.View().EndUnfinishedRun(), "The Signal to Noise tool could not run: " + why + ".");
}

// Closed and opened again, the window comes back where it was and as large as it was.
TEST(ClarimeterWindow, TheWindowReopensWithItsSavedPlaceAndSize) {
  ClarimeterWorld world;
  ASSERT_TRUE(world.Open());
  instlib::testing::ExpectReopenedInPlace(*world.frame, CRect(40, 30, 940, 680), [&]() -> CWnd* {
    world.frame->DestroyWindow();
    world.frame = std::make_unique<CMainFrame>(false);
    return world.Open() ? world.frame.get() : nullptr;
  });
}

}  // namespace
}  // namespace clarimeter::testing
