/*
 * Drives a grid of channel cells with window commands, mouse and key events, and checks where the
 * cells lie, what they paint, the magnifier, the popup label, the selection, the maps and the
 * packets sent. `Make` fills the instance and builds the frame; a test then acts and looks at the
 * model, the windows or the packets drained since. Draining empties the queue, so tests drain just
 * before the action whose packets they count. A second fixture puts a recording program in the
 * place of Single, to see with which arguments the grid starts it.
 */
#include "ChannelGrid/GridResource.h"
#include "ChannelGrid/GridToolPictures.h"
#include "ChannelGrid/tests/GridTesting.h"

#include "instlib/qzConfigImage.h"
#include "instlib/qzPacket.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace grid {
namespace {

using platform::ui::testing::MenuItemPicture;
using platform::ui::testing::PumpUntil;
using testing::GridFrame;
using testing::TestGrid;

class GridWindow : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::testing::TestApplication(); }
  void Make(uint32_t instruments, uint32_t perInstrument, int width, int height) {
    // Each grid reads its channels when it is made.
    testing::FillFrontEndChannels(instance, instruments, perInstrument);
    frame = std::make_unique<GridFrame>(width, height);
    // Drops whatever making the grid has sent, so that a test finds just the packets of its own
    // actions.
    instance.DrainLocal();
  }
  TestGrid& Grid() { return *frame->grid; }
  // The cell's window in the grid's client coordinates, so that the expected values do not depend
  // on where the frame stands on the screen. Cells are indexed from 0 and channels numbered from
  // 1, hence the `channel - 1` here and in `Click`.
  CRect WindowRect(uint32_t channel) {
    CRect rect;
    Grid().Cell(channel - 1)->GetWindowRect(&rect);
    CPoint origin(0, 0);
    Grid().ClientToScreen(&origin);
    rect.OffsetRect(-origin.x, -origin.y);
    return rect;
  }
  // Takes every waiting packet out of the queue and keeps the channel selections. Packets of other
  // types are lost with it, and a second call returns only what was sent in between; tests also
  // call it just to empty the queue.
  std::vector<instlib::testing::Packet> LocalSelections() {
    std::vector<instlib::testing::Packet> packets;
    for (auto& p : instance.DrainLocal())
      if (instlib::testing::Header(p)->type == qzTYPE_CHAN_SELECTION) packets.push_back(p);
    return packets;
  }
  // A move of the mouse over a cell, as the window system delivers it.
  static void MoveMouse(CWnd* window, QPoint at) {
    // The event is built by hand and sent straight to the widget, so neither the real pointer nor
    // the window's place on the screen matters. No button is held, which makes it a hover and not
    // a drag.
    QMouseEvent move(QEvent::MouseMove, at, window->GetWidget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window->GetWidget(), &move);
  }
  void Click(uint32_t channel, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseClick(Grid().Cell(channel - 1)->GetWidget(), Qt::LeftButton, keys, QPoint(5, 5));
  }

  instlib::testing::TestInstance instance;
  // Declared after `instance` so that it is destroyed first: the grid's windows are gone before
  // the instance whose channels they show.
  std::unique_ptr<GridFrame> frame;
};

// 800 / 16 gives columns of 50 pixels and 600 / 6 rows of 100, and each cell leaves one pixel free
// at its right and bottom. Channel 96 is in column 15 of row 5, so it starts at (750, 500) and
// ends at (799, 599).
TEST_F(GridWindow, NinetySixChannelsMakeSixteenBySixFromTheTopLeft) {
  Make(1, 96, 800, 600);
  EXPECT_EQ(Grid().model().extent, (GridExtent{16, 6}));
  EXPECT_EQ(WindowRect(1), CRect(0, 0, 49, 99));
  EXPECT_EQ(WindowRect(16), CRect(750, 0, 799, 99));
  EXPECT_EQ(WindowRect(96), CRect(750, 500, 799, 599));
  EXPECT_EQ(Grid().Cell(0)->GetDlgCtrlID(), 145);
  EXPECT_EQ(Grid().Cell(41)->GetWindowText(), CString("chan42"));

  // Resizing the frame does not stand in for resizing the grid here; both are moved. The columns
  // become 25 and the rows 50 pixels, which puts channel 96 at (375, 250).
  frame->frame.MoveWindow(0, 0, 400, 300);
  Grid().MoveWindow(0, 0, 400, 300);
  EXPECT_EQ(WindowRect(96), CRect(375, 250, 399, 299));
}

