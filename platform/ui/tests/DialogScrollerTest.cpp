// A sizable dialog with a menu, a tool bar and a status bar whose layout needs more room than
// its window has: its controls scroll between the bars, each in reach and none over another,
// and still answer to the dialog; given the room again they are the dialog's own children,
// where the layout put them. On real widgets offscreen.

#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogScroller.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/WidgetLayout.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>

namespace {

using platform::ui::testing::TestApplication;

enum : UINT { ID_COMMAND = 40001, IDC_GROUP = 1001, IDC_INSIDE, IDC_EDIT, IDC_HIDDEN, IDC_FAR };

QImage Picture(int) {
  QImage image(16, 15, QImage::Format_ARGB32);
  image.fill(qRgb(0, 0, 255));
  return image;
}

const ToolBarTemplate kBar{300, CSize(16, 15), {ID_COMMAND}, 1, &Picture};

// clang-format off
const DialogTemplate kTemplate{901, "Scrolled", 300, 200, {
    {IDC_GROUP, ControlKind::GroupBox, "Group", 7, 40, 120, 60},
    {IDC_INSIDE, ControlKind::PushButton, "Inside", 14, 60, 50, 14, WS_TABSTOP},
    {IDC_EDIT, ControlKind::Edit, "", 140, 60, 80, 12, WS_TABSTOP},
    {IDC_HIDDEN, ControlKind::PushButton, "Hidden", 140, 80, 50, 14, WS_TABSTOP, true},
    {IDC_FAR, ControlKind::PushButton, "Far", 0, 0, 50, 14, WS_TABSTOP},
}};
// clang-format on

// The far button keeps to the bottom-right corner of what the layout is laid out at.
class CScrolledDialog : public platform::ui::testing::CommandRecordingDialog {
 public:
  CScrolledDialog() : CommandRecordingDialog(kTemplate) {}
  CDialogScroller scroller{*this};
  CSize minimum;
  CRect farPlace;

  void Lay() {
    RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    const CRect room = RoomLeftByBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST);
    const CSize size = scroller.Fit(minimum, room, room.top);
    // The room's bottom as the layout counts it: the status bar lies below it.
    const int bottom = size.cy - (GetWidget()->height() - room.bottom);
    const CRect far = scroller.ItemRect(IDC_FAR);
    scroller.MoveItem(IDC_FAR, size.cx - far.Width() - 10, bottom - far.Height() - 10);
    farPlace = scroller.ItemRect(IDC_FAR);
  }

  BOOL OnInitDialog() override {
    CommandRecordingDialog::OnInitDialog();
    bar.CreateEx(this);
    bar.LoadToolBar(kBar);
    status.Create(this);
    menu.LoadMenu({{0, "&File", {{ID_COMMAND, "E&xit", {}}}}});
    SetMenu(&menu);
    return TRUE;
  }

  CToolBar bar;
  CStatusBar status;
  CMenu menu;
};

class DialogScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.GetWidget();
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog.minimum = CSize(window->width(), window->height());
  }
  void TearDown() override { dialog.DestroyWindow(); }

  void SizeTo(int width, int height) {
    dialog.GetWidget()->resize(width, height);
    dialog.Lay();
    QCoreApplication::processEvents();
  }
  QWidget* Control(int id) { return dialog.GetDlgItem(id)->GetWidget(); }
  std::vector<std::string> Faults() {
    return LayoutFaults(platform::ui::testing::LayoutOf(dialog.GetWidget()), {0, 0, 4000, 4000});
  }
  // The controls in their tab order.
  std::vector<int> TabOrder() {
    std::vector<int> order;
    QWidget* start = Control(IDC_INSIDE);
    QWidget* each = start;
    do {
      const UINT id = each->property("veltraneCtrlId").toUInt();
      if (id >= IDC_GROUP && id <= IDC_FAR) order.push_back(id);
      each = each->nextInFocusChain();
    } while (each != start);
    return order;
  }

  platform::testing::TestEnvironment env;
  CScrolledDialog dialog;
};

TEST_F(DialogScrollerTest, SmallerThanItsLayoutTheControlsScrollBetweenTheBarsAndStillAnswerToTheDialog) {
  QWidget* window = dialog.GetWidget();
  SizeTo(dialog.minimum.cx, dialog.minimum.cy);
  ASSERT_FALSE(dialog.scroller.Scrolls());
  const CRect farThere = dialog.farPlace;
  EXPECT_EQ(Control(IDC_FAR)->parentWidget(), window);
  const std::vector<int> order = TabOrder();

  SizeTo(dialog.minimum.cx / 2, dialog.minimum.cy / 2);
  ASSERT_TRUE(dialog.scroller.Scrolls());
  EXPECT_EQ(dialog.farPlace, farThere) << "laid out at the size the layout needs";
  EXPECT_NE(Control(IDC_FAR)->parentWidget(), window);
  EXPECT_EQ(dialog.GetDlgItem(IDC_FAR)->GetParent(), &dialog);
  EXPECT_EQ(dialog.bar.GetWidget()->parentWidget(), window) << "the bars stay at the window's edges";
  EXPECT_EQ(dialog.status.GetWidget()->parentWidget(), window);
  EXPECT_TRUE(Control(IDC_HIDDEN)->isHidden());
  EXPECT_TRUE(Control(IDC_FAR)->isVisible());
  EXPECT_EQ(TabOrder(), order);
  const std::vector<std::string> faults = Faults();
  EXPECT_TRUE(faults.empty()) << faults.front();
  // Out of sight until scrolled to, and it still tells the dialog its clicks.
  auto* area = window->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  const QRect shown(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
  EXPECT_FALSE(shown.contains(
      Control(IDC_FAR)->geometry().translated(Control(IDC_FAR)->parentWidget()->mapTo(window, QPoint(0, 0)))));
  QTest::mouseClick(Control(IDC_FAR), Qt::LeftButton);
  EXPECT_EQ(dialog.commands.back(), (std::pair<UINT, WORD>(IDC_FAR, BN_CLICKED)));

  SizeTo(dialog.minimum.cx + 40, dialog.minimum.cy + 30);
  EXPECT_FALSE(dialog.scroller.Scrolls());
  EXPECT_EQ(window->findChild<QScrollArea*>(), nullptr);
  for (int id : {IDC_GROUP, IDC_INSIDE, IDC_EDIT, IDC_HIDDEN, IDC_FAR})
    EXPECT_EQ(Control(id)->parentWidget(), window) << id;
  EXPECT_EQ(dialog.farPlace, CRect(farThere.left + 40, farThere.top + 30, farThere.right + 40, farThere.bottom + 30));
  EXPECT_EQ(ItemRect(dialog, IDC_INSIDE), dialog.scroller.ItemRect(IDC_INSIDE));
  EXPECT_TRUE(Control(IDC_HIDDEN)->isHidden());
  EXPECT_EQ(TabOrder(), order);
  EXPECT_TRUE(Faults().empty());
}

// Only short of height: the vertical scroll bar takes its width from the layout, which is laid
// out that much narrower, so nothing needs scrolling across.
TEST_F(DialogScrollerTest, ShortOnlyOfHeightItScrollsOnlyDown) {
  const int wide = dialog.minimum.cx + 100;
  SizeTo(wide, dialog.minimum.cy / 2);
  ASSERT_TRUE(dialog.scroller.Scrolls());
  auto* area = dialog.GetWidget()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  const int bar = dialog.GetWidget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(dialog.farPlace.right, wide - bar - 10);
}

}  // namespace
