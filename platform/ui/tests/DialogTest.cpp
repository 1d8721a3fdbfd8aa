/*
 * Drives dialogs made from templates as an operator would, with Qt mouse and key events, and
 * checks what the dialog classes make of it. CSettingsDlg is the main subject: its WindowProc
 * writes down the command and scroll messages it gets, its message map handles the button and the
 * up-down arrows, and its data exchange moves values between members and controls. Modal dialogs
 * block in their own loop, so the steps for them are queued on timers before DoModal is called.
 * Further tests cover the main loop around modal dialogs, the room texts get in their controls,
 * and the answers of message and file boxes.
 */
#include "platform/kernel/Log.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/TextFits.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::TestApplication;

// The three radio ids must stay consecutive (1005 to 1007), because the tests pass the first and
// the last of them as a range.
enum : int {
  IDC_COUNT = 1001, IDC_NAME, IDC_ENABLE, IDC_MODE3, IDC_RADIO_A, IDC_RADIO_B, IDC_RADIO_C,
  IDC_KIND, IDC_LIST, IDC_HSLIDER, IDC_VSLIDER, IDC_BAR, IDC_APPLY, IDC_WIDTH, IDC_WIDTH_SPIN,
};

// The order of the entries matters. WS_GROUP on the first radio button opens the group and
// WS_GROUP on the combo box ends it, and the spin control stands directly after the width edit
// because UDS_AUTOBUDDY takes the control before it as its buddy.
const DialogTemplate kSettingsTemplate{500, "Settings", 200, 180, {
    {IDC_COUNT, ControlKind::Edit, "", 10, 10, 60, 12, WS_TABSTOP},
    {IDC_NAME, ControlKind::Edit, "", 80, 10, 80, 12, WS_TABSTOP},
    {IDC_ENABLE, ControlKind::CheckBox, "Enable", 10, 30, 60, 10},
    {IDC_MODE3, ControlKind::ThreeStateBox, "Mode", 80, 30, 60, 10},
    {IDC_RADIO_A, ControlKind::RadioButton, "A", 10, 45, 30, 10, WS_GROUP},
    {IDC_RADIO_B, ControlKind::RadioButton, "B", 45, 45, 30, 10},
    {IDC_RADIO_C, ControlKind::RadioButton, "C", 80, 45, 30, 10},
    {IDC_KIND, ControlKind::ComboBox, "", 10, 60, 80, 60, WS_GROUP},
    {IDC_LIST, ControlKind::ListBox, "", 100, 60, 80, 40},
    {IDC_HSLIDER, ControlKind::Slider, "", 10, 110, 100, 15},
    {IDC_VSLIDER, ControlKind::Slider, "", 170, 105, 15, 60, TBS_VERT},
    {IDC_BAR, ControlKind::Progress, "", 10, 130, 100, 8},
    {IDC_APPLY, ControlKind::PushButton, "Apply", 10, 160, 40, 14},
    {IDC_WIDTH, ControlKind::Edit, "", 120, 130, 30, 12},
    {IDC_WIDTH_SPIN, ControlKind::Spin, "", 150, 130, 10, 12, UDS_AUTOBUDDY | UDS_SETBUDDYINT},
    {IDOK, ControlKind::DefPushButton, "OK", 60, 160, 40, 14},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 110, 160, 40, 14},
}};

// What code holds depends on the message: the notification code for WM_COMMAND, the scroll code
// for WM_HSCROLL and WM_VSCROLL. The defaulted comparison lets whole lists be checked at once.
struct Notification {
  UINT message;
  int id;
  UINT code;
  bool operator==(const Notification&) const = default;
};