TEST_F(GridWindow, SmallCellsHaveNoLabelAndOnlySmallCellsAreMagnified) {
  Make(1, 96, 16 * 40, 6 * 30);  // cells of 40 x 30 less a pixel
  GridCell& cell = *Grid().Cell(0);
  cell.UpdateWindow();
  const QImage image = cell.GetPaintedImage();
  const COLORREF frameColour = qzDefaultColorTable.colors[qzCOLOR_CHANTEXT];
  // A COLORREF and a QRgb hold red and blue in opposite places, so the parts are taken out one by
  // one. qRgb sets full alpha, which is why the painted pixels get 0xFF000000 before they are
  // compared.
  auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
  EXPECT_EQ(image.pixel(20, 0) | 0xFF000000u, rgb(frameColour));   // the thin top bar
  EXPECT_EQ(image.pixel(20, 3) | 0xFF000000u, rgb(qzDefaultColorTable.colors[qzCOLOR_BACKGROUND]));  // no band
  // The cell is 39 x 29, and without a label band the content is set in 4 pixels on every side: 39
  // - 4 = 35 and 29 - 4 = 25.
  EXPECT_EQ(cell.ContentRect(), CRect(4, 4, 35, 25));
  EXPECT_TRUE(cell.small);

  Grid().SendMessage(WM_COMMAND, ID_MAGNIFY);
  MoveMouse(&cell, QPoint(10, 10));
  // The magnifier is waited for, as it need not be visible as soon as the mouse event returns.
  EXPECT_TRUE(PumpUntil([&] { return Grid().Magnifier().IsWindowVisible(); }));
  EXPECT_EQ(Grid().Magnifier().channel, 1u);
  EXPECT_EQ(Grid().Magnifier().GetWindowText(), CString("chan1"));
  CRect magnified;
  Grid().Magnifier().GetWindowRect(&magnified);
  EXPECT_GE(magnified.Width(), 200);  // 200 x 200, and the border
  EXPECT_LE(magnified.Width(), 204);
}

// Four channels make a grid of 2 x 2, so each cell is 249 pixels wide and high. That is more than
// the 200 pixels of the magnifier.
TEST_F(GridWindow, LargeCellsShowTheirLabelAndAreNeverMagnified) {
  Make(1, 4, 2 * 250, 2 * 250);
  GridCell& cell = *Grid().Cell(0);
  cell.UpdateWindow();
  EXPECT_GT(cell.ContentRect().top, 4);  // below the label band
  EXPECT_FALSE(cell.small);
  Grid().SendMessage(WM_COMMAND, ID_MAGNIFY);
  MoveMouse(&cell, QPoint(30, 30));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Grid().Magnifier().IsWindowVisible());
}

TEST_F(GridWindow, MagnifyAndPopupLabelsExcludeEachOther) {
  Make(1, 96, 800, 600);
  Grid().SendMessage(WM_COMMAND, ID_POPUP_LABELS);
  EXPECT_TRUE(Grid().popupLabels);
  Grid().SendMessage(WM_COMMAND, ID_MAGNIFY_TOOL);
  EXPECT_TRUE(Grid().magnify);
  EXPECT_FALSE(Grid().popupLabels);
  std::unique_ptr<CMenu> menu = Grid().BuildContextMenu(CPoint(5, 5));
  // CheckMenuItem returns the state the item had before the call, so MF_CHECKED as the result
  // means that the menu was built with the item ticked.
  EXPECT_EQ(menu->GetSubMenu(0)->CheckMenuItem(ID_MAGNIFY, MF_CHECKED), UINT(MF_CHECKED));
  EXPECT_EQ(menu->GetSubMenu(0)->CheckMenuItem(ID_CHANNEL_SELECTION, MF_CHECKED), UINT(MF_CHECKED));
  Grid().SendMessage(WM_COMMAND, ID_POPUP_LABELS);
  EXPECT_FALSE(Grid().magnify);

  // The popup label follows the mouse 20 pixels lower with the cell's label.
  MoveMouse(Grid().Cell(4), QPoint(10, 10));
  EXPECT_TRUE(PumpUntil([&] { return Grid().PopupLabel().IsWindowVisible(); }));
  EXPECT_EQ(Grid().PopupLabel().GetWindowText(), CString("chan5"));
}

