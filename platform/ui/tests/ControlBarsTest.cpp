// Tool bars, status bars, their placing along a window's edges, the combo box with
// pictures and the replacement of a placeholder control, on real widgets offscreen.

#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/ComboBoxEx.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

// Builds bars and controls on live Qt widgets, drives them with Qt events or direct calls, then
// compares what the classes report with widget geometry, painted pixels and the commands the host
// dialog has recorded. The tool bars that load buttons share one template, so an item's index and
// picture can be worked out by hand. Bars get their place along the edges when RepositionBars
// runs, so the tests first create the bars and size the window, then reposition, and read geometry
// last. An index counts separators as well, while pictures are numbered over the buttons alone.
enum : UINT { ID_FIRST = 40001, ID_CHECK, ID_SLOT, ID_LAST, IDC_PLACEHOLDER = 1001, IDC_REST = 1002 };

// A new QImage holds uninitialised memory, so the fill is what makes every pixel predictable for
// the colour checks.
QImage Square(QRgb colour) {
  QImage image(16, 15, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Picture 0 is red and any other number blue, so one sampled pixel tells whether a button shows
// the first picture or a later one.
QImage Picture(int image) { return Square(image == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)); }

// Four items, three of them buttons: ID_FIRST is at index 0 with picture 0, the separator at index
// 1 has no picture, ID_CHECK is at index 2 and ID_LAST at index 3. Tests use these indices as
// plain numbers, so a change in the order breaks them.
const ToolBarTemplate kBar{300, CSize(16, 15), {ID_FIRST, ID_SEPARATOR, ID_CHECK, ID_LAST}, 3, &Picture};

// clang-format off
const DialogTemplate kHostTemplate{900, "Bars", 200, 120, {
    {IDC_PLACEHOLDER, ControlKind::Static, "placeholder", 20, 40, 40, 20, WS_TABSTOP},
    {IDC_REST, ControlKind::Static, "", 0, 0, 10, 10},
}};
// clang-format on

class CTipBar : public CToolBar {
 protected:
  // The id is part of the text, so a test can tell which button the bar asked about: 40002 gives
  // "tip 40002".
  CString OnToolTipText(UINT id) override {
    CString text;
    text.Format("tip %u", id);
    return text;
  }
};

// Keeps a record of each owner-draw request, so a test can check which pane was handed over, how
// often and with what rectangle.
class CPaneBar : public CStatusBar {
 public:
  // Pane index and rectangle in call order. Nothing clears it, so a test that expects one entry
  // must cause just one paint before it looks.
  std::vector<std::pair<UINT, CRect>> drawn;

 protected:
  // Fills exactly the rectangle it records; a pixel sampled inside that rectangle must therefore
  // be this green.
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override {
    drawn.emplace_back(drawItem->itemID, drawItem->rcItem);
    drawItem->pDC->FillSolidRect(drawItem->rcItem, RGB(0, 200, 0));
  }
};

// A window that paints itself red, put in the place of a template's placeholder.
class CRedWnd : public CWnd {
 protected:
  // Covers the whole client area, so a pixel anywhere in it shows whether this handler painted.
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, RGB(255, 0, 0));
  }
};

// The host object is built together with the fixture, but its window is created in SetUp, because
// Qt needs an application object before the first widget exists. Members are destroyed in reverse
// order, so the host goes before the environment.
class ControlBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the
    // host's window without checking it.
    ASSERT_TRUE(host.Create());
  }
  // Sends press and release to the middle of the widget and returns after both were handled, so
  // the recorded commands can be read at once.
  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  platform::testing::TestEnvironment env;
  // Its commands list holds pairs of control id and notification code in the order they arrived.
  platform::ui::testing::CommandRecordingDialog host{kHostTemplate};
};

