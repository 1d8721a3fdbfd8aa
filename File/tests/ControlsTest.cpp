// The recording window's own controls: which style of cell, row or column draws a cell,
// the styled list's own item data, sorting and search, and the characters a hexadecimal
// edit takes.

#include <gtest/gtest.h>

#include "File/FileControls.h"
#include "File/ListCtrlStyled.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using platform::ui::testing::TestApplication;

constexpr COLORREF kCell = RGB(1, 0, 0), kRow = RGB(2, 0, 0), kColumn = RGB(3, 0, 0);

TEST(ListStyles, TheCellWinsOverTheRowAndTheRowOverTheColumnUnlessBlocked) {
  struct Case {
    int cell, row, column;
    COLORREF text, background;
    unsigned font;
  };
  const int T = LIS_TXTCOLOR, B = LIS_BGCOLOR;
  const Case cases[] = {
      {0, 0, 0, CLR_DEFAULT, CLR_DEFAULT, 0},                       // the list's own colours
      {T, T, T, kCell, CLR_DEFAULT, 0},                             // the cell first
      {0, T | B, T | B, kRow, kRow, 0},                             // then the row
      {0, 0, T | B, kColumn, kColumn, 0},                           // then the column
      {LIS_NO_ROW_STYLE, T, T, kColumn, CLR_DEFAULT, 0},            // the cell's 0x80 blocks the row
      {LIS_NO_COL_STYLE, 0, T, CLR_DEFAULT, CLR_DEFAULT, 0},        // the cell's 0x40 blocks the column
      {0, LIS_NO_COL_STYLE, T | B, CLR_DEFAULT, CLR_DEFAULT, 0},    // so does the row's
      {0, T | LIS_BOLD, LIS_NO_ROW_STYLE | B, CLR_DEFAULT, kColumn, 0},  // the column's 0x80 blocks the row
      {LIS_ITALIC, LIS_BOLD, LIS_UNDERLINE, CLR_DEFAULT, CLR_DEFAULT, kListFontItalic | kListFontBold | kListFontUnderline},
      {LIS_NO_ROW_STYLE | LIS_STRIKEOUT, LIS_BOLD, 0, CLR_DEFAULT, CLR_DEFAULT, kListFontStrikeOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell << "/" << c.row << "/" << c.column);
    const ListCellLook look =
        ChooseCellLook({c.cell, kCell, kCell}, {c.row, kRow, kRow}, {c.column, kColumn, kColumn});
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.background, c.background);
    EXPECT_EQ(look.fontStyle, c.font);
  }
}

enum : int { IDC_STYLED = 1001 };
const DialogTemplate kStyledTemplate{700, "Styled", 200, 100, {
    {IDC_STYLED, ControlKind::ListView, "", 5, 5, 190, 90, LVS_REPORT | LVS_SINGLESEL},
}};

TEST(ListStyles, AGreyRowShowsTheHighlightWhileSelectedUnlessItsSelectedStyleSaysOtherwise) {
  TestApplication();
  CDialog dialog(kStyledTemplate);
  ASSERT_TRUE(dialog.Create());
  CListCtrlStyled list;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_STYLED, &dialog));
  list.InsertColumn(0, "Type", LVCFMT_LEFT, 80);
  list.InsertColumn(1, "Ext", LVCFMT_LEFT, 40);
  for (int k = 0; k < 3; ++k) list.InsertItem(k, ("row " + std::to_string(k)).c_str(), LPARAM(100 - k));
  const COLORREF grey = RGB(0xB4, 0xB4, 0xB4);
  list.SetRowTextColor(1, grey);
  EXPECT_EQ(list.GetCellLook(1, 0).text, grey);
  EXPECT_EQ(list.GetCellLook(1, 1, true).text, CLR_DEFAULT);  // the highlight
  list.SetRowTextColor(1, RGB(0, 0, 255), true, true);
  EXPECT_EQ(list.GetCellLook(1, 1, true).text, RGB(0, 0, 255));
  list.SetCellStyle(1, 1, LIS_BOLD | LIS_NO_ROW_STYLE);
  EXPECT_EQ(list.GetCellLook(1, 1).text, CLR_DEFAULT);
  EXPECT_EQ(list.GetCellLook(1, 1).fontStyle, kListFontBold);
  list.SetColumnBgColor(0, RGB(9, 9, 9));
  EXPECT_EQ(list.GetCellLook(2, 0).background, RGB(9, 9, 9));

  // The caller's item data stays its own; the styles travel with the rows.
  EXPECT_EQ(list.GetItemData(1), DWORD_PTR(99));
  EXPECT_EQ(list.FindItemByData(98), 2);
  list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return int(a) - int(b); }, 0);
  EXPECT_EQ(list.GetItemText(0, 0), "row 2");
  EXPECT_EQ(list.FindItemByData(99), 1);
  EXPECT_EQ(list.GetCellLook(1, 0).text, grey);
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_EQ(list.FindItemByData(99), -1);
  EXPECT_EQ(list.GetItemCount(), 2);
  dialog.DestroyWindow();
}

TEST(HexEdit, TakesHexadecimalDigitsAndBackspaceOnly) {
  for (char c : std::string("0123456789ABCDEFabcdef\b")) EXPECT_TRUE(CHexEdit::Accepts(UINT(c))) << c;
  for (char c : std::string("gG-+ x\r.")) EXPECT_FALSE(CHexEdit::Accepts(UINT(c))) << c;
}

}  // namespace