// The map items and the broadcast item of the context menu show the pictures of their
// tool-bar buttons, ticked or not.
TEST_F(GridWindow, TheContextMenusMapAndBroadcastItemsShowTheirPictures) {
  Make(1, 16, 400, 300);
  const struct {
    UINT id;
    GridTool picture;
  } items[] = {{ID_LOAD_MAPFILE, GridTool::OpenMap},
               {ID_LOAD_DEFAULT_MAPFILE, GridTool::DefaultMap},
               {ID_MAPFILE_INFO, GridTool::MapInfo},
               {ID_BROADCAST_SELECTION, GridTool::Broadcast}};
  for (bool selection : {false, true}) {
    // The command toggles the selection, so it is sent only when the state is not yet the wanted
    // one. The menu is built anew for each state.
    if (Grid().model().selectionOn != selection) Grid().SendMessage(WM_COMMAND, ID_CHANNEL_SELECTION);
    std::unique_ptr<CMenu> menu = Grid().BuildContextMenu(CPoint(5, 5));
    const CMenu& popup = *menu->GetSubMenu(0);
    for (const auto& item : items) {
      const QImage shown = MenuItemPicture(popup, item.id);
      ASSERT_FALSE(shown.isNull()) << item.id << (selection ? " with selection" : "");
      EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), GridToolPicture(item.picture)) << item.id;
    }
    // An item without a picture must give a null image; otherwise the comparisons above could not
    // tell a missing picture from a present one.
    EXPECT_TRUE(MenuItemPicture(popup, ID_REFRESH_SCREEN).isNull());
  }
}

// Every command's picture is drawn whole inside its image: ink in the image's outermost rows
// or columns is a drawing the image's edge cuts (waves or a lens reaching past it).
TEST_F(GridWindow, EachToolPictureIsDrawnWholeInsideItsImage) {
  const GridTool tools[] = {GridTool::Hold,        GridTool::OpenMap,      GridTool::DefaultMap, GridTool::MapInfo,
                            GridTool::TitleLarger, GridTool::TitleSmaller, GridTool::Refresh,    GridTool::Magnify,
                            GridTool::Broadcast,   GridTool::OpenChannel};
  for (const GridTool tool : tools) {
    const QImage picture = GridToolPicture(tool);
    ASSERT_EQ(picture.size(), QSize(16, 15)) << int(tool);
    int inked = 0;
    std::string cut;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (qAlpha(picture.pixel(x, y)) == 0) continue;
        // Counted as well, because a wholly transparent picture would pass the edge check with
        // nothing in `cut`.
        ++inked;
        if (x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1)
          cut += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
    EXPECT_EQ(cut, "") << "picture " << int(tool) << " is cut at its edge";
    EXPECT_GT(inked, 0) << "picture " << int(tool) << " is empty";
  }
}