// The members start with values that differ from an untouched control's, so a test can see that
// the exchange really filled the controls: radio index 2 is the third button, C, and combo index 1
// is "Beta".
class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg() : CDialog(kSettingsTemplate) {}
  int m_nCount = 12;
  CString m_strName = "unit";
  int m_bEnable = 1;
  int m_nMode = BST_INDETERMINATE;
  int m_nRadio = 2;
  int m_nKind = 1;
  int m_nLevel = 30;
  std::vector<Notification> notes;
  int applied = 0;
  CComboBox m_comboKind;

  Notification Last() const { return notes.empty() ? Notification{} : notes.back(); }

 protected:
  // The lists are filled before the base class is called, because its first data exchange selects
  // combo entry m_nKind, which must exist by then. The item data is 101 plus the index, so "Beta"
  // at index 1 carries 102.
  BOOL OnInitDialog() override {
    CComboBox* kind = static_cast<CComboBox*>(GetDlgItem(IDC_KIND));
    for (const char* text : {"Alpha", "Beta", "Gamma"}) {
      const int index = kind->AddString(text);
      kind->SetItemData(index, 101 + index);
    }
    static_cast<CListBox*>(GetDlgItem(IDC_LIST))->AddString("one");
    static_cast<CListBox*>(GetDlgItem(IDC_LIST))->AddString("two");
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_VSLIDER))->SetRange(0, 100);
    return CDialog::OnInitDialog();
  }
  // One routine serves both directions, with pDX telling which. The range check has to follow the
  // exchange of the same control, as it tests the value just read and reports against that
  // control.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_KIND, m_comboKind);
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 0, 100);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Check(pDX, IDC_ENABLE, m_bEnable);
    DDX_Check(pDX, IDC_MODE3, m_nMode);
    DDX_Radio(pDX, IDC_RADIO_A, m_nRadio);
    DDX_CBIndex(pDX, IDC_KIND, m_nKind);
    DDX_Slider(pDX, IDC_HSLIDER, m_nLevel);
  }
  // Notes the message before passing it on, so a command shows up in the list even if the message
  // map handles it. WM_COMMAND carries the control's id in the low word of wParam and the code in
  // the high word; a scroll message has its code in the low word and names the control by the
  // handle in lParam.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) notes.push_back({message, LOWORD(wParam), HIWORD(wParam)});
    if (message == WM_HSCROLL || message == WM_VSCROLL)
      notes.push_back({message, CWnd::FromHandle(HWND(lParam))->GetDlgCtrlID(), LOWORD(wParam)});
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void OnApply() { ++applied; }
  // Called before the position changes: iPos is still the old position and iDelta the step asked
  // for. A result other than zero refuses the step.
  void OnDeltaPosWidth(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<NMUPDOWN*>(header);
    deltas.emplace_back(change->iPos, change->iDelta);
    *result = refuseDelta ? 1 : 0;
  }

 public:
  std::vector<std::pair<int, int>> deltas;
  bool refuseDelta = false;

 protected:
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, &CSettingsDlg::OnApply)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WIDTH_SPIN, &CSettingsDlg::OnDeltaPosWidth)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  // The fixture's members are already built when this runs; each test opens the dialog's window
  // itself, with Create or DoModal, once the application exists.
  void SetUp() override { TestApplication(); }
  // Usable only while the dialog's window exists, since the controls come with it.
  QWidget* W(int id) { return dlg.GetDlgItem(id)->GetWidget(); }
  platform::testing::TestEnvironment env;
  CSettingsDlg dlg;
};

