// The browser's window offscreen on a test rig: the tree and its lists, the settings the
// frame keeps, the shared channel selection both ways, the refresh after a burst of
// reports, sorting, the view commands and the dialogs Properties opens.

#include "Rigtree/tests/RigtreeWorld.h"
#include "Rigtree/core/CategoryTree.h"
#include "instlib/qzStatusBuffer.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace rigtree::testing {
namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;

// Views the packet's words in place as a selection packet; nothing is copied, so the reference
// lasts no longer than the packet. The type is not checked here: pass packets that
// SelectionPackets picked out.
const qzPKT_CHAN_SELECTION& AsSelection(const Packet& p) { return *reinterpret_cast<const qzPKT_CHAN_SELECTION*>(p.data()); }

// Copies the selection packets out in the order they were sent, so a test may take index 0 for the
// first one and ignore whatever else was drained with it.
std::vector<Packet> SelectionPackets(const std::vector<Packet>& sent) {
  std::vector<Packet> packets;
  for (const Packet& p : sent)
    if (instlib::testing::Header(p)->type == qzTYPE_CHAN_SELECTION) packets.push_back(p);
  return packets;
}

TEST(RigtreeWindow, TheTreeFillsTheListAndAFirstStartShowsIcons) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(world.Tree().GetCount(), 23u);  // "Sampling" is left out by default
  EXPECT_EQ(world.List().GetLook(), ListLook::Icons);
  EXPECT_TRUE(world.frame->IsViewChecked(ID_VIEW_ICONS));
  // -1 stands for no list at all: the profile holds no selection on a first start, so the list
  // stays empty until a tree item is clicked.
  EXPECT_EQ(world.List().ShownValue(), -1);  // nothing was selected before
  EXPECT_EQ(world.List().List().GetItemCount(), 0);
  EXPECT_NE(world.frame->WorkspaceNumber(), 0u);

  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  EXPECT_EQ(world.List().ShownValue(), kFrontEnd);
  // 40 front ends of processor 1 plus 2 of processor 2; the analog output and the digital channels
  // of the rig are not in this list. The last row, index 41, is therefore the second processor's
  // "elec-b2".
  EXPECT_EQ(world.List().List().GetItemCount(), 42);
  EXPECT_EQ(world.Cell(41, 0), "elec-b2");
  ASSERT_TRUE(world.ClickTreeItem("Signal Types"));  // a parent shows the analog inputs
  EXPECT_EQ(world.List().ShownValue(), kAllAnalogIn);
  ASSERT_TRUE(world.ClickTreeItem("Global Settings"));
  EXPECT_TRUE(world.List().IsSettingsList());
  // Column 2 is the spike length, column 1 the pretrigger length; the spike length test below
  // changes both and reads the same cells.
  EXPECT_EQ(world.Cell(0, 2), "48");
}

