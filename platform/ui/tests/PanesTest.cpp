// The pieces of a window of panes: the tree control (items, data, the walk over shown
// items, selection notified only on the operator's click), the static splitter's
// columns, the list's views, row icons and page, and a tracked pop-up menu.

#include "platform/ui/Splitter.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

namespace {

using platform::ui::testing::TestApplication;

// Builds a frame whose splitter holds a pane window on the left, with a tree inside it, and a list
// on the right, then checks each control through its own calls and the Qt widget behind it. The
// pane window is the tree's parent, so selection notifications arrive in its message map, and it
// also owns the tracked pop-up, whose command arrives in OnCommand. Both are recorded for the
// tests to compare. Windows are created from the outside in, because each needs its parent to
// exist.
class CPanesWnd : public CWnd {
 public:
  std::vector<std::pair<LPARAM, LPARAM>> changes;  // old and new item data
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    // The command id is in the low word of wParam.
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  void OnSelChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<const NMTREEVIEW*>(header);
    // The tests recognise items by their data, so items must be given distinct data before the
    // click.
    changes.emplace_back(change->itemOld.lParam, change->itemNew.lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPanesWnd, CWnd)
  ON_NOTIFY(TVN_SELCHANGED, 1, &CPanesWnd::OnSelChanged)
END_MESSAGE_MAP()

class TreeSplitterTest : public ::testing::Test {
 protected:
  TreeSplitterTest() {
    TestApplication();
    EXPECT_TRUE(frame.CreateEx(0, "Panes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 300), nullptr, 0));
    // One row and two columns, so (0, 0) and (0, 1) are the valid cells and (1, 0) has no pane.
    EXPECT_TRUE(splitter.CreateStatic(&frame, 1, 2));
    splitter.GetWidget()->setGeometry(0, 0, 600, 300);
    EXPECT_TRUE(panes.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 100), &splitter, splitter.IdFromRowCol(0, 0)));
    // The last argument is the control id and must match the 1 in the message map, or OnSelChanged
    // is not called.
    EXPECT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 150, 300), &panes, 1));
    EXPECT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 300), &splitter, splitter.IdFromRowCol(0, 1)));
    EXPECT_TRUE(splitter.SetPane(0, 0, &panes));
    EXPECT_TRUE(splitter.SetPane(0, 1, &list));
    frame.ShowWindow(SW_SHOW);
  }
  // Runs before the members are destroyed, so the windows go while their C++ objects still exist.
  ~TreeSplitterTest() override { frame.DestroyWindow(); }

  CWnd frame;
  CSplitterWnd splitter;
  CPanesWnd panes;
  CTreeCtrl tree;
  CListCtrl list;
};

TEST_F(TreeSplitterTest, TreeItemsDataAndTheWalkOverShownItems) {
  HTREEITEM a = tree.InsertItem("A");
  HTREEITEM a1 = tree.InsertItem("A1", a);
  HTREEITEM b = tree.InsertItem("B");
  HTREEITEM b1 = tree.InsertItem("B1", b);
  HTREEITEM a0 = tree.InsertItem("A0", a, TVI_ROOT);  // placed last
  tree.SetItemData(b1, 7);
  EXPECT_EQ(tree.GetItemData(b1), 7u);
  // Counts items under collapsed parents too.
  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetParentItem(b1), b);
  EXPECT_TRUE(tree.ItemHasChildren(a));
  tree.Expand(b, TVE_EXPAND);
  std::vector<std::string> shown;
  // Only B is expanded at this point, so the walk steps from A straight to B and passes over A1
  // and A0.
  for (HTREEITEM item = tree.GetFirstVisibleItem(); item; item = tree.GetNextVisibleItem(item))
    shown.push_back(tree.GetItemText(item));
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "B1"}));  // A is collapsed
  tree.Expand(a, TVE_EXPAND);
  shown.clear();
  // With both parents open the walk goes depth first: A, its children, then B and its child.
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextVisibleItem(item))
    shown.push_back(tree.GetItemText(item));
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "A1", "A0", "B", "B1"}));
  (void)a1;
  (void)a0;
}

TEST_F(TreeSplitterTest, OnlyTheOperatorsSelectionNotifies) {
  HTREEITEM a = tree.InsertItem("A");
  HTREEITEM b = tree.InsertItem("B");
  tree.SetItemData(a, 1);
  tree.SetItemData(b, 2);
  // The program's choice stays quiet but still becomes the current item, so the click below
  // reports data 1 as old and 2 as new.
  tree.SelectItem(a);
  EXPECT_EQ(tree.GetSelectedItem(), a);
  EXPECT_TRUE(panes.changes.empty());
  auto* view = dynamic_cast<QTreeWidget*>(tree.GetWidget());
  const QRect row = view->visualItemRect(view->topLevelItem(1));
  // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not to
  // the view.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(panes.changes.size(), 1u);
  EXPECT_EQ(panes.changes[0], (std::pair<LPARAM, LPARAM>(1, 2)));
  EXPECT_EQ(tree.GetSelectedItem(), b);
}

