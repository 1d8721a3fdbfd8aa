// The modulation window offscreen on a small test instrument: the units listed and
// measured slot by slot, the index counter, deleting units, the empty-table message,
// the settings dialogs' acceptance rules and what they store, stored values out of
// range, auto-pause, and the saved report.

#include "ListenerView/DlgOptions.h"
#include "Modulation/SettingsDialogs.h"
#include "Modulation/tests/ModulationWorld.h"
#include "instlib/testing/PlacementTesting.h"
#include "platform/kernel/Registry.h"

#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace modulation::testing {
namespace {

using platform::ui::testing::MessageBoxRecorder;

// Registry key, under the current user, where the window keeps its options. Tests read it to see
// what a dialog stored and write it to prepare what the window finds on opening.
constexpr const char* kOptionsKey = "Software\\Veltrane\\Modulation\\Options";

// Empty when the value was never written, which lets a test tell "nothing stored" from a stored
// zero.
std::optional<uint32_t> Stored(const char* value) {
  return platform::RegistryTree::CurrentUser().QueryDword(kOptionsKey, value);
}

// Runs `act` on the modal dialog of template `id` once it is up.
void OnDialog(UINT id, std::function<void(CDialog&)> act) {
  // Call this before the command that opens the dialog: a modal dialog holds its caller until it
  // closes, so only a timer running in the dialog's own event loop can reach it. `id` and `act`
  // are copied because the timer fires after this function has returned.
  QTimer::singleShot(10, [id, act] {
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(QApplication::activeModalWidget()));
    // Another dialog, or none, may be in front at this moment. The timer is then set again, so
    // several actions can be queued together and each waits for its own template.
    if (!dialog || dialog->GetTemplateId() != id) return OnDialog(id, act);
    act(*dialog);
  });
}

// Sent, not posted: the button's handler has finished when this returns, so the caller can look at
// the dialog's state straight away.
void Press(CDialog& dialog, int button) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

// Types the range into dialog 135 and presses Apply.
void ApplyRange(const char* low, const char* high, const char* bins) {
  // The capture copies the pointers, not the text, so the arguments must last until the dialog is
  // up; string literals do.
  OnDialog(IDD_FREQUENCY_RANGE, [=](CDialog& dialog) {
    dialog.SetDlgItemText(IDC_LOW_FREQUENCY, low);
    dialog.SetDlgItemText(IDC_HIGH_FREQUENCY, high);
    dialog.SetDlgItemText(IDC_BIN_COUNT, bins);
    Press(dialog, IDOK);
  });
}

// Follows the default five units through the wait and the first second of running, checking rates,
// bins and indexes against values worked out by hand.
TEST(ModulationWindow, MeasuresEveryListedUnitSlotBySlot) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  ASSERT_EQ(world.List().GetItemCount(), 5);
  EXPECT_EQ(world.Cell(0, 0), "fe");
  EXPECT_EQ(world.Cell(4, 1), "1");
  QTreeWidgetItem* head = world.ListWidget()->headerItem();
  EXPECT_EQ(head->text(2).toStdString(), "Mod Index");
  EXPECT_EQ(head->text(3).toStdString(), "Modulation:  0 to 50 Hz in 10 Bins - sample size of 50 ms");
  EXPECT_EQ(world.View().GetState(), listener::kStateWaiting);
  EXPECT_EQ(world.frame->GetIndexLabel().GetWindowText(), "Modulation Index ");
  EXPECT_EQ(world.Index(), "") << "no index before the first refresh";

  // Channel 1 fires once in every slot; channel 2 ten times in the first running slot. Four slots of waiting (the first not counted).
  for (int slot = 0; slot < 4; ++slot) world.Slot({{1, 1}}, 1);
  ASSERT_EQ(world.View().GetState(), listener::kStateRunning);
  // Channel 1 gets its single spike here because the next call feeds channel 2 alone. Without it
  // channel 1 would drop below 20 Hz and no longer sit in one bin.
  world.Feed({Spike(1, 1)});
  world.Slot({{2, 1}}, 10);
  for (int slot = 1; slot < 20; ++slot) world.Slot({{1, 1}}, 1);
  // At the 20th boundary the list shows what 19 samples give: channel 1 always 20 Hz
  // (bin 4), channel 2 four samples at 50 Hz (the last bin) and fifteen at 0 Hz.
  EXPECT_EQ(world.Cell(0, 2), "0.00");
  // Ten spikes stay inside the four-slot window for four samples: 10 / 0.2 s = 50 Hz. After that
  // the window is empty and the rate is 0 Hz.
  EXPECT_EQ(world.Cell(1, 2), "14.21");
  EXPECT_EQ(world.Cell(2, 2), "0.00");
  // Four rows are at 0.00 and one at 14.21, and 14.21 / 5 rounds to 2.84.
  EXPECT_EQ(world.Index(), "2.84") << "the mean over the five rows";
  // Twenty running slots of 50 ms make one second gone; the waiting slots are not charged to the
  // pause.
  EXPECT_EQ(world.Seconds(), "59") << "auto-pause on: the seconds left";
  const CUnitModulation* second = world.View().Table().Find(2, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->histogram[9], 4u);
  // 4 + 16 = 20 samples, one more than the 19 behind the index shown in the list.
  EXPECT_EQ(second->histogram[0], 16u) << "the 20th sample follows the refresh";

  // Another instrument's heartbeats make no slots.
  const int count = world.View().Slots().SlotCount();
  // At five heartbeats a slot these hundred would make twenty slots if they were counted.
  world.Feed(std::vector<Packet>(100, Heartbeat(1)));
  EXPECT_EQ(world.View().Slots().SlotCount(), count);
}

