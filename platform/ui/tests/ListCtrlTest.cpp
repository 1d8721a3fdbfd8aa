// The report list view: columns and rows, check boxes that tell the operator's clicks
// (never the program's own), selection changes, item data and sorting by it, and the
// look of a cell in its normal and selected state, read back from the drawn pixels.

#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

namespace list_ctrl_test {

using platform::ui::testing::TestApplication;

enum : int { IDC_LIST = 1001 };

const DialogTemplate kListTemplate{601, "List", 200, 120, {
    {IDC_LIST, ControlKind::ListView, "", 5, 5, 190, 110, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP},
}};

class CListDlg : public CDialog {
 public:
  CListDlg() : CDialog(kListTemplate) {}
  struct Change {
    int item;
    UINT oldState, newState;
  };
  std::vector<Change> changes;
  // Each key the list told, with the row selected when it arrived.
  std::vector<std::pair<WORD, int>> keys;

 protected:
  void OnItemChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    changes.push_back({change->iItem, change->uOldState, change->uNewState});
  }
  void OnKeyDown(NMHDR* header, LRESULT*) {
    const auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    keys.emplace_back(reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey, list->GetNextItem(-1, LVNI_SELECTED));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListDlg, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CListDlg::OnItemChanged)
  ON_NOTIFY(LVN_KEYDOWN, IDC_LIST, &CListDlg::OnKeyDown)
END_MESSAGE_MAP()

class ListCtrlTest : public ::testing::Test {
 protected:
  ListCtrlTest() {
    TestApplication();
    EXPECT_TRUE(dialog.Create());
    list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_LIST));
    view = dynamic_cast<QTreeWidget*>(list->GetWidget());
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, "", LVCFMT_LEFT, 20);
    list->InsertColumn(1, "Type", LVCFMT_LEFT, 90);
    list->InsertColumn(2, "Ext", LVCFMT_LEFT, 40);
    for (const char* name : {"Spike Events", "External Events", "Raw"}) {
      const int row = list->InsertItem(list->GetItemCount(), "");
      list->SetItemText(row, 1, name);
      list->SetItemText(row, 2, row < 2 ? "nev" : "ns6");
      list->SetItemData(row, DWORD_PTR(10 - row));
    }
  }
  // Clicks the check box of a row as the operator would.
  void ClickCheck(int row) {
    QTreeWidgetItem* item = view->topLevelItem(row);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  QColor PixelOfCell(int row, int column) {
    dialog.GetWidget()->show();
    const QRect rect = view->visualRect(view->model()->index(row, column));
    const QImage image = view->viewport()->grab().toImage();
    return image.pixelColor(rect.right() - 3, rect.center().y());
  }
  CListDlg dialog;
  CListCtrl* list = nullptr;
  QTreeWidget* view = nullptr;
};

TEST_F(ListCtrlTest, ChecksTellTheOperatorsClicksOnlyAndReadBack) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(1, 1), "External Events");
  list->SetCheck(0);
  EXPECT_TRUE(list->GetCheck(0));
  EXPECT_TRUE(dialog.changes.empty());  // the program's own change is quiet
  ClickCheck(1);
  ASSERT_EQ(dialog.changes.size(), 1u);
  EXPECT_EQ(dialog.changes[0].item, 1);
  EXPECT_EQ(dialog.changes[0].oldState, INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(dialog.changes[0].newState, INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(list->GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  // A text change of the row is no check change.
  list->SetItemText(1, 1, "Events");
  view->topLevelItem(1)->setText(2, "x");
  EXPECT_EQ(dialog.changes.size(), 1u);

  // The operator's selection is told, the program's is not.
  list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(dialog.changes.size(), 1u);
  view->setCurrentItem(view->topLevelItem(0));
  ASSERT_GE(dialog.changes.size(), 2u);
  EXPECT_EQ(dialog.changes.back().item, 0);
  EXPECT_EQ(dialog.changes.back().newState, LVIS_SELECTED);
}

TEST_F(ListCtrlTest, ColumnsMoveTheCellsAndRowsSortByTheirData) {
  list->InsertColumn(1, "Mid", LVCFMT_RIGHT, 30);
  EXPECT_EQ(list->GetItemText(0, 2), "Spike Events");
  EXPECT_EQ(list->GetItemText(0, 1), "");
  EXPECT_TRUE(list->DeleteColumn(1));
  EXPECT_EQ(list->GetItemText(0, 1), "Spike Events");
  EXPECT_EQ(list->GetColumnWidth(1), 90);

  list->SortItems([](LPARAM a, LPARAM b, LPARAM) { return int(a) - int(b); }, 0);
  EXPECT_EQ(list->GetItemText(0, 1), "Raw");
  EXPECT_EQ(list->GetItemData(0), DWORD_PTR(8));
  EXPECT_TRUE(list->DeleteItem(0));
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_FALSE(list->DeleteItem(5));
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ListCtrlTest, ACellIsDrawnWithItsLookAndWhileSelectedWithItsSelectedLook) {
  const COLORREF grey = RGB(0xB4, 0xB4, 0xB4), yellow = RGB(255, 255, 0), blue = RGB(0, 0, 200);
  list->SetCellLook(0, 2, {grey, yellow, 0});
  EXPECT_EQ(PixelOfCell(0, 2), QColor(255, 255, 0));
  EXPECT_EQ(list->GetCellLook(0, 2).text, grey);
  // Selected without a look of its own: the highlight.
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  const QColor highlight = PixelOfCell(0, 2);
  EXPECT_TRUE(highlight == view->palette().color(QPalette::Active, QPalette::Highlight).toRgb() ||
              highlight == view->palette().color(QPalette::Inactive, QPalette::Highlight).toRgb())
      << highlight.name().toStdString();
  list->SetCellLook(0, 2, {grey, yellow, 0}, {CLR_DEFAULT, blue, kListFontBold});
  EXPECT_EQ(PixelOfCell(0, 2), QColor(0, 0, 200));
}

// A key reaches the parent before the list moves its selection; the cell rectangles are
// where the view draws the cells, in the list's own coordinates.
TEST_F(ListCtrlTest, KeysAreToldFirstAndCellsHaveTheirRectangles) {
  dialog.GetWidget()->show();
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  view->setCurrentItem(view->topLevelItem(0));
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Right);
  ASSERT_EQ(dialog.keys.size(), 2u);
  EXPECT_EQ(dialog.keys[0], (std::pair<WORD, int>{WORD(VK_DOWN), 0}));
  EXPECT_EQ(dialog.keys[1], (std::pair<WORD, int>{WORD(VK_RIGHT), 1}));

  CRect cell;
  ASSERT_TRUE(list->GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
  const QRect drawn = view->visualRect(view->model()->index(2, 1));
  const QPoint topLeft = view->viewport()->mapTo(view, drawn.topLeft());
  EXPECT_EQ(cell.left, topLeft.x());
  EXPECT_EQ(cell.top, topLeft.y());
  EXPECT_EQ(cell.Width(), 90);
  EXPECT_EQ(cell.Height(), drawn.height());
  EXPECT_FALSE(list->GetSubItemRect(3, 0, LVIR_BOUNDS, cell));
  EXPECT_FALSE(list->GetSubItemRect(0, 3, LVIR_BOUNDS, cell));
}

}  // namespace list_ctrl_test
