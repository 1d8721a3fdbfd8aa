// The raster's window offscreen on a small test instrument.
#include "Raster/tests/RasterWorld.h"
#include "Raster/core/RcfFile.h"
#include "instlib/testing/PlacementTesting.h"
#include "platform/kernel/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

namespace raster::testing {
namespace {

using platform::ui::testing::Arrangement;
using platform::ui::testing::DeliverPostedMessages;
using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::RightClick;

// Nothing is clicked or loaded before the checks, so they pin what the window shows by itself:
// split off, play on, and None in the scale box while no line is selected. The seven lines come
// from the channels that RasterWorld configures plus the comment line.
TEST(RasterWindow, FreshStartShowsTheDefaultsAndTheConfiguredLines) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  CString rate;
  world.frame->RateBox().GetWindowText(rate);
  // The number is padded with blanks to three characters, so the two leading spaces belong to the
  // expected text.
  EXPECT_EQ(std::string(rate), "  2 sec/div");
  EXPECT_EQ(world.Model().Order().size(), 7u);  // four front ends, digital, serial, comments
  EXPECT_TRUE(world.frame->PlaybackBar().GetToolBarCtrl().IsButtonChecked(ID_PLAY));
  EXPECT_TRUE(world.frame->PlaybackBar().GetToolBarCtrl().IsButtonChecked(ID_SINGLE_LINE));
  CString scale;
  world.frame->ScaleEdit().GetWindowText(scale);
  EXPECT_EQ(std::string(scale), "None");
  EXPECT_GT(world.View().LabelWidth(), 0);
  EXPECT_EQ(world.Model().ReferenceInstrument(), 0);
}

TEST(RasterWindow, SpikesAndHeartbeatsFillAndDrawColumns) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // These packets all land in the column still open, column 0. The group packet carries one sample
  // for each sampled channel in list order: -500 for channel 1 and 900 for channel 2.
  world.Feed({SpikePacket(1, 1), SpikePacket(3, 0), GroupPacket(-500, 900)});
  world.Heartbeats(1);  // closes column 0
  EXPECT_EQ(world.Model().Column(), 1);
  // Each unit sets the bit of its own number, so the spike of unit 1 gives 1 << 1 = 2.
  EXPECT_EQ(world.Model().BinAt(1, 0).flags, 2u);
  EXPECT_EQ(world.Model().BinAt(1, 0).min, -500);
  EXPECT_EQ(world.Model().BinAt(2, 0).max, 900);
  RasterPainter& painter = world.View().Painter();
  const int x = painter.ColumnX(0);
  const int y = painter.Centre(world.Model().Position(LineId(1, 0))) - 1;
  const qzCOLORTABLE* table = nullptr;
  // An assertion and not an expectation, because the table pointer is dereferenced right below and
  // stays null if the call fails.
  ASSERT_EQ(qzGetColorTable(&table, 0), 0);
  // The colour table keeps red in the low byte, as a COLORREF does, so the entry is converted
  // before it is compared with a pixel of the kept image.
  EXPECT_EQ(world.Pixel(x, y), FromColorRef(table->colors[48 + 10]));  // unit 1
  // At the rate of a fresh start a column takes two heartbeats, except that the very first
  // heartbeat closes column 0 alone. Twenty more therefore close ten columns: 1 + 20 / 2 = 11.
  world.Heartbeats(2 * 10);
  EXPECT_EQ(world.Model().Column(), 11);
}