TEST(ModulationWindow, TheDeleteKeyRemovesExactlyTheSelectedUnits) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  // Rows 0, 2 and 4 hold channels 1, 3 and 5. Picking rows that are not neighbours shows that
  // removing one does not shift the deletion onto the wrong unit.
  for (int row : {0, 2, 4}) world.List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  // The key has to arrive at the list, so the list takes the focus first.
  world.ListWidget()->setFocus();
  QTest::keyClick(world.ListWidget(), Qt::Key_Delete);
  ASSERT_EQ(world.List().GetItemCount(), 2);
  // Each row's item data points at its unit's record, so rows and records must still agree after
  // the deletion.
  EXPECT_EQ(reinterpret_cast<const CUnitModulation*>(world.List().GetItemData(0))->channel, 2);
  EXPECT_EQ(reinterpret_cast<const CUnitModulation*>(world.List().GetItemData(1))->channel, 4);
  ASSERT_EQ(world.View().Table().Records().size(), 2u);
  EXPECT_FALSE(world.View().Table().Find(1, 1));
  EXPECT_FALSE(world.View().Table().Find(5, 1));

  // Spikes of the deleted channels 1 and 3 are fed as well, to show that they bring no record back
  // and do not disturb channel 2.
  for (int slot = 0; slot < 2; ++slot) world.Slot({{1, 1}, {2, 1}, {3, 1}}, 2);
  EXPECT_EQ(world.View().Table().Find(2, 1)->ring[0], 2u) << "a kept unit counts on";
}

TEST(ModulationWindow, AnEmptyTableSaysSoAndLeavesTheStateAsItWas) {
  ModulationWorld world(3, 0);
  // Must exist before the window opens, because the message comes up during opening.
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.Open());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoUnitsText);
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused);

  world.frame->SendMessage(WM_COMMAND, ID_ALL_UNITS);
  // Six units on each of the three channels.
  EXPECT_EQ(world.List().GetItemCount(), 18);
  // CheckMenuItem returns the state from before the call, so checking the item again reads it
  // without changing it.
  EXPECT_EQ(world.frame->GetMenu()->CheckMenuItem(ID_ALL_UNITS, MF_CHECKED), UINT(MF_CHECKED));
  // Brings the view to running, a state different from the paused one at opening. Only so can the
  // next message show that an empty table leaves the state alone.
  for (int slot = 0; slot < 4; ++slot) world.Slot({}, 0);
  ASSERT_EQ(world.View().GetState(), listener::kStateRunning);
  // The same command a second time switches the choice off again and empties the table.
  world.frame->SendMessage(WM_COMMAND, ID_ALL_UNITS);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(world.View().GetState(), listener::kStateRunning);
  EXPECT_EQ(world.List().GetItemCount(), 0);

  // Unclassified units of the three spike channels.
  world.frame->SendMessage(WM_COMMAND, ID_UNCLASSIFIED_UNITS);
  EXPECT_EQ(world.List().GetItemCount(), 3);
  // A table with rows starts a new measurement, so the running view goes back to waiting.
  EXPECT_EQ(world.View().GetState(), listener::kStateWaiting);
  world.frame->SendMessage(WM_COMMAND, ID_PAUSE);
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused);
  EXPECT_TRUE(world.frame->GetToolBar().GetToolBarCtrl().IsButtonChecked(ID_PAUSE));
}