TEST(RigtreeWindow, TheFrameKeepsItsSettingsAndFreesItsWorkspaceEntry) {
  {
    RigtreeWorld world;
    ASSERT_TRUE(world.Open());
    ASSERT_TRUE(world.ClickTreeItem("Digital Out"));
    world.frame->RunCommand(ID_VIEW_DETAILS);
    EXPECT_TRUE(world.frame->IsViewChecked(ID_VIEW_DETAILS));
    EXPECT_FALSE(world.frame->IsViewChecked(ID_VIEW_FULLROW));
    // The number has to be read while the window is open, because it is needed after the close to
    // look the released entry up.
    const uint32_t entry = world.frame->WorkspaceNumber();
    ASSERT_NE(entry, 0u);
    // SendMessage returns after the close has been handled, so the checks that follow need no
    // event loop.
    world.frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(world.frame->IsWindow());
    EXPECT_EQ(std::string(world.app.GetProfileString("Window", "Selection", "?")), "Digital Out");
    // The look is spread over two values: "View" 1 means a report, and "ViewFullRow" tells plain
    // details (0) from the full-row look (1).
    EXPECT_EQ(world.app.GetProfileInt("Window", "View", -1), 1u);
    EXPECT_EQ(world.app.GetProfileInt("Window", "ViewFullRow", -1), 0u);
    // The default of -1 comes back when the value was not written, so this proves that the show
    // state was saved without fixing which state it is.
    EXPECT_NE(int(world.app.GetProfileInt("Window", "Show", -1)), -1);
    // A lookup that yields 0 means the entry is no longer taken; the null pointers skip the
    // details of the entry.
    EXPECT_EQ(qzGetWorkspaceWindow(qzGetStatusBuffer(0), entry, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);

    // A second start takes the same list and look; "Digital Out" is first found under
    // "Signal Types".
    world.frame = std::make_unique<CMainFrame>();
    // The same application object serves both starts, so the new frame finds the values the first
    // one wrote. Open also makes the new frame the application's main window.
    ASSERT_TRUE(world.Open());
    EXPECT_EQ(world.List().ShownValue(), kDigitalOut);
    EXPECT_EQ(world.frame->TreePane().SelectedText(), "Digital Out");
    EXPECT_EQ(std::string(world.Tree().GetItemText(world.Tree().GetParentItem(world.Tree().GetSelectedItem()))),
              "Signal Types");
    EXPECT_EQ(world.List().GetLook(), ListLook::Details);
  }
}

TEST(RigtreeWindow, AnUnknownSelectionLeavesTheListEmpty) {
  RigtreeWorld world;
  // The value must be written before Open, where the frame is created and the saved selection is
  // looked up in the tree.
  world.app.WriteProfileString("Window", "Selection", "Nothing Like It");
  ASSERT_TRUE(world.Open());
  EXPECT_EQ(world.List().List().GetItemCount(), 0);
  EXPECT_EQ(world.frame->TreePane().SelectedText(), "");
}

TEST(RigtreeWindow, AClickBroadcastsOnePacketPerRunningProcessor) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  // Discards what opening the window and choosing the list may have sent, so the packets counted
  // below come from the click alone.
  world.instance.DrainLocal();
  world.ClickRow(41);  // elec-b2, channel 2 of processor 2
  const auto packets = SelectionPackets(world.instance.DrainLocal());
  // There are two running processors and each gets its own packet, even the one without a selected
  // channel: that packet has focus 0 and zero entries, which clears an older selection there.
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(instlib::testing::Header(packets[0])->instrument, 0);
  EXPECT_EQ(AsSelection(packets[0]).focus, 0u);
  for (int k = 0; k < 40; ++k) EXPECT_EQ(AsSelection(packets[0]).selected[k], 0) << k;
  EXPECT_EQ(instlib::testing::Header(packets[1])->instrument, 1);
  // Focus counts channels from 1 within the processor while the entries count from 0: channel 2
  // gives focus 2 and selected[1]. In the packet the channel is local; FocusedChannel below gives
  // the number across both processors.
  EXPECT_EQ(AsSelection(packets[1]).focus, 2u);
  EXPECT_EQ(AsSelection(packets[1]).selected[0], 0);
  EXPECT_EQ(AsSelection(packets[1]).selected[1], 0xFFFF);
  EXPECT_EQ(world.List().FocusedChannel(), world.second + 1);

  // Shift extends the selection quietly; the next key broadcasts all of it.
  world.ClickRow(40, Qt::ShiftModifier);
  EXPECT_TRUE(SelectionPackets(world.instance.DrainLocal()).empty());
  // The right arrow moves to no other row in a report, so the key triggers a broadcast and rows 40
  // and 41 stay selected.
  QTest::keyClick(world.ListWidget(), Qt::Key_Right);
  // The condition drains the queue as it polls, so the packets that end the wait are gone
  // afterwards; the selection is checked on the list instead.
  PumpUntil([&] { return !world.instance.DrainLocal().empty(); }, 2000);
  EXPECT_EQ(world.SelectedRows(), (std::vector<int>{40, 41}));

  // The tool bar's broadcast goes to the instrument side.
  world.instance.DrainGlobal();
  world.frame->RunCommand(ID_BROADCAST_CHANNEL_SELECTIONS);
  EXPECT_EQ(SelectionPackets(world.instance.DrainGlobal()).size(), 2u);
}