// The popup label lives inside the grid (a child of it, over the cells, never a window
// of its own above other programs) and goes when the pointer leaves the cell.
TEST_F(GridWindow, ThePopupLabelStaysInsideTheGridAndGoesWhenThePointerLeavesTheCell) {
  Make(1, 96, 800, 600);
  Grid().SendMessage(WM_COMMAND, ID_POPUP_LABELS);
  ASSERT_TRUE(Grid().popupLabels);
  QWidget* label = Grid().PopupLabel().GetWidget();
  // The indices stand for the top row, the second row and the bottom right corner. In the corner
  // cell the pointer is at (760, 510) of the grid, and the label is still expected at (760, 530),
  // not moved back inwards.
  for (uint32_t index : {4u, 20u, 95u}) {
    SCOPED_TRACE(::testing::Message() << "cell " << index);
    GridCell& cell = *Grid().Cell(index);
    MoveMouse(&cell, QPoint(10, 10));
    ASSERT_TRUE(PumpUntil([&] { return Grid().PopupLabel().IsWindowVisible(); }));
    EXPECT_FALSE(label->isWindow());
    EXPECT_EQ(label->parentWidget(), Grid().GetWidget());
    const QPoint pointer = cell.GetWidget()->mapTo(Grid().GetWidget(), QPoint(10, 10));
    EXPECT_EQ(label->pos(), pointer + QPoint(0, 20)) << "20 pixels under the pointer";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cell.GetWidget(), &leave);
    // The label has to be hidden before the next cell is tried, or the wait for it to show would
    // be met at once by the label of this cell.
    EXPECT_TRUE(PumpUntil([&] { return !Grid().PopupLabel().IsWindowVisible(); }));
  }
}

TEST_F(GridWindow, TitleGrowsOnlyWhileTheSecondCellHasRoom) {
  Make(1, 96, 16 * 57, 600);  // the second cell is 56 pixels wide
  Grid().SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  EXPECT_EQ(Grid().labelFontLevel, 0);
  // The old frame is destroyed first; make_unique alone would build the new grid while the old one
  // still existed.
  frame = nullptr;
  frame = std::make_unique<GridFrame>(16 * 80, 600);
  // Ten commands are more than the levels there are, so this also shows that the level stops at 6,
  // and the loop below that it stops at 0.
  for (int i = 0; i < 10; ++i) Grid().SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  EXPECT_EQ(Grid().labelFontLevel, 6);
  EXPECT_EQ(Grid().Cell(3)->labelFont, &Grid().Font(6));
  for (int i = 0; i < 10; ++i) Grid().SendMessage(WM_COMMAND, ID_TITLE_SMALLER);
  EXPECT_EQ(Grid().labelFontLevel, 0);
}

TEST_F(GridWindow, ClicksSelectAndShareTheSelection) {
  Make(1, 96, 800, 600);
  LocalSelections();
  Click(5);
  Click(9, Qt::ControlModifier);
  EXPECT_EQ(Grid().model().SelectedChannels(), (std::vector<uint32_t>{5, 9}));
  EXPECT_TRUE(Grid().Cell(8)->selected);
  EXPECT_EQ(Grid().lastSelected, 9u);
  const auto packets = LocalSelections();
  ASSERT_EQ(packets.size(), 2u);
  qzPKT_CHAN_SELECTION last{};
  // A drained packet is a row of 32-bit words, hence the `* 4`. The smaller size is copied, so a
  // packet shorter than the structure is not read past its end and the rest of `last` stays zero.
  std::memcpy(&last, packets[1].data(), std::min(sizeof last, packets[1].size() * 4));
  EXPECT_EQ(last.focus, 9u);
  EXPECT_EQ(last.selected[4], 0xFFFF);
  EXPECT_EQ(last.selected[8], 0xFFFF);

  // A selection received from another program.
  qzPKT_CHAN_SELECTION packet;
  qzInitChanSelectionPacket(&packet, 1, 0);
  // `selected` is indexed by channel - 1, so entry 40 is channel 41. The received selection
  // replaces the one made by the clicks and is not added to it, so cell 4 must lose its mark.
  packet.selected[40] = 0xFFFF;
  Grid().OnChanSelection(&packet, sizeof packet);
  EXPECT_EQ(Grid().model().SelectedChannels(), (std::vector<uint32_t>{41}));
  EXPECT_TRUE(Grid().Cell(40)->selected);
  EXPECT_FALSE(Grid().Cell(4)->selected);
}

