// Keyboard, mouse and focus messages, mouse capture, owner-drawn controls and the added
// drawing calls, on a real dialog on the offscreen platform.

#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace {

using platform::ui::testing::TestApplication;

// The ids run on from 2001 to 2006, well clear of the accelerator commands and of the 1 and 2
// given to edits made inside the panel, so a recorded command can be told by its id alone.
enum : int { IDC_FIRST = 2001, IDC_DROPPING, IDC_PANEL, IDC_LAST, IDC_BUTTON, IDC_SWATCHES };

// The order of the entries is the tab order the focus test relies on: first, dropping, panel,
// last, button, swatches. IDC_LAST stands in the top row but comes after the panel here. The panel
// has no WS_TABSTOP, so stepping backwards passes over it.
const DialogTemplate kInputTemplate{600, "Input", 200, 120, {
    {IDC_FIRST, ControlKind::Edit, "", 5, 5, 50, 12, WS_TABSTOP},
    {IDC_DROPPING, ControlKind::Edit, "", 60, 5, 50, 12, WS_TABSTOP},
    {IDC_PANEL, ControlKind::Custom, "", 5, 25, 100, 30},
    {IDC_LAST, ControlKind::Edit, "", 115, 5, 50, 12, WS_TABSTOP},
    {IDC_BUTTON, ControlKind::Custom, "", 5, 60, 40, 14, WS_TABSTOP},
    {IDC_SWATCHES, ControlKind::ComboBox, "", 60, 60, 50, 12},
}};

// Drops the letter x; records what it saw.
class CDroppingEdit : public CEdit {
 public:
  // Filled before any filtering, so a dropped character is still listed although it never reaches
  // the text.
  std::vector<UINT> keys, characters;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_CHAR) order.push_back("edit");
    return CEdit::PreTranslateMessage(msg);
  }
  // Shared with the dialog, which adds its own entry here for the same WM_CHAR; one list for both
  // is what shows who saw the message first.
  std::vector<const char*> order;

 protected:
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override {
    keys.push_back(key);
    CEdit::OnKeyDown(key, repeat, flags);
  }
  // Only x is held back from CEdit, which does the inserting; every other character, backspace
  // included, has to be passed on or the edit would stop working.
  void OnChar(UINT character, UINT repeat, UINT flags) override {
    characters.push_back(character);
    if (character != 'x') CEdit::OnChar(character, repeat, flags);
  }
};

// A button that draws its state and records its mouse messages.
class CStateButton : public COwnerDrawButton {
 public:
  // One entry for each DrawItem call, so back() is the state of the latest paint.
  std::vector<UINT> states;
  std::vector<CPoint> moves;