TEST(ModulationWindow, TheFrequencyRangeNeedsTwoHertzAndItsRangeChecksKeepTheDialogOpen) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  MessageBoxRecorder boxes;

  // 10 to 11 Hz: the warning, nothing stored.
  ApplyRange("10", "11", "20");
  bool warned = false;
  // Queued together with the range action above. It keeps waiting while the range dialog is in
  // front and acts once Apply has brought up the warning.
  OnDialog(IDD_RANGE_WARNING, [&](CDialog& dialog) {
    warned = true;
    EXPECT_EQ(dialog.GetWindowText(), "Warning");
    Press(dialog, IDOK);
  });
  world.frame->SendMessage(WM_COMMAND, ID_FREQUENCY_RANGE);
  EXPECT_TRUE(warned);
  // Neither the registry nor the settings in use may change when a range is turned down: 11 - 10
  // is only 1 Hz.
  EXPECT_FALSE(Stored("Low Scan Frequency"));
  EXPECT_EQ(world.View().Settings().highHz, 50u);

  // Low 499: the range check refuses it and the dialog stays open until cancelled.
  bool stayed = false;
  OnDialog(IDD_FREQUENCY_RANGE, [&](CDialog& dialog) {
    dialog.SetDlgItemText(IDC_LOW_FREQUENCY, "499");
    Press(dialog, IDOK);
    // Read between the two presses, while the refused dialog should still be on the screen.
    stayed = dialog.IsWindowVisible();
    Press(dialog, IDCANCEL);
  });
  world.frame->SendMessage(WM_COMMAND, ID_FREQUENCY_RANGE);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer between 0 and 498.");
  EXPECT_FALSE(Stored("Low Scan Frequency"));

  // 10 to 12 Hz in 500 bins, from a click on the histogram heading.
  for (int slot = 0; slot < 4; ++slot) world.Slot({}, 0);
  ApplyRange("10", "12", "500");
  QHeaderView* header = world.ListWidget()->header();
  // The header's viewport receives the mouse events, and the point lies 5 pixels inside the
  // histogram section at mid-height. The click opens the modal dialog, hence the action queued
  // before it.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
  EXPECT_EQ(Stored("Low Scan Frequency"), 10u);
  EXPECT_EQ(Stored("Hi Scan Frequency"), 12u);
  EXPECT_EQ(Stored("Num Freq Bins"), 500u);
  // After a change the heading says "window size", where the freshly opened window says "sample
  // size".
  EXPECT_EQ(world.ListWidget()->headerItem()->text(3).toStdString(),
            "Modulation:  10 to 12 Hz in 500 Bins - window size of 50 ms");
  EXPECT_EQ(world.View().GetState(), listener::kStateWaiting) << "the measurement starts again";
  // The records are set up for the new number of bins, not just the heading.
  EXPECT_EQ(world.View().Table().Records()[0]->binCount, 500u);
  EXPECT_EQ(world.View().Sort().column, 4) << "the heading does not sort";
}

TEST(ModulationWindow, TheWindowCountSetsTheSlotTiming) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  MessageBoxRecorder boxes;
  // One action tries both values: 21 is refused and leaves the dialog open, so 4 can be typed into
  // the same dialog and accepted.
  OnDialog(IDD_WINDOW_COUNT, [](CDialog& dialog) {
    dialog.SetDlgItemText(IDC_WINDOW_COUNT, "21");
    Press(dialog, IDOK);
    dialog.SetDlgItemText(IDC_WINDOW_COUNT, "4");
    Press(dialog, IDOK);
  });
  world.frame->SendMessage(WM_COMMAND, ID_WINDOW_COUNT);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer between 1 and 20.");
  EXPECT_EQ(Stored("Num 50 ms windows collected"), 4u);
  // Four 50 ms windows make a 200 ms slot of 20 heartbeats, and 5 slots of 200 ms still give one
  // refresh a second, as 20 slots of 50 ms do by default.
  EXPECT_EQ(world.View().Slots().Timing(), (SlotTiming{5, 200, 20}));
  EXPECT_EQ(world.ListWidget()->headerItem()->text(3).toStdString(),
            "Modulation:  0 to 50 Hz in 10 Bins - window size of 200 ms");

  // 20 heartbeats a slot: four slots of waiting, then five slots to the first refresh.
  for (int slot = 0; slot < 4; ++slot) world.Slot({{1, 1}}, 1);
  ASSERT_EQ(world.View().GetState(), listener::kStateRunning);
  for (int slot = 0; slot < 4; ++slot) world.Slot({{1, 1}}, 1);
  // Four of the five slots have passed, so the index stays empty until the next one.
  EXPECT_EQ(world.Index(), "");
  world.Slot({{1, 1}}, 1);
  EXPECT_EQ(world.Index(), "0.00");
  EXPECT_EQ(world.View().Table().Find(1, 1)->histogram[1], 5u) << "five samples of 4 spikes in 0.8 s: 5 Hz, bin 1";
}