TEST_F(DialogTest, OperatorActionsNotifyTheParentAndProgrammaticChangesDoNot) {
  ASSERT_TRUE(dlg.Create());
  // Filling the controls during creation can itself leave notes, which do not belong to this test.
  dlg.notes.clear();

  // Programmatic changes: silent (an edit's text is the exception the programs rely on).
  static_cast<CButton*>(dlg.GetDlgItem(IDC_ENABLE))->SetCheck(BST_UNCHECKED);
  dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_A);
  // These settings are also the starting points for the operator's steps below: Up takes the combo
  // box from 2 to 1, a click on the first row moves the list's selection away from row 1, and
  // Right takes the slider from 70 to 71.
  dlg.m_comboKind.SetCurSel(2);
  static_cast<CListBox*>(dlg.GetDlgItem(IDC_LIST))->SetCurSel(1);
  static_cast<CSliderCtrl*>(dlg.GetDlgItem(IDC_HSLIDER))->SetPos(70);
  static_cast<CProgressCtrl*>(dlg.GetDlgItem(IDC_BAR))->SetPos(50);
  EXPECT_TRUE(dlg.notes.empty());
  dlg.SetDlgItemText(IDC_NAME, "probe");
  EXPECT_EQ(dlg.notes, (std::vector<Notification>{{WM_COMMAND, IDC_NAME, EN_CHANGE}}));

  struct Action {
    const char* what;
    std::function<void()> act;
    std::vector<Notification> expected;
  };
  const std::vector<Action> actions = {
      {"click check", [&] { QTest::mouseClick(W(IDC_ENABLE), Qt::LeftButton); }, {{WM_COMMAND, IDC_ENABLE, BN_CLICKED}}},
      {"click radio", [&] { QTest::mouseClick(W(IDC_RADIO_B), Qt::LeftButton); }, {{WM_COMMAND, IDC_RADIO_B, BN_CLICKED}}},
      {"type", [&] { QTest::keyClicks(W(IDC_COUNT), "7"); }, {{WM_COMMAND, IDC_COUNT, EN_CHANGE}}},
      {"choose item", [&] { QTest::keyClick(W(IDC_KIND), Qt::Key_Up); }, {{WM_COMMAND, IDC_KIND, CBN_SELCHANGE}}},
      {"click list", [&] {
         // Qt delivers mouse events of a scrolling list to its viewport, not to the list widget
         // itself; the point 5, 5 lies in the first row.
         QTest::mouseClick(W(IDC_LIST)->findChild<QWidget*>("qt_scrollarea_viewport"), Qt::LeftButton, {}, QPoint(5, 5));
       }, {{WM_COMMAND, IDC_LIST, LBN_SELCHANGE}}},
      {"slider key", [&] { QTest::keyClick(W(IDC_HSLIDER), Qt::Key_Right); },
       {{WM_HSCROLL, IDC_HSLIDER, TB_LINEDOWN}, {WM_HSCROLL, IDC_HSLIDER, TB_ENDTRACK}}},
      {"apply", [&] { QTest::mouseClick(W(IDC_APPLY), Qt::LeftButton); }, {{WM_COMMAND, IDC_APPLY, BN_CLICKED}}},
  };
  for (const Action& action : actions) {
    // The notes start afresh for each step, but the state of the controls carries over, which the
    // checks after the loop rely on.
    dlg.notes.clear();
    action.act();
    EXPECT_EQ(dlg.notes, action.expected) << action.what;
  }
  EXPECT_EQ(dlg.applied, 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ENABLE), unsigned(BST_CHECKED));
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), IDC_RADIO_B);  // A was cleared by the click
  EXPECT_EQ(dlg.m_comboKind.GetCurSel(), 1);
  EXPECT_EQ(dlg.m_comboKind.GetItemData(1), DWORD_PTR(102));
  EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(IDC_HSLIDER))->GetPos(), 71);
}