TEST_F(ControlBarsTest, AClickTellsTheOwnerItsCommandAndACheckButtonFlipsItselfFirst) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  ASSERT_TRUE(bar.LoadToolBar(kBar));
  ASSERT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.GetItemID(1), 0u);  // the separator
  // Styles are set by index, not by id: 2 is ID_CHECK because the separator at 1 counts.
  bar.SetButtonStyle(2, TBBS_CHECKBOX);

  Click(bar.GetButtonWidget(ID_FIRST));
  Click(bar.GetButtonWidget(ID_CHECK));
  EXPECT_EQ(host.commands, (std::vector<std::pair<UINT, WORD>>{{ID_FIRST, BN_CLICKED}, {ID_CHECK, BN_CLICKED}}));
  EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonChecked(ID_CHECK));
  // The style read back holds state as well as kind, so the click has added TBBS_CHECKED to the
  // style set above.
  EXPECT_EQ(bar.GetButtonStyle(2), TBBS_CHECKBOX | TBBS_CHECKED);

  // What the program changes says nothing; a disabled button takes no click.
  bar.GetToolBarCtrl().CheckButton(ID_CHECK, FALSE);
  bar.GetToolBarCtrl().EnableButton(ID_LAST, FALSE);
  Click(bar.GetButtonWidget(ID_LAST));
  // Still the two commands from the clicks above: neither CheckButton nor the click on the
  // disabled button added a third.
  EXPECT_EQ(host.commands.size(), 2u);
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonChecked(ID_CHECK));
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_LAST));
  EXPECT_EQ(bar.GetButtonStyle(3), TBBS_DISABLED);
}

TEST_F(ControlBarsTest, ButtonsShowTheirPicturesInOrderAndSetButtonsRenumbersThem) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  ASSERT_TRUE(bar.LoadToolBar(kBar));
  // ID_CHECK is left out and must no longer be found, while the two separators push ID_FIRST to
  // index 3 without using up a picture.
  const UINT ids[] = {ID_LAST, ID_SEPARATOR, ID_SEPARATOR, ID_FIRST};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  EXPECT_EQ(bar.CommandToIndex(ID_FIRST), 3);
  EXPECT_EQ(bar.CommandToIndex(ID_CHECK), -1);
  UINT id = 0, style = 0;
  int image = -1;
  bar.GetButtonInfo(3, id, style, image);
  EXPECT_EQ(image, 1);  // the second button that is not a separator
  CRect first, last;
  bar.GetItemRect(0, &first);
  bar.GetItemRect(3, &last);
  // Strictly less, because the two separators between the buttons take up width of their own.
  EXPECT_LT(first.right, last.left);
  const QImage shown = bar.GetButtonWidget(ID_LAST)->grab().toImage();
  // ID_LAST was the third button of the template and would have been blue; as the first button now
  // it takes picture 0, which is red.
  EXPECT_TRUE(shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(255, 0, 0));
}

TEST_F(ControlBarsTest, AControlOnAWidenedSlotStaysOverItAndItsNotificationsReachTheOwner) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&host));
  ASSERT_TRUE(bar.LoadToolBar(kBar));
  // For a separator the last argument is a width in pixels, not a picture number, as the 120 read
  // back below shows. The template's separator becomes the slot for the combo box.
  bar.SetButtonInfo(1, ID_SLOT, TBBS_SEPARATOR, 120);
  CRect slot;
  bar.GetItemRect(1, &slot);
  EXPECT_EQ(slot.Width(), 120);
  // The combo box is a child of the bar and has the slot's id and rectangle. The bottom of 200
  // makes room for the dropped list, which is why the closed box must come out much lower.
  CComboBoxEx combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(slot.left, slot.top, slot.right, 200), &bar,
                           ID_SLOT));
  EXPECT_LT(combo.GetWidget()->height(), 100);  // the closed box, not the dropped list
  combo.AddString("one");
  combo.AddString("two");

  // A wider item in front moves the slot; the combo box follows it.
  const int before = slot.left;
  // Turns the first button into a separator 60 pixels wide, which pushes the items after it to the
  // right.
  bar.SetButtonInfo(0, ID_FIRST, TBBS_SEPARATOR, 60);
  // The rectangle is a copy from before the change and has to be read again.
  bar.GetItemRect(1, &slot);
  EXPECT_GT(slot.left, before);
  EXPECT_EQ(combo.GetWidget()->x(), slot.left);
  // The bar must be at least as high as the control on it, or the combo box would be cut off.
  EXPECT_GE(bar.GetBarHeight(), combo.GetWidget()->height());

  auto* box = static_cast<QComboBox*>(combo.GetWidget());
  // Emits the signal Qt sends when a user picks a row, so no list has to be opened.
  box->activated(1);
  // The host gets the message although the combo box's parent is the bar. A single entry also
  // shows that adding rows and moving the box notified nobody.
  EXPECT_EQ(host.commands, (std::vector<std::pair<UINT, WORD>>{{ID_SLOT, CBN_SELCHANGE}}));
}