 protected:
  // The fill leaves a rim of two pixels untouched. That lets a test read the erased background at
  // (0, 0) and the state's colour, red for pressed and blue for released, at (5, 5).
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override {
    states.push_back(drawItem->itemState);
    CBrush brush((drawItem->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
    CRect inner = drawItem->rcItem;
    inner.DeflateRect(2, 2);
    drawItem->pDC->FillRect(inner, &brush);
  }
  void OnMouseMove(UINT flags, CPoint point) override {
    moves.push_back(point);
    COwnerDrawButton::OnMouseMove(flags, point);
  }
};

// Records each draw request and paints real items green. An itemID of -1, cast from unsigned,
// means that nothing is selected; it is recorded but not painted.
class CSwatchCombo : public COwnerDrawComboBox {
 public:
  std::vector<std::pair<int, UINT>> drawn;  // item and state

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override {
    drawn.emplace_back(int(drawItem->itemID), drawItem->itemState);
    if (int(drawItem->itemID) >= 0) drawItem->pDC->FillSolidRect(drawItem->rcItem, RGB(0, 200, 0));
  }
};

class CInputDlg : public CDialog {
 public:
  CInputDlg() : CDialog(kInputTemplate) {}
  CDroppingEdit dropping;
  CStateButton button;
  CSwatchCombo swatches;
  CWnd panel;
  // Control or command id with its notification code, in order of arrival. The list grows until a
  // test clears it.
  std::vector<std::pair<int, WORD>> commands;
  std::vector<const char*> order;
  bool consumeChars = false;
  // Borrowed, not owned: the table must stay alive while keys are sent to the dialog. Null turns
  // accelerators off.
  const AcceleratorTable* keys = nullptr;

  // Accelerators come first, so a key that became a command is neither logged nor typed. A WM_CHAR
  // is logged even when consumeChars then takes it; returning TRUE ends the message's journey
  // before the edit's OnChar.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (keys && TranslateAccelerator(this, *keys, msg)) return TRUE;
    if (msg->message == WM_CHAR) dropping.order.push_back("dialog");
    return consumeChars && msg->message == WM_CHAR;
  }

 protected:
  // Ties the C++ members to the controls made from the template, so that their overrides receive
  // the messages. The panel is left out; the test that needs it subclasses it itself.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_DROPPING, dropping);
    DDX_Control(pDX, IDC_BUTTON, button);
    DDX_Control(pDX, IDC_SWATCHES, swatches);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

class InputTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget, hence TestApplication ahead of
  // Create. The window must also be active, because focusWidget() reports a widget only in an
  // active window.
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.GetWidget();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  // The result of GetDlgItem is used unchecked, so the id has to be one that exists in the dialog.
  QWidget* Widget(int id) { return dialog.GetDlgItem(id)->GetWidget(); }
  // Sends the event straight to the control, without looking up what lies under the point, so
  // positions outside it can be tested too. As Qt defines it, held is the state after the event:
  // LeftButton for a press, NoButton for a release. A move has no button of its own.
  void Mouse(CWnd& control, QEvent::Type type, CPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPoint(at.x, at.y), control.GetWidget()->mapToGlobal(QPoint(at.x, at.y)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(control.GetWidget(), &event);
  }
  // Counts over everything recorded so far, so the expected number rises from step to step within
  // a test.
  int Clicks() {
    int clicks = 0;
    for (const auto& [id, code] : dialog.commands) clicks += id == IDC_BUTTON && code == BN_CLICKED;
    return clicks;
  }
  // Declared before the dialog and therefore destroyed after it.
  platform::testing::TestEnvironment env;
  CInputDlg dialog;
};

// The x is dropped, so typing gives "ab"; Backspace leaves "a", and Left only moves the caret.
TEST_F(InputTest, KeysArriveAsKeyDownAndCharactersAndAHandlerThatDoesNotPassThemOnDropsThem) {
  auto* edit = static_cast<QLineEdit*>(Widget(IDC_DROPPING));
  QTest::keyClicks(edit, "axb");
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Left);
  EXPECT_EQ(edit->text(), "a");
  // Key codes name the key, not the character, so letters are upper case though typed in lower
  // case. Left appears here but not among the characters, while Backspace appears in both.
  EXPECT_EQ(dialog.dropping.keys, (std::vector<UINT>{'A', 'X', 'B', VK_BACK, VK_LEFT}));
  EXPECT_EQ(dialog.dropping.characters, (std::vector<UINT>{'a', 'x', 'b', 0x08}));
  // The target sees a message before its parents; a parent may take it.
  EXPECT_EQ(std::string(dialog.dropping.order.at(0)), "edit");
  EXPECT_EQ(std::string(dialog.dropping.order.at(1)), "dialog");
  dialog.consumeChars = true;
  QTest::keyClicks(edit, "c");
  EXPECT_EQ(edit->text(), "a");
  // Still the four from before: the dialog took the c ahead of OnChar.
  EXPECT_EQ(dialog.dropping.characters.size(), 4u);
}

// A window's accelerator table turns the keys it names, with exactly their modifiers, into
// commands; such a key goes no further. Other keys are typed as before.
TEST_F(InputTest, AnAcceleratorTableSendsTheCommandsOfItsKeysAndOnlyThose) {
  enum : UINT { kNext = 32772, kBack = 32773, kOpen = 57601 };
  const AcceleratorTable table = {{VK_ADD, 0, kNext}, {VK_SUBTRACT, 0, kBack}, {'O', FCONTROL, kOpen}};
  dialog.keys = &table;
  auto* edit = static_cast<QLineEdit*>(Widget(IDC_FIRST));
  // The last two cases add a modifier that the table entry does not name. Ctrl+Shift+O must not
  // match the FCONTROL entry, nor Ctrl with the keypad's minus the entry with no modifiers.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    UINT command;  // 0: typed, no command
    const char* typed;
  } cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, kNext, ""},
      {Qt::Key_Minus, Qt::KeypadModifier, kBack, ""},
      {Qt::Key_O, Qt::ControlModifier, kOpen, ""},
      {Qt::Key_Plus, Qt::NoModifier, 0, "+"},  // the main keyboard's plus
      {Qt::Key_Minus, Qt::NoModifier, 0, "-"},
      {Qt::Key_O, Qt::NoModifier, 0, "o"},
      {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, 0, ""},
      {Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, 0, "-"},
  };
  for (const auto& c : cases) {
    edit->clear();
    // Cleared after the edit, so that commands caused by emptying it are thrown away as well.
    dialog.commands.clear();
    QTest::keyClick(edit, c.key, c.modifiers);
    // The edit reports its own changes as commands too; leaving out IDC_FIRST keeps just what the
    // accelerators sent.
    std::vector<std::pair<int, WORD>> sent;
    for (const auto& command : dialog.commands)
      if (command.first != IDC_FIRST) sent.push_back(command);
    const auto expected =
        c.command ? std::vector<std::pair<int, WORD>>{{int(c.command), 0}} : std::vector<std::pair<int, WORD>>{};
    EXPECT_EQ(sent, expected) << c.key << " " << c.modifiers;
    EXPECT_EQ(edit->text().toStdString(), c.typed) << c.key << " " << c.modifiers;
  }
}