// Copy (the menu command, Ctrl+C and Ctrl+Insert) puts the drawn raster on the clipboard
// as a picture.
TEST(RasterWindow, CopyPutsTheDrawnRasterOnTheClipboardAsAPicture) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  world.Feed({SpikePacket(1, 1), SpikePacket(3, 0), GroupPacket(-500, 900)});
  world.Heartbeats(3);
  QWidget* view = world.View().GetWidget();
  // Qt gives keyboard focus only inside the active window; without this the wait for hasFocus
  // below would time out.
  QApplication::setActiveWindow(world.frame->GetWidget());
  // The first way sends the command straight to the frame, while the two key ways start at the
  // view's widget and so also prove that the keys are bound to the command.
  const std::function<void()> copies[] = {
      [&] { world.Command(ID_EDIT_COPY); },
      [&] { QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier); },
      [&] { QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier); },
  };
  for (size_t k = 0; k < std::size(copies); ++k) {
    SCOPED_TRACE(::testing::Message() << "copy " << k);
    world.View().SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return view->hasFocus(); }));
    // Emptied before each copy, and the emptying waited for, so that a picture left by the round
    // before cannot make this round pass.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(PumpUntil([] { return QApplication::clipboard()->image().isNull(); }));
    copies[k]();
    ASSERT_TRUE(PumpUntil([] { return !QApplication::clipboard()->image().isNull(); }));
    // QImage finds pictures of different formats unequal even when they look the same, so both
    // sides are brought to RGB32 first.
    const QImage drawn = world.View().Surface().Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), drawn);
  }
  // Shows that the pictures compared above were of a real size and not some tiny surface that
  // would match trivially.
  EXPECT_GT(world.View().Surface().Image().width(), 100);
}

// Message WM_USER+51 selects that entry of the rate combo box.
TEST(RasterWindow, TheRateMessageSelectsItsEntry) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // The indices run from slow to fast: 0 is 25 sec/div, 3 is 10 and 8 is 1. Each step picks an
  // entry other than the one shown before it, starting from the default of 2 sec/div, so a message
  // that did nothing would be noticed.
  for (const auto& [index, text] :
       {std::pair{3, " 10 sec/div"}, std::pair{0, " 25 sec/div"}, std::pair{8, "  1 sec/div"}}) {
    // Posted and not sent: the message waits in the queue until PumpUntil runs the loop, so the
    // selection cannot be checked at once.
    world.frame->PostMessage(WM_RASTER_RATE, WPARAM(index), 0);
    EXPECT_TRUE(PumpUntil([&] { return world.frame->RateBox().GetCurSel() == index; })) << text;
    CString shown;
    world.frame->RateBox().GetWindowText(shown);
    EXPECT_EQ(std::string(shown), text);
  }
}

TEST(RasterWindow, ClickSelectsAndTellsTheOtherPrograms) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // Discards what opening the window has sent, so that the packets read below come from the click.
  world.instance.DrainLocal();
  RasterPainter& painter = world.View().Painter();
  const int y = painter.Centre(world.Model().Position(LineId(2, 0)));
  world.View().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, y));
  world.instance.Tick();
  // With one line per channel a click takes the whole channel, which sets all sixteen bits of its
  // mask.
  EXPECT_EQ(world.Model().Mask(2), 0xFFFF);
  CString text;
  world.frame->SelectedLineEdit().GetWindowText(text);
  EXPECT_EQ(std::string(text), "elec002");
  world.frame->ScaleEdit().GetWindowText(text);
  // The first two bytes of the text are left out of the comparison. The value is 8191 * 8191 /
  // 32764 = 2047.75, shown without its fraction.
  EXPECT_EQ(std::string(text).substr(2), " 2047 uV");  // 8191 of 32764 at 8191 uV
  bool selectionSent = false;
  for (const Packet& p : world.instance.DrainLocal()) {
    const auto* header = reinterpret_cast<const qzPKT_HEADER*>(p.data());
    if (header->type == 0xE2) {
      const auto* selection = reinterpret_cast<const qzPKT_CHAN_SELECTION*>(p.data());
      // The array counts channels from 0 and the focus from 1, so channel 2 is selected[1] but
      // focus 2. The result is assigned anew for each selection packet, so the last one sent
      // decides.
      selectionSent = selection->selected[1] == 0xFFFF && selection->focus == 2;
    }
  }
  EXPECT_TRUE(selectionSent);
}