TEST_F(ControlBarsTest, ButtonTipsComeFromTheBarOnlyWithTheTipStyle) {
  CTipBar bar;
  ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS));
  ASSERT_TRUE(bar.LoadToolBar(kBar));
  host.GetWidget()->show();
  // Gives the bar its place and size first, since the tip request below is aimed at a button's
  // geometry.
  RepositionBars(&host, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
  // Asks for a button's tip as Qt does when the mouse rests on it. The earlier tip is hidden and
  // waited for first, as a tip still on screen would pass for the new answer.
  const auto tipAt = [&](UINT id) {
    QToolTip::hideText();
    EXPECT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));
    QWidget* button = bar.GetButtonWidget(id);
    const QPoint at = button->geometry().center();
    // The event goes to the bar and not to the button, so the position alone tells the bar which
    // button is meant.
    QHelpEvent help(QEvent::ToolTip, at, bar.GetWidget()->mapToGlobal(at));
    QApplication::sendEvent(bar.GetWidget(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(ID_CHECK), "tip 40002");
  // Same style as before without CBRS_TOOLTIPS; the class still has a text to offer, but no tip
  // may appear.
  bar.SetBarStyle(WS_CHILD | WS_VISIBLE | CBRS_TOP);
  EXPECT_EQ(tipAt(ID_CHECK), "");
}

TEST_F(ControlBarsTest, PanesTakeTheirIndicatorTextsAndTheStretchedPaneTakesTheRest) {
  RegisterStringTable({{41001, "Unit Number"}, {41002, "Hoop"}});
  CPaneBar status;
  ASSERT_TRUE(status.Create(&host));
  const UINT indicators[] = {ID_SEPARATOR, 41001, 41002, 41999};
  // Pane 0 is a separator without an indicator text, panes 1 and 2 find theirs in the table, and
  // 41999 is not registered there.
  ASSERT_TRUE(status.SetIndicators(indicators, 4));
  EXPECT_EQ(status.GetPaneText(1), "Unit Number");
  EXPECT_EQ(status.GetPaneText(3), "");  // a number without a text
  EXPECT_EQ(status.CommandToIndex(41002), 2);
  status.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 20);
  status.SetPaneStyle(2, SBT_OWNERDRAW);
  // Valid panes are 0 to 3, so 4 and -1 are the nearest indices outside and must be refused.
  EXPECT_FALSE(status.SetPaneText(4, "beyond"));
  EXPECT_FALSE(status.SetPaneText(-1, "before"));
  EXPECT_TRUE(status.SetPaneText(0, "Ready"));
  host.GetWidget()->setFixedSize(500, 200);  // dialogs keep their template size
  RepositionBars(&host, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

  CRect stretched, last;
  status.GetItemRect(0, &stretched);
  status.GetItemRect(3, &last);
  EXPECT_EQ(status.GetWidget()->width(), 500);
  // The first pane was given 20, so a width above 200 can come only from stretching over what the
  // other panes leave.
  EXPECT_GT(stretched.Width(), 200);
  EXPECT_LE(last.right, 500);
  // Together with the check above, the last pane has to end within the final 20 pixels of the
  // window, so the stretch leaves no wide gap.
  EXPECT_GT(last.right, 480);

  status.UpdateWindow();
  // One entry, since pane 2 is the single owner-drawn pane and has been painted once.
  ASSERT_EQ(status.drawn.size(), 1u);
  // The item id in the draw request is the pane's index 2, not its command id 41002.
  EXPECT_EQ(status.drawn[0].first, 2u);
  CRect owned;
  status.GetItemRect(2, &owned);
  const QImage image = status.GetPaintedImage();
  const CRect inside = status.drawn[0].second;
  // The rectangle handed out lies inside the pane at both sides, so owner drawing does not cover
  // the pane's edges.
  EXPECT_TRUE(inside.left > owned.left && inside.right < owned.right);
  EXPECT_EQ(image.pixel(inside.left + 2, inside.top + 2), qRgb(0, 200, 0));
  // Text is drawn somewhere in the first pane.
  const QRgb ground = image.pixel(stretched.right - 3, stretched.top + 3);
  // Counts pixels that differ from the background, which is sampled near the pane's right end,
  // away from the short text. More than 10 in the first 38 columns counts as text, whatever the
  // font.
  int inked = 0;
  for (int x = stretched.left + 2; x < stretched.left + 40; ++x)
    for (int y = stretched.top + 2; y < stretched.bottom - 2; ++y) inked += image.pixel(x, y) != ground;
  EXPECT_GT(inked, 10);
}