TEST_F(TreeSplitterTest, SplitterColumnsTakeTheirIdealWidth) {
  EXPECT_EQ(splitter.GetPane(0, 0), &panes);
  EXPECT_EQ(splitter.GetPane(0, 1), static_cast<CWnd*>(&list));
  EXPECT_EQ(splitter.GetPane(1, 0), nullptr);
  splitter.SetColumnInfo(0, 180, 20);
  // The width set above is checked after the layout is recalculated: column 0 gets 180 of the
  // splitter's 600.
  splitter.RecalcLayout();
  int current = 0, minimum = 0;
  splitter.GetColumnInfo(0, current, minimum);
  EXPECT_EQ(current, 180);
  EXPECT_EQ(minimum, 20);
  EXPECT_EQ(dynamic_cast<QSplitter*>(splitter.GetWidget())->sizes().size(), 2);
}

TEST_F(TreeSplitterTest, ListViewsIconsAndPage) {
  list.InsertColumn(0, "Channel");
  list.InsertColumn(1, "Location");
  auto* view = dynamic_cast<QTreeWidget*>(list.GetWidget());
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  HICON icon = RegisterIcon(4711, picture);
  // Enough rows to overflow the 300-high list, which the page and scrolling checks at the end
  // depend on.
  for (int i = 0; i < 40; ++i) {
    list.InsertItem(i, ("row" + std::to_string(i)).c_str());
    list.SetItemIcon(i, icon);
  }
  EXPECT_EQ(list.GetItemIcon(3), icon);
  EXPECT_EQ(list.GetItemIcon(99), nullptr);
  EXPECT_EQ(list.GetView(), LV_VIEW_DETAILS);
  // SetView returns the view it replaced.
  EXPECT_EQ(list.SetView(LV_VIEW_ICON), LV_VIEW_DETAILS);
  EXPECT_TRUE(view->isColumnHidden(1));
  EXPECT_TRUE(view->isHeaderHidden());
  // A column added during the icon view must be hidden at once like column 1, and appear when the
  // details view returns.
  list.InsertColumn(2, "Later");
  EXPECT_TRUE(view->isColumnHidden(2));
  list.SetView(LV_VIEW_DETAILS);
  EXPECT_FALSE(view->isColumnHidden(2));
  EXPECT_FALSE(view->isHeaderHidden());
  // A negative direction draws a descending arrow; 0 below removes the arrow whatever the column.
  list.SetSortArrow(1, -1);
  EXPECT_TRUE(view->header()->isSortIndicatorShown());
  EXPECT_EQ(view->header()->sortIndicatorSection(), 1);
  EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  list.SetSortArrow(0, 0);
  EXPECT_FALSE(view->header()->isSortIndicatorShown());
  EXPECT_EQ(list.GetTopIndex(), 0);
  const int page = list.GetCountPerPage();
  EXPECT_GT(page, 1);
  // A page smaller than the 40 rows means row 39 starts out of sight, so EnsureVisible has to
  // scroll and the top index rises above 0.
  EXPECT_LT(page, 40);
  list.EnsureVisible(39, FALSE);
  EXPECT_GT(list.GetTopIndex(), 0);
}

TEST_F(TreeSplitterTest, ATrackedPopupSendsTheChosenCommandToItsOwner) {
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 32783, "Properties");
  popup.AppendMenu(MF_STRING, 32793, "Broadcast Selections");
  std::vector<int> counts;
  // The responder stands in for the operator: it gets the shown menu and returns the id of the
  // chosen command. The previous responder is kept and put back at the end, because this one
  // refers to a local vector.
  PopupMenuResponder before = SetPopupMenuResponder([&](const CMenu& shown) {
    counts.push_back(shown.GetMenuItemCount());
    return 32793u;
  });
  EXPECT_TRUE(popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &panes));
  // An answer of 0 means no choice. Tracking still succeeds, but no command is sent, so the
  // owner's record keeps its single entry.
  SetPopupMenuResponder([](const CMenu&) { return 0u; });
  EXPECT_TRUE(popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &panes));  // left without a choice
  SetPopupMenuResponder(before);
  EXPECT_EQ(counts, std::vector<int>{2});
  EXPECT_EQ(panes.commands, std::vector<UINT>{32793});
}

}  // namespace