TEST(RigtreeWindow, ReceivedSelectionsMarkChannelListsButNotSettingsLists) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  qzPKT_CHAN_SELECTION received;
  // The packet comes from instrument 1 with focus on channel 3. Channel 3 is entry 2 and row 2,
  // channel 5 is entry 4 and row 4, which are the rows expected below.
  qzInitChanSelectionPacket(&received, 1, 3);
  // The length is in 32-bit words: 43 entries of 2 bytes are 86 bytes, rounded up to 22 words, and
  // one word ahead of the entries makes 23.
  received.header.dlen = ((2 * 43 + 3) >> 2) + 1;
  received.selected[2] = 0xFFFF;
  received.selected[4] = 0xFFFF;
  const auto* words = reinterpret_cast<const uint32_t*>(&received);
  // Copies the header and the stated payload, not the whole structure, so the length in the header
  // and the size of the packet agree.
  const Packet packet(words, words + qzPKT_HEADER_WORDS + received.header.dlen);
  world.Feed({packet});
  EXPECT_EQ(world.SelectedRows(), (std::vector<int>{2, 4}));
  EXPECT_EQ(world.List().FocusedChannel(), 3u);
  EXPECT_TRUE(world.List().List().GetItemState(2, LVIS_FOCUSED));

  // The settings list has rows with the same indexes, but they stand for settings. The packet that
  // marked rows 2 and 4 before must not mark any here.
  ASSERT_TRUE(world.ClickTreeItem("Global Settings"));
  world.Feed({packet});
  EXPECT_TRUE(world.SelectedRows().empty());
}

TEST(RigtreeWindow, ABurstOfReportsRefillsOnceKeepingSelectionAndTopRow) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  world.ClickRow(30);
  const int top = world.List().List().GetTopIndex();
  // With the list at its top, a refill that lost the scroll position would go unnoticed, so row 30
  // must have scrolled it.
  ASSERT_GT(top, 0);
  const int fills = world.List().FillCount();

  // The label is changed straight in the stored record, which the list does not notice by itself;
  // the reports that follow make it read again. Channel 31 is row 30.
  std::strcpy(world.rig.Chan(31).label, "renamed");
  world.Feed(std::vector<Packet>(10, Report(qzTYPE_CHANINFO_REPORT + 1)));  // 0x41
  ASSERT_TRUE(PumpUntil([&] { return world.List().FillCount() > fills; }));
  // The condition is never met, so this just runs the event loop for 400 ms. A second refill that
  // was still waiting would happen in that time and break the count below.
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(world.List().FillCount(), fills + 1);
  EXPECT_EQ(world.Cell(30, 0), "renamed");
  EXPECT_EQ(world.SelectedRows(), (std::vector<int>{30}));
  EXPECT_EQ(world.List().List().GetTopIndex(), top);

  // A threshold report changes nothing shown.
  world.Feed({Report(0x4A)});
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(world.List().FillCount(), fills + 1);
}

TEST(RigtreeWindow, ASpikeLengthReportRewritesOnlyTheGlobalSettingsRow) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  ASSERT_TRUE(world.ClickTreeItem("Global Settings"));
  world.rig.SetSpikeLength(64, 20);
  world.Feed({Report(qzTYPE_SYSINFO_REPORT + 1)});  // 0x11
  EXPECT_EQ(world.Cell(0, 1), "20");
  EXPECT_EQ(world.Cell(0, 2), "64");
  // The count is taken after the report was handled. Choosing the other list adds one fill; a
  // refill caused by the second report would make it two.
  const int fills = world.List().FillCount();
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  world.Feed({Report(0x11)});
  EXPECT_EQ(world.List().FillCount(), fills + 1);
  EXPECT_EQ(world.Cell(0, 1), "Bank 1, Pin 1");
}