TEST_F(DialogTest, AThreeStateBoxCyclesUncheckedCheckedIndeterminate) {
  ASSERT_TRUE(dlg.Create());
  // The dialog opens with this box indeterminate, so it is set to a known start. The fourth click
  // shows that the cycle begins again.
  dlg.CheckDlgButton(IDC_MODE3, BST_UNCHECKED);
  std::vector<UINT> states;
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(W(IDC_MODE3), Qt::LeftButton);
    states.push_back(dlg.IsDlgButtonChecked(IDC_MODE3));
  }
  EXPECT_EQ(states, (std::vector<UINT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
}

TEST_F(DialogTest, AVerticalSliderHasItsMinimumAtTheTop) {
  ASSERT_TRUE(dlg.Create());
  auto* slider = static_cast<CSliderCtrl*>(dlg.GetDlgItem(IDC_VSLIDER));
  slider->SetPos(50);
  dlg.notes.clear();
  // With the minimum at the top, Up has to lower the value, here from 50 to 49, and report a line
  // up. Qt's own vertical sliders run the other way by default.
  QTest::keyClick(W(IDC_VSLIDER), Qt::Key_Up);
  EXPECT_EQ(dlg.notes.front(), (Notification{WM_VSCROLL, IDC_VSLIDER, TB_LINEUP}));
  EXPECT_EQ(slider->GetPos(), 49);
  // A click on the track above the thumb pages towards the minimum.
  dlg.notes.clear();
  // Two pixels below the top edge is well above the thumb, which stands near the middle at 49 of 0
  // to 100.
  QTest::mouseClick(W(IDC_VSLIDER), Qt::LeftButton, {}, QPoint(W(IDC_VSLIDER)->width() / 2, 2));
  ASSERT_FALSE(dlg.notes.empty());
  EXPECT_EQ(dlg.notes.front(), (Notification{WM_VSCROLL, IDC_VSLIDER, TB_PAGEUP}));
  // Only the direction is checked, as the test sets no page size.
  EXPECT_LT(slider->GetPos(), 49);
}

TEST_F(DialogTest, UpDownArrowsAskTheParentBeforeTheyMoveAndShowThePositionInTheirBuddy) {
  ASSERT_TRUE(dlg.Create());
  auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_WIDTH_SPIN));
  EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_WIDTH));
  spin->SetRange32(30, 128);
  // From second 0 on, each click moves by 2. Starting at 126, a single step reaches the upper end
  // of 128.
  const UDACCEL step{0, 2};
  spin->SetAccel(1, &step);
  spin->SetPos32(126);
  // The arrows have no ids of their own and are told apart by their order among the spin control's
  // children: up first, then down.
  QWidget* up = W(IDC_WIDTH_SPIN)->findChildren<QWidget*>()[0];
  QWidget* down = W(IDC_WIDTH_SPIN)->findChildren<QWidget*>()[1];

  QTest::mouseClick(up, Qt::LeftButton);
  QTest::mouseClick(up, Qt::LeftButton);  // stops at the upper end
  dlg.refuseDelta = true;
  QTest::mouseClick(down, Qt::LeftButton);  // refused: stays
  // Each pair is the position before the step and the step asked for. The first click goes from
  // 126 to 128; the second still asks, with 128 and 2, but the range holds the position; the third
  // asks for -2 and is refused, so 128 remains.
  EXPECT_EQ(dlg.deltas, (std::vector<std::pair<int, int>>{{126, 2}, {128, 2}, {128, -2}}));
  EXPECT_EQ(spin->GetPos32(), 128);
  CString text;
  // UDS_SETBUDDYINT keeps the edit's text in step with the position, so it shows the end value
  // without the dialog's help.
  dlg.GetDlgItemText(IDC_WIDTH, text);
  EXPECT_EQ(text, "128");
}

TEST_F(DialogTest, DataExchangeFillsControlsAndRefusesBadNumbersThroughAMessageBox) {
  // Has to be in place before a refusal, as it answers the box that would otherwise be put to the
  // operator and keeps its text for the checks.
  MessageBoxRecorder boxes;
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.GetWindowText(), "Settings");
  CString text;
  dlg.GetDlgItemText(IDC_COUNT, text);
  EXPECT_EQ(text, "12");
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_MODE3), unsigned(BST_INDETERMINATE));
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), IDC_RADIO_C);
  EXPECT_EQ(dlg.m_comboKind.GetCurSel(), 1);

  struct Case {
    const char* typed;
    const char* refusal;  // null: accepted
  };
  // The first two fail while the text is turned into a number. "101" is a number but fails the
  // range check that follows, hence the other wording, and " 42 " shows that spaces around a
  // number do no harm.
  for (const Case& c : {Case{"12x", "Please enter an integer."}, Case{"", "Please enter an integer."},
                        Case{"101", "Please enter an integer between 0 and 100."}, Case{" 42 ", nullptr}}) {
    boxes.boxes.clear();
    dlg.SetDlgItemText(IDC_COUNT, c.typed);
    // TRUE reads from the controls into the members; a refusal by any exchange or range check
    // makes the whole call return FALSE.
    const BOOL accepted = dlg.UpdateData(TRUE);
    EXPECT_EQ(accepted, c.refusal == nullptr) << c.typed;
    if (c.refusal) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, c.refusal);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_EQ(dlg.m_nCount, 42);
    }
  }
}