// Dragging must not flood the instrument with requests: moves are held back until the slider
// rests, and releasing it sends once more.
TEST(RasterWindow, SliderSettlesOnceAfterMovingAndOnceAtTheEnd) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // A range request needs a selected line; position 0 is channel 1. The drain after it removes
  // earlier packets from the count.
  world.Model().Click({0}, ClickModifier::None);
  world.instance.DrainGlobal();
  world.frame->ScaleSlider().SetPos(3);
  world.frame->OnSliderScroll(TB_THUMBTRACK);
  world.frame->ScaleSlider().SetPos(4);
  world.frame->OnSliderScroll(TB_THUMBTRACK);
  // Counts by draining, so each call sees only the requests sent since the call before.
  auto rangeRequests = [&] {
    size_t n = 0;
    for (const Packet& p : world.instance.DrainGlobal())
      if (reinterpret_cast<const qzPKT_HEADER*>(p.data())->chid == qzCHID_CONFIG) ++n;
    return n;
  };
  EXPECT_EQ(rangeRequests(), 0u);
  size_t settled = 0;
  // The request comes only after a pause in the moves, so the loop keeps ticking and adds up the
  // counts, since every drain forgets what it has returned.
  EXPECT_TRUE(PumpUntil([&] {
    world.instance.Tick();
    settled += rangeRequests();
    return settled > 0;
  }));
  // The two moves, to 3 and to 4, are merged into a single request.
  EXPECT_EQ(settled, 1u);
  // The end of the drag sends its own request without the pause, even though the position has not
  // changed since the settled one.
  world.frame->OnSliderScroll(TB_ENDTRACK);
  world.instance.Tick();
  EXPECT_EQ(rangeRequests(), 1u);
}

TEST(RasterWindow, ModesTogglesAndSortsThroughTheCommands) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  world.Command(ID_PAUSE);  // the click has not checked it: it is checked again
  CToolBarCtrl& bar = world.frame->PlaybackBar().GetToolBarCtrl();
  // A real click toggles the button before its command arrives, and the handler goes by that
  // state. The test has to set the check itself to imitate the click, here and for split below.
  bar.CheckButton(ID_PAUSE, TRUE);
  world.Command(ID_PAUSE);
  EXPECT_TRUE(world.Model().Paused());
  EXPECT_FALSE(bar.IsButtonChecked(ID_PLAY));
  // Imitates a second click on the pressed button: the command neither resumes nor leaves the
  // button up, but puts the check back.
  bar.CheckButton(ID_PAUSE, FALSE);
  world.Command(ID_PAUSE);  // pausing while paused
  EXPECT_TRUE(world.Model().Paused());
  EXPECT_TRUE(bar.IsButtonChecked(ID_PAUSE));
  bar.CheckButton(ID_SPLIT, TRUE);
  world.Command(ID_SPLIT);
  EXPECT_FALSE(world.Model().SingleLine());
  EXPECT_FALSE(bar.IsButtonChecked(ID_SINGLE_LINE));
  world.Command(ID_SORT_UNITS);
  // All lines are selected before maximizing, so the size can be checked on whichever line the
  // sort has put first.
  world.Command(ID_EDIT_SELECT_ALL);
  world.Command(ID_MAXIMIZE);
  EXPECT_EQ(world.Model().Size(world.Model().Order()[0]), 9);
  world.Command(ID_CLEAR_ALL);
  EXPECT_TRUE(world.Model().Order().empty());
  world.Command(ID_ADD_ALL);
  EXPECT_FALSE(world.Model().Order().empty());
}