TEST(RigtreeWindow, RowsDraggedInTheIconViewMoveByTheDragDistanceAndStaySelected) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  ASSERT_EQ(world.List().GetLook(), ListLook::Icons);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  world.ClickRow(2);
  world.ClickRow(3, Qt::ControlModifier);
  ASSERT_EQ(world.SelectedRows(), (std::vector<int>{2, 3}));
  // The places are taken before the drag, since the expected places are these shifted by the
  // distance. Row 4 is not selected and serves as the control.
  const QRect second = world.RowRect(2), third = world.RowRect(3), fourth = world.RowRect(4);
  const QPoint distance(140, 90);

  world.DragRows(second.center(), second.center() + distance);
  EXPECT_EQ(world.RowRect(2), second.translated(distance));
  EXPECT_EQ(world.RowRect(3), third.translated(distance)) << "every selected row moves";
  EXPECT_EQ(world.RowRect(4), fourth) << "the others stay";
  EXPECT_EQ(world.SelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_TRUE(world.ShownRows()->hasFocus() || world.ListWidget()->hasFocus());
  // No window may hold the mouse capture after the drop, or later clicks would go to it instead of
  // the widget under the cursor.
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // The moved row is where the operator clicks it now.
  world.ClickRow(2);
  EXPECT_EQ(world.SelectedRows(), std::vector<int>{2});
}