TEST_F(ControlBarsTest, BarsStackAlongTheirEdgesBelowTheMenuAndTheRestGoesToOneChild) {
  host.GetWidget()->setFixedSize(400, 300);
  CToolBar top, hidden;
  CStatusBar bottom;
  ASSERT_TRUE(top.CreateEx(&host));
  ASSERT_TRUE(top.LoadToolBar(kBar));
  // Has no WS_VISIBLE and a different id; it must take no room, or the places expected below would
  // shift.
  ASSERT_TRUE(hidden.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | CBRS_TOP, CRect(), AFX_IDW_TOOLBAR + 5));
  ASSERT_TRUE(bottom.Create(&host));
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{ID_FIRST, "E&xit", {}}}}});
  host.SetMenu(&menu);
  RepositionBars(&host, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, IDC_REST);

  const QRect topPlace = top.GetWidget()->geometry();
  const QRect bottomPlace = bottom.GetWidget()->geometry();
  const QRect rest = host.GetDlgItem(IDC_REST)->GetWidget()->geometry();
  const int width = host.GetWidget()->width();
  EXPECT_GT(topPlace.top(), 0);  // under the menu bar
  EXPECT_EQ(topPlace.width(), width);
  EXPECT_EQ(bottomPlace.bottom(), host.GetWidget()->height() - 1);
  // QRect::bottom() is the last row inside, hence the ones. If the tool bar covers rows 20 to 49
  // and the status bar starts at 280, the rest starts at 50 and is 280 - 49 - 1 = 230 high.
  EXPECT_EQ(rest, QRect(0, topPlace.bottom() + 1, width, bottomPlace.top() - topPlace.bottom() - 1));
  const CRect room = RoomLeftByBars(&host, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST);
  // Compared by width and height, because a CRect's right and bottom lie one past the last pixel
  // while a QRect's lie on it.
  EXPECT_EQ(QRect(room.left, room.top, room.Width(), room.Height()), rest) << "the room is what the rest gets";
}