// The channel tool bar docks right of the playback tool bar and the level-of-criticality
// tool bar right of that, on one row while the frame is wide enough; a narrower frame
// moves the bar that no longer fits to the next row; a hidden bar's place goes to the next.
TEST(RasterWindow, ToolBarsShareTheirRowWhileTheFrameIsWideEnough) {
  RasterWorld world;
  CMainFrame& frame = *world.frame;
  const int wide = 1900;
  ASSERT_TRUE(world.Open(wide, 500));
  // Window rectangles are in screen coordinates, so the bars and the view can be compared with
  // each other directly.
  const auto place = [](CWnd& bar) {
    CRect rect;
    bar.GetWindowRect(&rect);
    return rect;
  };
  // A precondition of the checks that follow: if the bars grew wider than the frame, the failure
  // would name the width and not the docking.
  ASSERT_LE(frame.PlaybackBar().GetBarWidth() + frame.ChannelBar().GetBarWidth() + frame.LevelBar().GetBarWidth(),
            frame.GetWidget()->width())
      << "the test's frame is wide enough for all three";
  CRect playback = place(frame.PlaybackBar()), channel = place(frame.ChannelBar()), level = place(frame.LevelBar());
  EXPECT_EQ(channel.top, playback.top);
  EXPECT_EQ(channel.left, playback.right);
  EXPECT_EQ(level.top, playback.top);
  EXPECT_EQ(level.left, channel.right);
  CRect view;
  world.View().GetWindowRect(&view);
  EXPECT_EQ(view.top, playback.bottom) << "the view starts under the one row";

  world.Command(ID_VIEW_CHANNEL_BAR);
  EXPECT_FALSE(frame.ChannelBar().IsWindowVisible());
  EXPECT_TRUE(frame.LevelBar().IsWindowVisible());
  playback = place(frame.PlaybackBar());
  level = place(frame.LevelBar());
  EXPECT_EQ(level.top, playback.top);
  EXPECT_EQ(level.left, playback.right) << "the level bar takes the hidden bar's place";
  // The command toggles, so this second call brings the channel bar back for the narrow case.
  world.Command(ID_VIEW_CHANNEL_BAR);

  // Too narrow for the playback and channel bars side by side.
  const int narrow = frame.PlaybackBar().GetBarWidth() + frame.ChannelBar().GetBarWidth() / 2;
  frame.MoveWindow(0, 0, std::max(narrow, 600), 500);
  // The wait accepts any place below the playback bar; the exact place, directly under it and at
  // its left edge, is checked once the layout has settled.
  ASSERT_TRUE(PumpUntil([&] { return place(frame.ChannelBar()).top >= place(frame.PlaybackBar()).bottom; }));
  playback = place(frame.PlaybackBar());
  channel = place(frame.ChannelBar());
  EXPECT_EQ(channel.top, playback.bottom);
  EXPECT_EQ(channel.left, playback.left);
}

TEST(RasterWindow, PropertiesOfMixedKindsAreRefused) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  world.Model().Click({0}, ClickModifier::None);
  // Positions count from 0 and the four front ends take 0 to 3, so the digital input is at 4. Ctrl
  // adds it to the selection instead of replacing the front end.
  world.Model().Click({4}, ClickModifier::Ctrl);  // the digital input
  MessageBoxRecorder boxes;
  world.View().OpenContextMenuCommand(ID_POPUP_PROPERTIES, CPoint(10, 10));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Cannot display properties for multiple channel types.");
}