// While the rows are dragged, one picture of the selected rows follows the cursor; what
// lies between them shows through.
TEST(RigtreeWindow, TheDraggedRowsFollowTheCursorAsOnePicture) {
  for (const UINT look : {ID_VIEW_ICONS, ID_VIEW_FULLROW}) {
    SCOPED_TRACE(look);
    RigtreeWorld world;
    ASSERT_TRUE(world.Open());
    world.frame->RunCommand(look);
    ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
    world.ClickRow(1);
    // Rows 1 and 3 are selected and row 2 is left out, so the picture has a gap in which nothing
    // may be drawn.
    world.ClickRow(3, Qt::ControlModifier);
    CListCtrl& list = world.List().List();
    CRect first, between, third;
    ASSERT_TRUE(list.GetItemRect(1, &first, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(2, &between, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(3, &third, LVIR_BOUNDS));
    CRect client;
    list.GetClientRect(&client);
    // The picture is expected to span both selected rows. Its right edge is cut at the client
    // area, because a report row can be wider than the list.
    const CRect bounds(std::min(first.left, third.left), std::min(first.top, third.top),
                       std::min(client.right, std::max(first.right, third.right)),
                       std::max(first.bottom, third.bottom));
    QWidget* surface = world.ShownRows()->viewport();
    // Mouse points are relative to the viewport of the shown rows, while the drag picture is
    // placed relative to the list pane; this converts the first into the second.
    auto inPane = [&](QPoint at) {
      const QPoint p = surface->mapTo(world.List().GetWidget(), at);
      return CPoint(p.x(), p.y());
    };
    const QPoint from = world.RowRect(1).center(), to = from + QPoint(50, 40);

    // A failed ASSERT inside the callback leaves just the callback. The flag, checked after the
    // drag, shows that the callback ran and found a picture.
    bool dragged = false;
    world.DragRows(from, to, [&] {
      CPoint point, hotSpot;
      CImageList* picture = CImageList::GetDragImage(&point, &hotSpot);
      ASSERT_NE(picture, nullptr);
      dragged = true;
      EXPECT_EQ(point, inPane(to));
      // The hot spot is the point of the press measured from the picture's top left corner, so the
      // rows keep their place under the cursor: a press 30 right of and 10 below that corner gives
      // (30, 10).
      EXPECT_EQ(hotSpot, CPoint(inPane(from).x - bounds.left, inPane(from).y - bounds.top));
      EXPECT_EQ(picture->GetImageSize(), bounds.Size());
      const QImage& image = *picture->GetImage(0);
      // Counts the pixels of a row that are not fully transparent. Row rectangles are in list
      // coordinates, so the corner of the picture is subtracted, and x stops at the picture's
      // right edge to stay inside the image.
      auto opaque = [&](const CRect& row) {
        int count = 0;
        for (int y = row.top; y < row.bottom; ++y)
          for (int x = row.left; x < std::min(row.right, bounds.right); ++x)
            count += qAlpha(image.pixel(x - bounds.left, y - bounds.top)) != 0;
        return count;
      };
      EXPECT_GT(opaque(first), 50);
      EXPECT_GT(opaque(third), 50);
      // In the icon view row 2 can begin left of or above the picture; its pixel positions would
      // then be negative, so the check is left out.
      if (between.top >= bounds.top && between.left >= bounds.left) {
        EXPECT_EQ(opaque(between), 0) << "unselected";
      }
      EXPECT_EQ(CWnd::GetCapture(), &world.List());
    });
    EXPECT_TRUE(dragged);
    EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
}

// Rows are moved in view coordinates: the distance holds wherever the view is scrolled.
TEST(RigtreeWindow, RowsDraggedInAScrolledIconViewMoveByTheDragDistance) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  // The window is made small enough that 42 icons do not fit, which gives the view something to
  // scroll.
  world.frame->MoveWindow(40, 40, 520, 300);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  QAbstractItemView* shown = world.ShownRows();
  shown->scrollTo(shown->model()->index(41, 0));
  CPoint origin;
  ASSERT_TRUE(world.List().List().GetOrigin(&origin));
  // Without a scrolled origin, view and window coordinates would be the same and the test would
  // prove nothing.
  ASSERT_GT(origin.y, 0);
  int row = -1;  // the first row the scrolled view shows whole
  // The second loop condition ends the search at the first match. A row that is partly hidden will
  // not do, as ClickRow would scroll it into view and change the origin under test.
  for (int r = 0; r < shown->model()->rowCount() && row < 0; ++r)
    if (shown->viewport()->rect().contains(shown->visualRect(shown->model()->index(r, 0)))) row = r;
  ASSERT_GE(row, 0);
  world.ClickRow(row);
  const QRect before = world.RowRect(row);
  const QPoint distance(60, 25);

  world.DragRows(before.center(), before.center() + distance);
  EXPECT_EQ(world.RowRect(row), before.translated(distance));
  CPoint after;
  ASSERT_TRUE(world.List().List().GetOrigin(&after));
  EXPECT_EQ(after, origin);
  EXPECT_EQ(world.SelectedRows(), std::vector<int>{row});
}

TEST(RigtreeWindow, RowsDraggedInTheReportViewStayInTheirOrder) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  world.ClickRow(2);
  world.ClickRow(3, Qt::ControlModifier);
  // The names are kept in order before the drag: a report has fixed places for its rows, so the
  // drop must change neither their order nor their position.
  const std::vector<std::string> rows = world.Rows();
  const QRect second = world.RowRect(2);

  world.DragRows(second.center(), second.center() + QPoint(60, 120));
  EXPECT_EQ(world.Rows(), rows);
  EXPECT_EQ(world.RowRect(2), second);
  EXPECT_EQ(world.SelectedRows(), (std::vector<int>{2, 3})) << "a drag is no drag selection";
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(RigtreeWindow, HeaderClicksSortNaturallyAndReverse) {
  RigtreeWorld world(12);
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("Front End Amp"));
  QHeaderView* header = world.ListWidget()->header();
  const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);  // column 0 again: descending
  EXPECT_FALSE(world.List().Sort().ascending);
  // Trailing numbers compare as numbers: 12, 11, 10, 9. Compared as plain text, descending order
  // would put "elec9" ahead of "elec12".
  EXPECT_EQ(world.Cell(0, 0), "elec12");
  EXPECT_EQ(world.Cell(2, 0), "elec10");
  EXPECT_EQ(world.Cell(3, 0), "elec9");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(world.Cell(0, 0), "elec-b1");  // "elec-b" has no trailing digits before the b
  EXPECT_EQ(world.Cell(2, 0), "elec1");
  EXPECT_EQ(world.Cell(3, 0), "elec2");
}