TEST_F(GridWindow, ToggleAndArrowsGoThroughTheCommands) {
  Make(1, 96, 800, 600);
  Click(1);
  Grid().SendMessage(WM_COMMAND, ID_SELECT_RIGHT);
  EXPECT_EQ(Grid().model().SelectedChannels(), (std::vector<uint32_t>{2}));
  Grid().SendMessage(WM_COMMAND, ID_CHANNEL_SELECTION);
  EXPECT_TRUE(Grid().model().SelectedChannels().empty());
  EXPECT_FALSE(Grid().Cell(1)->selected);
  // Turning the selection on again starts with channel 1; channel 2, selected before it was turned
  // off, is not remembered.
  Grid().SendMessage(WM_COMMAND, ID_CHANNEL_SELECTION);
  EXPECT_EQ(Grid().model().SelectedChannels(), (std::vector<uint32_t>{1}));
}

// The keys of the selection, as the grid owner maps them for every grid program: each
// press from the cell of channel 10 (column 9 of the top row of 16 x 6).
TEST_F(GridWindow, ArrowKeysShiftArrowsAndCtrlAMoveTheSelection) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<uint32_t> selected;
    // Whether the packet goes out on the key press. If not, it is expected on the release, so that
    // a selection extended over several cells is shared once.
    bool sharedAtOnce;
  };
  const Case cases[] = {
      {"Right", Qt::Key_Right, Qt::NoModifier, {11}, true},
      {"Left", Qt::Key_Left, Qt::NoModifier, {9}, true},
      {"Down (row 0 is the bottom)", Qt::Key_Down, Qt::NoModifier, {26}, true},
      {"Up at the top edge", Qt::Key_Up, Qt::NoModifier, {10}, true},
      {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, {10, 11}, false},
      {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, {10, 26}, false},
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, {}, true},
  };
  Make(1, 96, 800, 600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings every case back to channel 10 alone, whatever the one before selected; the packet
    // this click sends is then dropped.
    Click(10);
    LocalSelections();
    QWidget* focused = QApplication::focusWidget();
    // Without a focused widget, as when the window is not active, the keys go straight to the
    // grid.
    QWidget* target = focused ? focused : Grid().GetWidget();
    EXPECT_TRUE(!focused || focused == Grid().GetWidget()) << "a click leaves the keys with the grid";
    // Shift goes down before the arrow and up after it.
    QTest::keyPress(target, c.key, c.modifiers);
    std::vector<uint32_t> expected = c.selected;
    // The empty list of the Ctrl+A case stands for all 96 channels.
    if (expected.empty())
      for (uint32_t channel = 1; channel <= 96; ++channel) expected.push_back(channel);
    EXPECT_EQ(Grid().model().SelectedChannels(), expected);
    EXPECT_TRUE(Grid().Cell(expected.back() - 1)->selected);
    EXPECT_EQ(LocalSelections().size(), c.sharedAtOnce ? 1u : 0u);
    QTest::keyRelease(target, c.key, c.modifiers);
    EXPECT_EQ(LocalSelections().size(), c.sharedAtOnce ? 0u : 1u) << "an extension is shared when Shift goes up";
  }
}

// The cells are 39 pixels wide, too narrow for the title to grow until the flag is set. The level
// then still ends at 6, so that limit does not come from the width.
TEST_F(GridWindow, ATitleThatMayGrowAtAnyWidthGrowsInNarrowCells) {
  Make(1, 96, 16 * 40, 600);
  Grid().SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  EXPECT_EQ(Grid().labelFontLevel, 0);
  Grid().titleGrowsAtAnyWidth = true;
  for (int i = 0; i < 10; ++i) Grid().SendMessage(WM_COMMAND, ID_TITLE_LARGER);
  EXPECT_EQ(Grid().labelFontLevel, 6);
  EXPECT_EQ(Grid().Cell(3)->labelFont, &Grid().Font(6));
}