// A frame cannot be sized smaller than its menu and its bars show whole, each bar on a row of
// its own, with room for its view's list (its scroll bars and a row); a larger smallest size
// the frame has already stays.
TEST_F(ControlBarsTest, AFrameIsKeptLargeEnoughForItsBarsWholeAndItsViewsList) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500), nullptr, 0));
  CMenu menu;
  menu.LoadMenu({{0, "&File", {{ID_FIRST, "E&xit", {}}}}});
  frame.SetMenu(&menu);
  CToolBar bar, beside;
  for (CToolBar* each : {&bar, &beside}) {
    ASSERT_TRUE(each->CreateEx(&frame));
    ASSERT_TRUE(each->LoadToolBar(kBar));
  }
  bar.SetButtonInfo(1, ID_SLOT, TBBS_SEPARATOR, 150);  // a slot for a control: the widest bar
  // Docked side by side, the two could share a row in a wide window; the smallest size must still
  // count a row for each.
  DockBarNextTo(&beside, &bar);
  CStatusBar status;
  ASSERT_TRUE(status.Create(&frame));
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, IDC_REST));
  KeepBarsWhole(&frame, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, IDC_REST);

  QWidget* window = frame.GetWidget();
  // Qt does not go below a window's minimum size, so asking for 1 by 1 yields the very minimum
  // KeepBarsWhole has set.
  window->resize(1, 1);
  RepositionBars(&frame, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, IDC_REST);
  const QSize listLeast = list.GetWidget()->minimumSizeHint();
  EXPECT_EQ(window->width(), std::max(bar.GetBarWidth(), listLeast.width()));
  EXPECT_GE(bar.GetWidget()->width(), bar.GetBarWidth());
  EXPECT_GE(beside.GetWidget()->width(), beside.GetBarWidth());
  const QRect view = list.GetWidget()->geometry();
  EXPECT_EQ(view.top(), beside.GetWidget()->geometry().bottom() + 1) << "each bar on a row of its own";
  // Equal and not merely enough: the minimum height leaves no spare row.
  EXPECT_EQ(view.height(), listLeast.height());
  EXPECT_EQ(view.bottom() + 1, status.GetWidget()->geometry().top());
  EXPECT_EQ(status.GetWidget()->geometry().bottom(), window->height() - 1);

  window->setMinimumSize(900, 700);
  // The second call works out a smaller size than the 900 by 700 just set and must not lower it.
  KeepBarsWhole(&frame, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, IDC_REST);
  EXPECT_EQ(window->minimumSize(), QSize(900, 700));
  // Ends the window while the bars, the list and the menu are still alive; they go out of scope
  // after this.
  frame.DestroyWindow();
}

// Bars docked beside each other share a row while the window is wide enough; a bar too
// wide for what is left of the row starts the next one; a hidden bar's place goes to the
// bar docked beside it.
TEST_F(ControlBarsTest, BarsDockedBesideEachOtherShareARowAndWrapOnlyWhenTheWindowIsTooNarrow) {
  CToolBar first, second, third;
  for (CToolBar* bar : {&first, &second, &third}) {
    ASSERT_TRUE(bar->CreateEx(&host));
    ASSERT_TRUE(bar->LoadToolBar(kBar));
  }
  // The docking forms a chain, first to second to third, so hiding the second tests whether the
  // third still finds its place.
  DockBarNextTo(&second, &first);
  DockBarNextTo(&third, &second);
  // Widths are derived from the bar's own size hint, so the cases hold for any font or style.
  const int barWidth = first.GetWidget()->sizeHint().width();
  const auto place = [](CToolBar& bar) { return bar.GetWidget()->geometry(); };
  struct Case {
    int width;
    bool secondShown;
    // Expected rows (0 = first row) of the first, second and third bar; -1: hidden.
    int rows[3];
  };
  // With bars 100 wide, 340 holds all three, 210 holds two and wraps the third, and 110 holds one
  // per row. With the second bar hidden, 210 is enough for first and third together.
  for (const Case& c : {Case{barWidth * 3 + 40, true, {0, 0, 0}}, Case{barWidth * 2 + 10, true, {0, 0, 1}},
                        Case{barWidth + 10, true, {0, 1, 2}}, Case{barWidth * 2 + 10, false, {0, -1, 0}}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << (c.secondShown ? "" : ", second bar hidden"));
    host.GetWidget()->setFixedSize(c.width, 300);
    // Set in both directions each time, because the same bars are used for all the cases.
    second.ShowWindow(c.secondShown ? SW_SHOW : SW_HIDE);
    RepositionBars(&host, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, IDC_REST);
    const int rowHeight = first.GetBarHeight();
    const int top = place(first).top();
    // The x position where each row's next bar must start. It stays 0 for a row without bars,
    // which the check after the loop uses to skip it.
    int rightOfRow[3] = {0, 0, 0};
    int bottom = top;
    CToolBar* bars[3] = {&first, &second, &third};
    for (int k = 0; k < 3; ++k) {
      if (c.rows[k] < 0) continue;
      const QRect at = place(*bars[k]);
      EXPECT_EQ(at.top(), top + c.rows[k] * rowHeight) << "bar " << k;
      EXPECT_EQ(at.left(), rightOfRow[c.rows[k]]) << "bar " << k << " starts where its row's last bar ends";
      EXPECT_LE(at.right(), c.width - 1) << "bar " << k;
      EXPECT_GE(at.width(), barWidth) << "bar " << k;
      rightOfRow[c.rows[k]] = at.right() + 1;
      // One past the lowest row of pixels used by a shown bar; the remaining child has to start
      // there.
      bottom = std::max(bottom, at.bottom() + 1);
    }
    for (int row = 0; row < 3; ++row)
      if (rightOfRow[row] != 0) {
        EXPECT_EQ(rightOfRow[row], c.width) << "the last bar of row " << row << " fills it";
      }
    EXPECT_EQ(host.GetDlgItem(IDC_REST)->GetWidget()->geometry().top(), bottom);
  }
}