TEST_F(DialogTest, AModalDialogEndsWithOkAfterSavingItsDataOrWithEscape) {
  // DoModal does not return until the dialog ends, so the operator's steps are queued first and
  // run from inside the dialog's own loop.
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(W(IDC_NAME), "-2");
    QTest::mouseClick(W(IDC_RADIO_A), Qt::LeftButton);
    QTest::mouseClick(W(IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The typed "-2" lands after the initial "unit". Reading the members after DoModal works because
  // OK saved them before the window went, while the dialog object itself lives on.
  EXPECT_EQ(dlg.m_strName, "unit-2");
  EXPECT_EQ(dlg.m_nRadio, 0);
  EXPECT_FALSE(dlg.IsWindow());

  CSettingsDlg second;
  // Escape needs no button: it ends the dialog as Cancel would.
  QTimer::singleShot(0, [&] { QTest::keyClick(second.GetWidget(), Qt::Key_Escape); });
  EXPECT_EQ(second.DoModal(), IDCANCEL);
}

// The program's loop ends with its main window: one that stays hidden (an unattended run)
// goes on after each of its modal dialogs closes, so the next dialog, shown from a later
// message, runs its own loop and ends as it was asked to.
TEST(DialogLoop, AHiddenMainWindowsLoopOutlivesItsModalDialogs) {
  TestApplication();
  platform::testing::TestEnvironment env;
  CWinApp app{"hidden"};
  CWnd main;
  // Created without WS_VISIBLE and never shown, so while a dialog is open that dialog is the only
  // visible window, and closing it could look to Qt like the end of the program.
  ASSERT_TRUE(main.CreateEx(0, "Hidden main window", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 50), nullptr, 0));
  app.m_pMainWnd = &main;
  std::vector<INT_PTR> results;
  // Each dialog runs from a message of the main loop, as a program's wizards do.
  std::function<void()> next = [&] {
    CDialog dialog(kSettingsTemplate, &main);
    QTimer end;  // goes with the dialog, however soon its loop returns
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [&] { dialog.EndDialog(IDOK); });
    end.start(20);
    results.push_back(dialog.DoModal());
    // The next dialog is queued, not opened here, so this one is gone before it starts. After the
    // third, destroying the main window is what lets Run return. The lambda captures by reference,
    // which holds because Run ends before these locals do.
    if (results.size() < 3)
      QTimer::singleShot(0, next);
    else
      QTimer::singleShot(50, [&] { main.DestroyWindow(); });
  };
  QTimer::singleShot(0, next);
  app.Run();
  // The main window is destroyed before the application object, as it was declared after it, so
  // the pointer must not outlast it.
  app.m_pMainWnd = nullptr;
  EXPECT_EQ(results, (std::vector<INT_PTR>{IDOK, IDOK, IDOK}));
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed()) << "as the loop found it";
}

// A template gives a text four units across per average character of the font it was laid
// out for and eight units down per line; the letters, whose average that is, fit every
// kind of control so laid out, in the font the layer draws with.
const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// There are 52 letters, so the text alone takes 52 * 4 = 208 units across. The check box, radio
// button and group box get 12 more and the push button 8 more, for what they draw beside the text.
const DialogTemplate kLettersTemplate{501,
                                      "Letters",
                                      240,
                                      120,
                                      {
                                          {1101, ControlKind::Static, kLetters, 4, 4, 52 * 4, 8},
                                          {1102, ControlKind::CheckBox, kLetters, 4, 16, 52 * 4 + 12, 10},
                                          {1103, ControlKind::RadioButton, kLetters, 4, 30, 52 * 4 + 12, 10},
                                          {1104, ControlKind::PushButton, kLetters, 4, 44, 52 * 4 + 8, 14},
                                          {1105, ControlKind::GroupBox, kLetters, 4, 62, 52 * 4 + 12, 40},
                                      }};

TEST(DialogUnits, TextsLaidOutForTheDialogFontFitTheirControls) {
  TestApplication();
  CDialog dialog(kLettersTemplate);
  ASSERT_TRUE(dialog.Create());
  const QFontMetrics metrics(dialog.GetDlgItem(1101)->GetWidget()->font());
  // The base unit is a whole number of pixels, so it may fall short of the true average by up to
  // half a pixel per letter: 52 * 0.5 = 26.
  EXPECT_GE(DialogBaseUnits().cx * 52, metrics.horizontalAdvance(kLetters) - 26);
  EXPECT_EQ(DialogBaseUnits().cy, metrics.height());
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
}

// A text the template's rectangle is too narrow for takes the free room beside it, never a
// neighbour's: left-aligned texts grow to the right, right-aligned ones to the left.
const DialogTemplate kNarrowTemplate{502,
                                     "Narrow",
                                     200,
                                     60,
                                     {
                                         {1201, ControlKind::Static, "Unknown State", 4, 4, 30, 8},
                                         {1202, ControlKind::Static, "Maximum Value", 4, 16, 30, 8},
                                         {1203, ControlKind::Edit, "", 40, 16, 40, 12},
                                         {1204, ControlKind::CheckBox, "Enable Autoload", 4, 32, 30, 10},
                                         {1205, ControlKind::Static, "Estimated", 150, 44, 20, 8, SS_RIGHT},
                                         {1206, ControlKind::Static, "", 4, 44, 30, 8},
                                     }};