// Puts a link named Single to the argv_recorder program into a folder of its own, which the tests
// hand to the grid as `programFolder`. The started program inherits ARGV_RECORD_FILE from the
// test's environment, so it is set before the start and removed in TearDown, or later tests in the
// process would keep it.
class SingleStandIn : public GridWindow {
 protected:
  void SetUp() override {
    GridWindow::SetUp();
    folder = instance.environment().folder() + "/bin";
    ::mkdir(folder.c_str(), 0700);
    ASSERT_EQ(::symlink(VELTRANE_TEST_DIR "/argv_recorder", (folder + "/Single").c_str()), 0);
    record = instance.environment().folder() + "/argv.txt";
    ::setenv("ARGV_RECORD_FILE", record.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ARGV_RECORD_FILE"); }
  std::string Recorded() {
    std::string text;
    // The other process writes the file in its own time, so it is opened and read again on each
    // turn. If the wait runs out, the text read last is returned and the caller's comparison shows
    // it.
    PumpUntil([&] {
      std::ifstream in(record);
      std::stringstream all;
      all << in.rdbuf();
      text = all.str();
      return text.find("\n") != std::string::npos && text.size() > 6;
    });
    return text;
  }
  std::string folder, record;
};

TEST_F(SingleStandIn, DoubleClickWithSelectionOffStartsSingleAndSendsNoPacket) {
  testing::FillFrontEndChannels(instance, 1, 96);
  // Made without `Make` to give the profile instance 2, which has to come back as "--instance 2"
  // in the arguments. With the default 0, as in the next test, no such argument is expected.
  frame = std::make_unique<GridFrame>(800, 600, 2);
  Grid().programFolder = folder;
  Grid().SendMessage(WM_COMMAND, ID_CHANNEL_SELECTION);
  // Drops what switching the selection off may have sent, so that the last check sees only the
  // double click.
  LocalSelections();
  QTest::mouseDClick(Grid().Cell(6)->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Recorded(), "Single\n7\n--instance\n2\n");
  EXPECT_TRUE(LocalSelections().empty());
}

TEST_F(SingleStandIn, OpenNeuralChannelStartsEverySelectedCell) {
  Make(1, 96, 800, 600);
  Grid().programFolder = folder;
  Click(12);
  Grid().SendMessage(WM_COMMAND, ID_OPEN_NEURAL_CHANNEL);
  EXPECT_EQ(Recorded(), "Single\n12\n");
}

TEST_F(GridWindow, MapCommandsAnnounceAndTheInformationShowsThePath) {
  Make(1, 96, 800, 600);
  const std::string path = instance.environment().folder() + "/array.cmp";
  // The lines put electrode 1 at the bottom left, 2 to its right and 3 above it. They carry no
  // names, so no question box is expected although the mode is kRenameAsk.
  std::ofstream(path) << "// test\nUtah array\n0 0 A 1\n1 0 A 2\n0 1 A 3\n";
  platform::ui::testing::MessageBoxRecorder boxes;
  Grid().LoadMapFile(path, kRenameAsk, true);
  EXPECT_EQ(Grid().model().extent, (GridExtent{2, 2}));
  // Index 2 is channel 3, in the upper row: half of 800 x 600, less a pixel. Channel 4 is not in
  // the map and gets an empty rectangle.
  EXPECT_EQ(Grid().CellRect(2), CRect(0, 0, 399, 299));
  EXPECT_EQ(Grid().CellRect(3), CRect(0, 0, 0, 0));
  EXPECT_EQ(Grid().StoredMapPath(), path);
  EXPECT_TRUE(boxes.boxes.empty());

  bool sawMap = false;
  for (auto& p : instance.DrainLocal()) sawMap |= instlib::testing::Header(p)->type == qzTYPE_MAPFILE;
  EXPECT_TRUE(sawMap);

  // A broken map named by another program: the error, the default grid, the stored path kept.
  const std::string broken = instance.environment().folder() + "/broken.cmp";
  // Both lines name A 1, at two different places, which the grid must refuse.
  std::ofstream(broken) << "d\n0 0 A 1\n1 1 A 1\n";
  Grid().OnMapFilePacket(broken);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Mapfile Error");
  EXPECT_EQ(Grid().model().mapPath, kStandardMapPath);
  EXPECT_EQ(Grid().StoredMapPath(), path);
  // A map that came in by packet must not be announced again, or programs could go on answering
  // each other.
  for (auto& p : instance.DrainLocal()) EXPECT_NE(instlib::testing::Header(p)->type, qzTYPE_MAPFILE);
}

}  // namespace
}  // namespace grid