TEST_F(ControlBarsTest, RowsOfTheComboShowTheirPicturesAndKeepTheirData) {
  CComboBoxEx combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 150, 200), &host, 1500));
  // Scaled from 16 by 15 to the 16 by 16 of the image list below.
  const HICON red = RegisterIcon(41900, Square(qRgb(255, 0, 0)).scaled(16, 16));
  CImageList pictures;
  EXPECT_EQ(pictures.Add(red), -1);  // not created
  ASSERT_TRUE(pictures.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 2));
  EXPECT_EQ(pictures.Add(nullptr), -1);
  EXPECT_EQ(pictures.Add(red), 0);
  combo.SetImageList(&pictures);
  COMBOBOXEXITEM item;
  // The mask names the fields that count; without its bit, a picture or data value set below would
  // be ignored.
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
  item.pszText = "with";
  item.iImage = 0;
  item.lParam = 77;
  EXPECT_EQ(combo.InsertItem(&item), 0);
  item.pszText = "without";
  // The list holds one picture, so 5 matches none: the row shows no icon, yet the number itself is
  // kept and can be read back.
  item.iImage = 5;
  // All bits set, to show that even this value comes back from GetItemData unchanged.
  item.lParam = -1;
  EXPECT_EQ(combo.InsertItem(&item), 1);
  auto* box = static_cast<QComboBox*>(combo.GetWidget());
  EXPECT_FALSE(box->itemIcon(0).isNull());
  EXPECT_TRUE(box->itemIcon(1).isNull());
  EXPECT_EQ(combo.GetItemData(0), 77u);
  EXPECT_EQ(combo.GetItemData(1), DWORD_PTR(-1));
  EXPECT_EQ(combo.GetItemImage(1), 5);
  EXPECT_EQ(combo.GetCurSel(), -1);  // adding selects nothing
}

TEST_F(ControlBarsTest, AWindowTakesThePlaceAndIdOfAPlaceholder) {
  CWnd* placeholder = host.GetDlgItem(IDC_PLACEHOLDER);
  // Read before the swap, since afterwards the id leads to the new window.
  const QRect place = placeholder->GetWidget()->geometry();
  CRedWnd custom;
  // The failed call must leave the new window unused, because the same object is put in place by
  // the next call.
  EXPECT_FALSE(ReplaceWindowControl(&host, &custom, 4242));  // no such control
  ASSERT_TRUE(ReplaceWindowControl(host, custom, IDC_PLACEHOLDER));
  EXPECT_EQ(host.GetDlgItem(IDC_PLACEHOLDER), &custom);
  EXPECT_EQ(custom.GetWidget()->geometry(), place);
  // The template gives the placeholder WS_TABSTOP, and the replacement has to inherit that so the
  // Tab key still stops there.
  EXPECT_TRUE(custom.GetWidget()->focusPolicy() & Qt::TabFocus);
  custom.UpdateWindow();
  EXPECT_EQ(custom.GetPaintedImage().pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_FALSE(ReplaceWindowControl(&host, &custom, IDC_PLACEHOLDER));  // already has its window
}

}  // namespace