TEST_F(InputTest, TheShiftKeyIsDownWhileShiftTabIsHandled) {
  short shift = 0;
  // Reads the key state during the handling of the tab, as a handler in a program would.
  // GetKeyState sets the high bit of its short for a key that is down, which makes the value
  // negative.
  class CShiftEdit : public CEdit {
   public:
    short* seen = nullptr;
   protected:
    void OnChar(UINT character, UINT repeat, UINT flags) override {
      if (character == '\t') *seen = GetKeyState(VK_SHIFT);
      CEdit::OnChar(character, repeat, flags);
    }
  } edit;
  // Must be set before the first tab arrives, since OnChar writes through it.
  edit.seen = &shift;
  ASSERT_TRUE(edit.SubclassDlgItem(IDC_LAST, &dialog));
  QTest::keyClick(Widget(IDC_LAST), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_LT(shift, 0);
  QTest::keyClick(Widget(IDC_LAST), Qt::Key_Tab);
  // The value left by the first tab was negative, so 0 also proves that the second tab reached
  // OnChar.
  EXPECT_EQ(shift, 0);
}

TEST_F(InputTest, NextControlSkipsTheChildrenOfTheControlThatHoldsTheFocus) {
  // Edits made inside a control follow it in the tab order.
  CEdit inner1, inner2;
  dialog.panel.SubclassDlgItem(IDC_PANEL, &dialog);
  ASSERT_TRUE(inner1.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 40, 16), &dialog.panel, 1));
  ASSERT_TRUE(inner2.Create(WS_VISIBLE | WS_TABSTOP, CRect(50, 0, 90, 16), &dialog.panel, 2));
  // Together these two checks give the chain panel, inner1, inner2, last.
  EXPECT_EQ(inner1.GetWidget()->previousInFocusChain(), Widget(IDC_PANEL));
  EXPECT_EQ(inner2.GetWidget()->nextInFocusChain(), Widget(IDC_LAST));
  EXPECT_FALSE(static_cast<QLineEdit*>(inner1.GetWidget())->hasFrame());

  inner1.SetFocus();
  // With lParam 0, a wParam of 0 asks for the next control. From inner1 that is IDC_LAST, not its
  // sibling inner2.
  dialog.SendMessage(WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(QApplication::focusWidget(), Widget(IDC_LAST));
  inner2.SetFocus();
  // A nonzero wParam asks for the previous control: past inner1 and the panel to IDC_DROPPING.
  dialog.SendMessage(WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(QApplication::focusWidget(), Widget(IDC_DROPPING));
  dialog.SendMessage(WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(QApplication::focusWidget(), Widget(IDC_FIRST));
  // A nonzero lParam makes wParam the window to focus, and then a child inside a control can be
  // reached.
  dialog.SendMessage(WM_NEXTDLGCTL, WPARAM(inner2.m_hWnd), 1);
  EXPECT_EQ(QApplication::focusWidget(), inner2.GetWidget());
}

TEST_F(InputTest, AnOwnerDrawnButtonIsDrawnPressedWhileHeldAndClicksWhenReleasedOnIt) {
  CStateButton& button = dialog.button;
  CRect client;
  button.GetClientRect(&client);
  button.UpdateWindow();
  QImage image = button.GetPaintedImage();
  const QColor background = dialog.GetWidget()->palette().color(QPalette::Window);
  EXPECT_EQ(image.pixelColor(0, 0), background) << "erased to the parent's background";
  EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));

  // Puts the focus elsewhere first, so that the check below shows the press itself moved it.
  Widget(IDC_FIRST)->setFocus();
  QTest::mousePress(button.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(CWnd::GetCapture(), &button);
  EXPECT_EQ(QApplication::focusWidget(), button.GetWidget());
  button.UpdateWindow();
  EXPECT_EQ(button.GetPaintedImage().pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_TRUE(button.states.back() & ODS_SELECTED);
  // Outside the button (negative coordinates while captured) it is drawn released.
  Mouse(button, QEvent::MouseMove, CPoint(-30, -4), Qt::LeftButton);
  EXPECT_EQ(button.moves.back(), CPoint(-30, -4));
  button.UpdateWindow();
  EXPECT_FALSE(button.states.back() & ODS_SELECTED);
  Mouse(button, QEvent::MouseButtonRelease, CPoint(-30, -4), Qt::NoButton);
  // Letting go outside ends the capture but sends no BN_CLICKED.
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  Mouse(button, QEvent::MouseButtonPress, CPoint(5, 5), Qt::LeftButton);
  Mouse(button, QEvent::MouseButtonRelease, CPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(Clicks(), 1);
  // A double click is a second press.
  Mouse(button, QEvent::MouseButtonDblClick, CPoint(5, 5), Qt::LeftButton);
  Mouse(button, QEvent::MouseButtonRelease, CPoint(5, 5), Qt::NoButton);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(InputTest, AnOwnerDrawnComboDrawsItsSelectedItemInTheClosedBox) {
  CSwatchCombo& combo = dialog.swatches;
  combo.AddString("");
  combo.AddString("");
  combo.SetCurSel(1);
  // Forgets earlier draws, so what follows comes from the grab, which renders the box at once.
  combo.drawn.clear();
  const QImage box = combo.GetWidget()->grab().toImage();
  ASSERT_FALSE(combo.drawn.empty());
  EXPECT_EQ(combo.drawn.back().first, 1);
  EXPECT_TRUE(combo.drawn.back().second & ODS_COMBOBOXEDIT);
  EXPECT_EQ(box.pixelColor(8, box.height() / 2), QColor(0, 200, 0));
  combo.SetCurSel(-1);
  combo.GetWidget()->grab();
  // The list was not cleared here, so -1 at its end shows that the box was drawn again without a
  // selection.
  EXPECT_EQ(combo.drawn.back().first, -1);
}

TEST(Drawing, PolygonsRoundRectanglesPatternsAndAlignedText) {
  TestApplication();
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner scope ends the device context before the pixels are read.
    CDC dc(&image);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush green(RGB(0, 255, 0));
    dc.SelectObject(&red);
    dc.SelectObject(&green);
    const CPoint triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    dc.Polygon(triangle, 3);
    dc.RoundRect(30, 0, 50, 20, 4, 4);
    CBrush blue(RGB(0, 0, 255));
    dc.SelectObject(&blue);
    // Fills x 0 to 9 and y 30 to 31 with the selected brush, hence blue at (9, 31) and white at
    // (10, 31).
    dc.PatBlt(0, 30, 10, 2, PATCOPY);
    dc.SetTextAlign(TA_BOTTOM | TA_CENTER);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(40, 40, "I");
  }
  const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
  EXPECT_EQ(at(0, 0), QColor(255, 0, 0));    // outline
  EXPECT_EQ(at(5, 5), QColor(0, 255, 0));    // inside
  // Beyond the slanted side, which runs where x + y is 20; (5, 5) lies within it.
  EXPECT_EQ(at(18, 18), QColor(255, 255, 255));
  EXPECT_EQ(at(40, 10), QColor(0, 255, 0));
  EXPECT_EQ(at(49, 10), QColor(255, 0, 0));  // right edge one pixel inside, as Rectangle
  EXPECT_EQ(at(30, 0), QColor(255, 255, 255)) << "a rounded corner";
  EXPECT_EQ(at(9, 31), QColor(0, 0, 255));
  EXPECT_EQ(at(10, 31), QColor(255, 255, 255));
  // The text stands on y 40, centred on x 40.
  int left = 60, right = 0, top = 40;
  // Starting at 21 keeps clear of the triangle, the rounded rectangle and the pattern, so any
  // pixel that is not white belongs to the text. If none were found, left 60 and right 0 would
  // give a centre of 30 and fail the check below.
  for (int y = 21; y < 40; ++y)
    for (int x = 21; x < 60; ++x)
      if (at(x, y) != QColor(255, 255, 255)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
  EXPECT_LE(std::abs((left + right) / 2 - 40), 2);
  EXPECT_LT(top, 38);
}

}  // namespace