// The right-button menu, opened in the raster again and again: the frame keeps its size, its
// one menu bar, its bars and its view their places; the menu shows its first two entries
// ticked, and its command reaches the view through the frame.
TEST(RasterWindow, TheRightButtonMenuLeavesTheWindowAsItWas) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  world.Model().Click({0}, ClickModifier::None);
  world.Model().Click({4}, ClickModifier::Ctrl);  // the digital input: Properties answers with a box
  // Messages still queued from the start and the clicks could move something later, so they are
  // delivered before the arrangement is recorded for comparison.
  DeliverPostedMessages();
  const std::string before = Arrangement(world.frame->GetWidget());
  MessageBoxRecorder boxes;
  // Repeated because a change that adds up, such as another menu bar at each opening, shows more
  // surely after several rounds.
  for (size_t click = 1; click <= 3; ++click) {
    SCOPED_TRACE(click);
    std::vector<bool> ticked;
    int untracked = 0;
    // Stands in for the user: it notes the tick of each entry while the menu is open and returns
    // the command to choose. The vector is new in each round, so ticks do not pile up.
    const auto choose = [&](const CMenu& menu) {
      for (QAction* item : menu.GetQMenu()->actions()) ticked.push_back(MenuItemChecked(item));
      return UINT(ID_POPUP_PROPERTIES);
    };
    EXPECT_EQ(RightClick(world.View().GetWidget(), QPoint(40, 40), choose, &untracked), 1);
    EXPECT_EQ(untracked, 0) << "a menu shown past the responder";
    DeliverPostedMessages();
    EXPECT_EQ(Arrangement(world.frame->GetWidget()), before);
    EXPECT_EQ(ticked, (std::vector<bool>{true, false, true, false, false}));
    // The recorder keeps the boxes of all rounds, so the count equals the round number only if
    // each choice opened exactly one box.
    ASSERT_EQ(boxes.boxes.size(), click);
    EXPECT_EQ(boxes.boxes.back().text, "Cannot display properties for multiple channel types.");
  }
}

TEST(RasterWindow, SettingsAreSavedAtTheEndAndLoadedAtTheStart) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // The changes differ from the defaults on purpose: a fresh start is in single-line mode, so
  // finding split mode after reopening proves that the settings were loaded.
  world.Model().SetLineMode(false);
  world.Model().Click({0}, ClickModifier::None);
  world.Model().SetLineSizes(0);
  // Counted after the switch to split mode, because that is the line list that gets saved.
  const size_t lines = world.Model().Order().size();
  // Destroying the window is what writes the settings, so the registry can be read right after it.
  world.frame->DestroyWindow();
  const auto value = platform::RegistryTree::CurrentUser().Query("Software\\Veltrane\\Raster\\General", "Config");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, uint32_t(platform::kRegBinary));
  // The stored value is one header followed by one fixed-size record per line, with nothing in
  // between or after.
  EXPECT_EQ(value->data.size(), kRcfHeaderBytes + kRcfRecordBytes * lines);
  world.frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Raster"});
  ASSERT_TRUE(world.Open());
  EXPECT_FALSE(world.Model().SingleLine());
  EXPECT_EQ(world.Model().Order().size(), lines);
  EXPECT_TRUE(world.frame->PlaybackBar().GetToolBarCtrl().IsButtonChecked(ID_SPLIT));
}

TEST(RasterWindow, BadSettingsFileIsRefusedWithAMessage) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  const std::string path = world.instance.environment().rootFolder() + "/bad.rcf";
  // An ofstream does not create missing folders, so the folder must exist before the file is
  // written.
  std::filesystem::create_directories(world.instance.environment().rootFolder());
  { std::ofstream(path) << "TRCG\x01"; }
  const auto before = world.Model().Order();
  MessageBoxRecorder boxes;
  world.View().LoadConfig(path);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "This does not appear to be a valid file type.");
  // A refused file must leave the current lines as they were, not half replaced.
  EXPECT_EQ(world.Model().Order(), before);
}

// Closed and made again, the frame comes back where it was and as large as it was.
TEST(RasterWindow, TheFrameReopensWithItsSavedPlaceAndSize) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  // The rectangle gives left, top, right and bottom, so the frame is 1000 x 650 at (40, 30). That
  // differs from the 900 x 500 at the origin set by Open, so a reopening that ignored the saved
  // place would fail.
  instlib::testing::ExpectReopenedInPlace(*world.frame, CRect(40, 30, 1040, 680), [&]() -> CWnd* {
    world.frame->DestroyWindow();
    world.frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Raster"});
    return world.frame->CreateFrame() ? world.frame.get() : nullptr;
  });
}

}  // namespace
}  // namespace raster::testing