TEST(RigtreeWindow, ThePopupsBroadcastFromASettingsListSendsNoChannel) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("LNC Settings"));
  world.ClickRow(1);
  EXPECT_TRUE(SelectionPackets(world.instance.DrainLocal()).empty()) << "settings rows are no channels";
  world.instance.DrainGlobal();
  // The responder stands in for the operator and picks the broadcast entry as soon as the popup
  // menu opens. The one set before is kept and put back, since the setting outlives this test.
  const PopupMenuResponder before = SetPopupMenuResponder([](const CMenu&) { return ID_BROADCAST_SELECTIONS; });
  QTreeWidget* list = world.ListWidget();
  // The click lands at the height of row 1 but 10 pixels from the left, because the middle of a
  // wide row may lie outside the viewport.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, list->visualItemRect(list->topLevelItem(1)).center().y()));
  SetPopupMenuResponder(before);
  const auto packets = SelectionPackets(world.instance.DrainGlobal());
  ASSERT_EQ(packets.size(), 2u);
  for (const Packet& packet : packets) {
    // The entry count comes from the packet's own length: the payload less the one word ahead of
    // the entries, at 2 bytes each. A length of 23 words gives (92 - 4) / 2 = 44 entries.
    const std::size_t entries = (instlib::testing::Header(packet)->dlen * 4u - 4u) / 2u;  // within the packet
    ASSERT_GE(entries, 2u);
    for (std::size_t k = 0; k < entries; ++k) EXPECT_EQ(AsSelection(packet).selected[k], 0) << k;
  }
}

TEST(RigtreeWindow, PropertiesOpensTheDialogOfTheSelection) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open());
  world.frame->RunCommand(ID_VIEW_FULLROW);
  ASSERT_TRUE(world.ClickTreeItem("Analog Output"));
  world.ClickRow(0);
  world.frame->RunCommand(ID_PROPERTIES);
  ASSERT_EQ(world.dialogs.size(), 1u);
  EXPECT_EQ(world.dialogs[0].kind, DialogKind::AnalogOut);
  EXPECT_EQ(world.dialogs[0].channels, std::vector<int>{int(world.aout)});

  ASSERT_TRUE(world.ClickTreeItem("Spike Sorting"));
  // A double click on a row has to lead to the same dialog choice as the Properties command, here
  // without running that command.
  QTest::mouseDClick(world.ListWidget()->viewport(), Qt::LeftButton, {},
                     world.ListWidget()->visualItemRect(world.ListWidget()->topLevelItem(0)).center());
  ASSERT_EQ(world.dialogs.size(), 2u);
  EXPECT_EQ(world.dialogs[1].kind, DialogKind::SpikeSorting);
  EXPECT_EQ(world.dialogs[1].clustering, (std::vector<std::string>{"5", "1.0", "20", "3.0"}));
}

TEST(RigtreeWindow, PropertiesWithoutASelectionAsksForOne) {
  RigtreeWorld world;
  ASSERT_TRUE(world.Open(false));  // the real dialogs
  // The recorder must exist before the command runs: it takes the message box that would otherwise
  // wait for an answer.
  MessageBoxRecorder boxes;
  ASSERT_TRUE(world.ClickTreeItem("Digital In"));
  world.frame->RunCommand(ID_PROPERTIES);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Please make a selection first");
}

}  // namespace
}  // namespace rigtree::testing