TEST(DialogUnits, ATextTooWideForItsRectangleTakesTheFreeRoomBesideIt) {
  TestApplication();
  CDialog dialog(kNarrowTemplate);
  ASSERT_TRUE(dialog.Create());
  const auto place = [&](int id) { return dialog.GetDlgItem(id)->GetWidget()->geometry(); };
  const QRect edit = place(1203);
  EXPECT_LT(place(1202).right(), edit.left()) << "never over its neighbour";
  // The template's rectangle runs from 150 to 150 + 20 = 170 units across. QRect::right() is the
  // last pixel inside, one less than the right edge a CRect holds, hence the - 1.
  EXPECT_EQ(place(1205).right(), MapDialogRect(CRect(150, 44, 170, 52)).right - 1) << "right-aligned: grows left";
  // This control was empty when the dialog was laid out, so its text has to find its room later,
  // when it is set.
  dialog.SetDlgItemText(1206, "Running at a set rate");
  const std::vector<std::string> cut = platform::ui::testing::TextsCutOff(dialog.GetWidget());
  // "Maximum Value" starts at 4 and the edit beside it at 40, which leaves too little room to
  // grow; the others have free space on the side they grow to.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NE(cut.front().find("Maximum Value"), std::string::npos) << "only the text with no room left";
}

TEST(MessageBoxes, TheResponderSeesEveryBoxAndAnswersIt) {
  TestApplication();
  {
    // Only the first box has an answer prepared. The second gets none and still returns IDOK, the
    // one button that MB_OK offers.
    MessageBoxRecorder boxes({IDNO});
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "Done", "Caption", MB_OK), IDOK);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Save changes?");
    EXPECT_EQ(boxes.boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes.boxes[1].caption, "Caption");
  }
  // Without a responder, an offscreen run answers as the box's close box would.
  EXPECT_EQ(AfxMessageBox("Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);

  FileDialogRequest seen;
  // Answers with a path without an extension, so that the dialog has to add the default one:
  // "config" becomes "config.tcf", while the file title leaves out both folder and extension.
  const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
    seen = request;
    return std::optional<std::string>("/data/run/config");
  });
  CFileDialog save(FALSE, "tcf", "last.tcf", OFN_OVERWRITEPROMPT, "Configuration (*.tcf)|*.tcf||");
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "/data/run/config.tcf");
  EXPECT_EQ(save.GetFileTitle(), "config");
  EXPECT_FALSE(seen.open);
  EXPECT_EQ(seen.fileName, "last.tcf");
  // The responder refers to the local variable seen, so it must not stay installed after this
  // test.
  SetFileDialogResponder(previous);
}

// Nobody can answer a box on a display-less run: it is taken as closed unanswered, never
// as its default button, which nobody chose (a Retry asked again at once would never end).
TEST(MessageBoxes, WithNoDisplayABoxTakesTheAnswerThatChangesNothing) {
  TestApplication();
  struct Case {
    UINT type;
    int answer;
  };
  // The answer follows from the set of buttons and not from which is the default: MB_YESNO gives
  // IDNO with or without MB_DEFBUTTON2. With MB_OK alone there is no other answer than IDOK.
  const Case cases[] = {
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDCANCEL}, {MB_YESNO, IDNO},          {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL, IDCANCEL},                         {MB_YESNOCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_OK | MB_ICONSTOP, IDOK},
  };
  std::vector<std::string> lines;
  // The sink writes into the local list, so the earlier one is put back as soon as the boxes are
  // done, before a check can leave the test.
  const platform::LogSink before =
      platform::SetLogSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  for (const Case& c : cases) EXPECT_EQ(ShowMessageBox(nullptr, "Go on?", "Caption", c.type), c.answer) << c.type;
  platform::SetLogSink(before);
  ASSERT_EQ(lines.size(), std::size(cases)) << "one line per box";
  EXPECT_EQ(lines[0], "[message box] Caption: Go on? (not asked, no display: Cancel)");
}

}  // namespace