namespace raster::testing {
namespace {

TEST(RasterWindow, DoubleClickNamesThePreviousChannelThenSendsTheSelection) {
  RasterWorld world;
  ASSERT_TRUE(world.Open());
  RasterPainter& painter = world.View().Painter();
  const int first = painter.Centre(world.Model().Position(LineId(1, 0)));
  const int second = painter.Centre(world.Model().Position(LineId(2, 0)));
  // The two presses make channel 1 the previous channel and channel 2 the current one, which the
  // double-click relies on. Their own packets are drained before it.
  world.View().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, first));
  world.View().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, second));
  world.instance.Tick();
  world.instance.DrainLocal();
  world.View().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, second));
  world.instance.Tick();
  // Holds copies, because the drained packets live only as long as the loop over them.
  std::vector<qzPKT_CHAN_SELECTION> sent;
  for (const Packet& p : world.instance.DrainLocal())
    if (reinterpret_cast<const qzPKT_HEADER*>(p.data())->type == 0xE2)
      sent.push_back(*reinterpret_cast<const qzPKT_CHAN_SELECTION*>(p.data()));
  // The order matters: first a selection of channel 1 alone, then one of channel 2 alone, so a
  // receiver ends on the channel that was double-clicked.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header.instrument, 0);
  EXPECT_EQ(sent[0].focus, 1u);
  EXPECT_EQ(sent[0].selected[0], 0xFFFF);
  EXPECT_EQ(sent[0].selected[1], 0);
  EXPECT_EQ(sent[1].focus, 2u);
  EXPECT_EQ(sent[1].selected[1], 0xFFFF);
  EXPECT_EQ(sent[1].selected[0], 0);
}

}  // namespace
}  // namespace raster::testing

#include "Raster/DlgChooser.h"

namespace raster::testing {
namespace {

TEST(RasterChooserDialog, MovesKeepLineIdOrderAndOkRebuildsTheEntries) {
  platform::ui::testing::TestApplication();
  CDlgChooser dialog;
  // The number is the line id that orders both lists, and the flag says which list the entry
  // starts in: chan1 and chan3 shown, chan2 and chan4 hidden.
  dialog.AddEntry("chan1", 0, true);
  dialog.AddEntry("chan2", 17, false);
  dialog.AddEntry("chan3", 34, true);
  dialog.AddEntry("chan4", 51, false);
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* hidden = static_cast<CListBox*>(dialog.GetDlgItem(IDC_HIDDEN));
  auto* shown = static_cast<CListBox*>(dialog.GetDlgItem(IDC_SHOWN));
  // Nothing is selected in the lists yet, so there is nothing for the button to move.
  EXPECT_FALSE(dialog.GetDlgItem(IDC_MOVE_RIGHT)->IsWindowEnabled());
  hidden->SetSel(0);  // chan2
  // With false as the last argument only the selected entries move; with true, as below, the whole
  // list does, whatever is selected.
  dialog.MoveItems(IDC_HIDDEN, IDC_SHOWN, false);
  ASSERT_EQ(shown->GetCount(), 3);
  CString text;
  // The moved entry is inserted by its id and not appended: 17 belongs between 0 and 34, so it
  // lands at index 1.
  shown->GetText(1, text);
  EXPECT_EQ(std::string(text), "chan2");  // between chan1 and chan3
  dialog.MoveItems(IDC_SHOWN, IDC_HIDDEN, true);
  EXPECT_EQ(shown->GetCount(), 0);
  EXPECT_EQ(hidden->GetCount(), 4);
  hidden->GetText(3, text);
  EXPECT_EQ(std::string(text), "chan4");
  dialog.OnOK();
  // The entries are rebuilt from the two lists, so all four must still be there, now every one of
  // them hidden.
  ASSERT_EQ(dialog.Entries().size(), 4u);
  for (const auto& e : dialog.Entries()) EXPECT_FALSE(e.shown) << e.text;
}

}  // namespace
}  // namespace raster::testing