TEST(ModulationWindow, StoredValuesOutOfRangeTakeTheirDefaults) {
  ModulationWorld world;
  auto tree = platform::RegistryTree::CurrentUser();
  // Written before opening, since the window takes its settings from the registry then. Zero
  // windows is below the lowest count of 1, and a range from 20 to 20 Hz spans nothing, so both of
  // its ends fall back together.
  tree.SetDword(kOptionsKey, "Num 50 ms windows collected", 0);
  tree.SetDword(kOptionsKey, "Num Freq Bins", 100000);
  tree.SetDword(kOptionsKey, "Low Scan Frequency", 20);
  tree.SetDword(kOptionsKey, "Hi Scan Frequency", 20);
  ASSERT_TRUE(world.Open());
  const Settings& settings = world.View().Settings();
  EXPECT_EQ(std::tie(settings.lowHz, settings.highHz, settings.bins, settings.windows),
            std::make_tuple(0u, 50u, 10u, 1u));
  EXPECT_EQ(world.View().Slots().Timing(), (SlotTiming{20, 50, 5}));
  EXPECT_EQ(world.View().Table().Records()[0]->binCount, 10u);
}

TEST(ModulationWindow, TheTimingOptionsStoreThePauseAndTheRunPausesItself) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  OnDialog(IDD_OPTIONS, [](CDialog& dialog) {
    dialog.SetDlgItemText(IDC_PAUSE_SECONDS, "1");
    Press(dialog, IDOK);
  });
  world.frame->SendMessage(WM_COMMAND, ID_TIMING_OPTIONS);
  EXPECT_EQ(Stored("PauseSeconds"), 1u);
  EXPECT_EQ(world.View().GetState(), listener::kStateWaiting) << "nothing restarts";
  // Four slots of waiting, then twenty of 50 ms, which use up the one second.
  for (int slot = 0; slot < 4 + 20; ++slot) world.Slot({}, 0);
  EXPECT_EQ(world.Seconds(), "0");
  // The counter reaching zero does not pause the run; the following slot does.
  EXPECT_EQ(world.View().GetState(), listener::kStateRunning);
  world.Slot({}, 0);
  EXPECT_EQ(world.View().GetState(), listener::kStatePaused) << "one second of slots";
}

TEST(ModulationWindow, SaveRepeatsTheIndexCounterAndAFileThatCannotBeOpenedIsSaid) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  // A fixed clock makes the report's date line predictable. Months count from 0 and years from
  // 1900, so 2 and 124 give March 2024.
  world.View().SetClock([] {
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
    return t;
  });
  const std::string path = world.instance.environment().folder() + "/report.txt";
  std::string asked = path;
  // Holds `asked` by reference, so assigning a new path redirects the next save. The earlier
  // responder has to be put back before `asked` goes out of scope.
  auto previous = SetFileDialogResponder([&](const FileDialogRequest&) { return std::optional<std::string>(asked); });
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Saved before any refresh: the global index is blank as in the window, while each row already
  // has 0.00.
  EXPECT_EQ(text.str(),
            "*Spike Modulation\n*\n*  7 March 2024      9:05:03\n*\n*Global Index =\t\n*\n"
            "*             Chan\t  Unit\tMod Index\n******************\t******\t*********\n"
            "                fe\t     1\t   0.00\n                fe\t     1\t   0.00\n"
            "                fe\t     1\t   0.00\n                fe\t     1\t   0.00\n"
            "                fe\t     1\t   0.00\n");

  MessageBoxRecorder boxes;
  asked = world.instance.environment().folder() + "/no/such/folder/report.txt";
  world.frame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  SetFileDialogResponder(previous);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to open the file");
  EXPECT_FALSE(std::filesystem::exists(asked));
}

// Closed and opened again, the window comes back where it was and as large as it was.
TEST(ModulationWindow, TheWindowReopensWithItsSavedPlaceAndSize) {
  ModulationWorld world;
  ASSERT_TRUE(world.Open());
  // The old window is destroyed before a new frame is made, so its place is stored by the time the
  // new one opens. The helper must go on with the returned frame, because the assignment deletes
  // the old one; null reports that opening failed.
  instlib::testing::ExpectReopenedInPlace(*world.frame, CRect(40, 30, 940, 680), [&]() -> CWnd* {
    world.frame->DestroyWindow();
    world.frame = std::make_unique<CMainFrame>();
    return world.Open() ? world.frame.get() : nullptr;
  });
}

}  // namespace
}  // namespace modulation::testing
