// Track bars with a selection range and chosen tick marks, number-only edits with a
// typing limit, flat and push-like buttons with icons, the folder browser and Enter in a
// dialog without a default button.

#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/detail/FolderChooser.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using platform::ui::testing::TestApplication;

// Types and clicks on the controls of one template dialog, then checks that the wrapper classes,
// the Qt widgets beneath them and the notifications all agree. The dialog notes clicks, list drops
// and OKs as they pass through its handlers, so a test can also show that a change made by the
// program stayed silent. The folder tests need no such dialog: one answers the request through a
// replaced responder, the other works on the chooser's window itself.
enum : int { IDC_TRACK = 1001, IDC_DIGITS, IDC_PLAIN, IDC_FLAT, IDC_TOGGLE, IDC_CHOICE };

// Positions and sizes are in dialog units, not pixels. No button here is marked as default, and
// the Enter test depends on that.
const DialogTemplate kPiecesTemplate{600, "Pieces", 200, 90, {
    {IDC_TRACK, ControlKind::Slider, "", 5, 5, 190, 20, TBS_ENABLESELRANGE},
    {IDC_DIGITS, ControlKind::Edit, "", 5, 30, 30, 12, ES_NUMBER},
    {IDC_PLAIN, ControlKind::Edit, "", 40, 30, 30, 12},
    {IDC_FLAT, ControlKind::PushButton, "", 5, 50, 24, 16, BS_FLAT | BS_ICON},
    {IDC_TOGGLE, ControlKind::CheckBox, "Rep", 35, 50, 24, 16, BS_PUSHLIKE},
    {IDC_CHOICE, ControlKind::ComboBox, "", 100, 30, 60, 80},
}};

class CPiecesDlg : public CDialog {
 public:
  CPiecesDlg() : CDialog(kPiecesTemplate) {}
  // Control ids in click order, so tests can compare the whole sequence.
  std::vector<int> clicked;
  int oks = 0;
  int dropDowns = 0;

 protected:
  // The low word carries the control's id, the high word the notification code. The lower bound
  // keeps IDOK and IDCANCEL out of the list, and each message still goes on to the base class.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IDC_TRACK) clicked.push_back(LOWORD(wParam));
    if (HIWORD(wParam) == CBN_DROPDOWN && LOWORD(wParam) == IDC_CHOICE) {
      ++dropDowns;
      // Sets the width from inside the notification, where a program can still size the list
      // before it opens.
      dynamic_cast<CComboBox*>(GetDlgItem(IDC_CHOICE))->SetDroppedWidth(300);
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  // Does not call the base class, so the dialog stays open and one test can press Enter several
  // times.
  void OnOK() override { ++oks; }
};

class ControlPiecesTest : public ::testing::Test {
 protected:
  // The application must exist before the dialog's window is created. EXPECT is used because
  // GoogleTest's ASSERT macros cannot return from a constructor.
  ControlPiecesTest() {
    TestApplication();
    EXPECT_TRUE(dialog.Create());
  }
  // Gives null when the Qt widget is of another class than T, so the cast doubles as a check of
  // how a control is built.
  template <typename T>
  T* Widget(int id) {
    return dynamic_cast<T*>(dialog.GetDlgItem(id)->GetWidget());
  }
  CPiecesDlg dialog;
};

TEST_F(ControlPiecesTest, ATrackBarKeepsItsSelectionAndTicksAndDrawsTheBandBetweenThem) {
  auto* track = dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_TRACK));
  track->SetRange(0, 1000);
  track->SetSelection(250, 500, TRUE);
  int start = 0, end = 0;
  track->GetSelection(start, end);
  EXPECT_EQ(start, 250);
  EXPECT_EQ(end, 500);
  EXPECT_TRUE(track->SetTic(100));
  // One past the end of the range 0 to 1000: refused, and not added to the ticks.
  EXPECT_FALSE(track->SetTic(1001));
  EXPECT_EQ(track->GetTics(), std::vector<int>{100});
  track->ClearTics();
  EXPECT_TRUE(track->GetTics().empty());

  // The band lies between the selection's ends, in the highlight colour; the channel has
  // no fill up to the thumb (here at 900, beyond the band).
  track->SetPos(900);
  QSlider* slider = Widget<QSlider>(IDC_TRACK);
  const QImage image = slider->grab().toImage();
  const QColor band = slider->palette().color(QPalette::Highlight);
  // Start values no pixel can have: if the colour is never found, last stays -1 and the assertion
  // stops the test before the positions are compared.
  int first = image.width(), last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == band) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  ASSERT_GE(last, 0);
  // The selection 250 to 500 of 1000 should appear at 0.25 and 0.5 of the width, give or take
  // 0.06. A fill up to the thumb would put the last pixel near 0.9.
  EXPECT_NEAR(double(first) / image.width(), 0.25, 0.06);
  EXPECT_NEAR(double(last) / image.width(), 0.5, 0.06);

  track->ClearSel(TRUE);
  track->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
}

TEST_F(ControlPiecesTest, NumberEditsTakeDigitsOnlyAndTheLimitHoldsForTypingAlone) {
  auto* digits = dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_DIGITS));
  digits->LimitText(2);
  // The 4 is taken, the letter refused, the 2 taken, and the 7 is over the limit of two. The
  // refused letter does not count towards the limit.
  QTest::keyClicks(Widget<QLineEdit>(IDC_DIGITS), "4a27");
  CString text;
  dialog.GetDlgItemText(IDC_DIGITS, text);
  EXPECT_EQ(text, "42");
  // The program may show more than the operator may type.
  digits->SetWindowText("123");
  dialog.GetDlgItemText(IDC_DIGITS, text);
  EXPECT_EQ(text, "123");
  // A plain edit takes anything, up to its limit once it has one.
  QTest::keyClicks(Widget<QLineEdit>(IDC_PLAIN), "a-1.");
  dialog.GetDlgItemText(IDC_PLAIN, text);
  EXPECT_EQ(text, "a-1.");
  // Four characters are already there when the limit of 5 is set, so of the three typed next just
  // the x fits.
  dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_PLAIN))->LimitText(5);
  QTest::keyClicks(Widget<QLineEdit>(IDC_PLAIN), "xyz");
  dialog.GetDlgItemText(IDC_PLAIN, text);
  EXPECT_EQ(text, "a-1.x");
}

TEST_F(ControlPiecesTest, FlatAndPushLikeButtonsShowIconsAndReportClicks) {
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const HICON first = RegisterIcon(9001, red);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadIcon(9001), first);
  EXPECT_EQ(LoadIcon(9002), nullptr);
  EXPECT_EQ(IconResourceId(first), 9001u);

  auto* flat = dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_FLAT));
  EXPECT_TRUE(Widget<QPushButton>(IDC_FLAT)->isFlat());
  // SetIcon returns the icon it replaces: null the first time, and the first handle when the icon
  // is removed below.
  EXPECT_EQ(flat->SetIcon(first), nullptr);
  EXPECT_EQ(flat->GetIcon(), first);
  EXPECT_FALSE(Widget<QPushButton>(IDC_FLAT)->icon().isNull());
  EXPECT_EQ(flat->SetIcon(nullptr), first);
  EXPECT_TRUE(Widget<QPushButton>(IDC_FLAT)->icon().isNull());
  // Registering again changes the picture, not the handle.
  QImage blue(red);
  // The copy shares its pixels with the red image until this fill, which detaches it; the red one
  // keeps its colour.
  blue.fill(Qt::blue);
  EXPECT_EQ(RegisterIcon(9001, blue), first);
  // Looks the picture up through the old handle, so whoever kept that handle gets the new blue
  // picture.
  EXPECT_EQ(IconPicture(first).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
  EXPECT_EQ(dialog.SetIcon(first, TRUE), nullptr);
  EXPECT_FALSE(dialog.GetWidget()->windowIcon().isNull());

  // The push-like check box stays pressed while checked.
  auto* toggle = dynamic_cast<CButton*>(dialog.GetDlgItem(IDC_TOGGLE));
  // The template calls this a check box, but with BS_PUSHLIKE it must be built as a push button.
  EXPECT_NE(Widget<QPushButton>(IDC_TOGGLE), nullptr);
  EXPECT_EQ(toggle->GetCheck(), BST_UNCHECKED);
  QTest::mouseClick(Widget<QPushButton>(IDC_TOGGLE), Qt::LeftButton);
  EXPECT_EQ(toggle->GetCheck(), BST_CHECKED);
  EXPECT_TRUE(Widget<QPushButton>(IDC_TOGGLE)->isChecked());
  toggle->SetCheck(BST_UNCHECKED);
  EXPECT_EQ(toggle->GetCheck(), BST_UNCHECKED);
  // Clicked after SetCheck, so a notification sent by SetCheck would show up between the two
  // expected entries.
  QTest::mouseClick(Widget<QPushButton>(IDC_FLAT), Qt::LeftButton);
  EXPECT_EQ(dialog.clicked, (std::vector<int>{IDC_TOGGLE, IDC_FLAT}));  // SetCheck did not notify
}

TEST_F(ControlPiecesTest, AComboBoxIsOneLineHighAndAsksBeforeItsListDrops) {
  QComboBox* combo = Widget<QComboBox>(IDC_CHOICE);
  EXPECT_LT(combo->height(), MapDialogRect(CRect(0, 0, 0, 80)).Height());  // 80 units are the list's
  auto* choice = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_CHOICE));
  choice->AddString("one");
  // As long as no width was set, the list is as wide as the closed box.
  EXPECT_EQ(choice->GetDroppedWidth(), combo->width());
  EXPECT_EQ(choice->SetDroppedWidth(-1), CB_ERR);
  // Opening the list sends CBN_DROPDOWN through OnCommand, which sets 300; the count of 1 shows
  // that it is asked once per opening.
  combo->showPopup();
  EXPECT_EQ(dialog.dropDowns, 1);
  EXPECT_EQ(choice->GetDroppedWidth(), 300);
  combo->hidePopup();

  CClientDC dc(choice);
  TEXTMETRIC metrics{};
  ASSERT_TRUE(dc.GetTextMetrics(&metrics));
  EXPECT_GT(metrics.tmAveCharWidth, 0);
  EXPECT_GE(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
  // Height from the metrics and height of measured text must agree, or rows laid out with one
  // would not fit text drawn with the other.
  EXPECT_EQ(metrics.tmHeight, dc.GetTextExtent("x").cy);
  EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
  EXPECT_GE(GetSystemMetrics(SM_CXEDGE), 0);
  // An index that is not known yields 0 and no error.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

TEST_F(ControlPiecesTest, EnterIsOkInADialogWithoutADefaultButton) {
  QTest::keyClick(Widget<QLineEdit>(IDC_PLAIN), Qt::Key_Return);
  EXPECT_EQ(dialog.oks, 1);
  // With Ctrl held, Enter is not OK, so the count stays at 1.
  QTest::keyClick(Widget<QLineEdit>(IDC_PLAIN), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(dialog.oks, 1);
  QTest::keyClick(Widget<QLineEdit>(IDC_PLAIN), Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter
  EXPECT_EQ(dialog.oks, 2);
}

// An edit's text is modified by what the user types, never by what the program sets.
TEST_F(ControlPiecesTest, AnEditIsModifiedByTypingOnly) {
  auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(IDC_PLAIN));
  ASSERT_TRUE(edit);
  dialog.SetDlgItemText(IDC_PLAIN, "12");
  EXPECT_FALSE(edit->GetModify());
  QTest::keyClicks(Widget<QLineEdit>(IDC_PLAIN), "3");
  EXPECT_TRUE(edit->GetModify());
  // Setting the text also clears the mark that typing has left, and does not just avoid setting
  // it.
  dialog.SetDlgItemText(IDC_PLAIN, "4");
  EXPECT_FALSE(edit->GetModify());
  edit->SetModify();
  EXPECT_TRUE(edit->GetModify());
  edit->SetModify(FALSE);
  EXPECT_FALSE(edit->GetModify());
}

TEST(FolderDialog, AsksTheFileDialogResponderForAFolder) {
  TestApplication();
  std::vector<FileDialogRequest> asked;
  std::optional<std::string> answer = "/srv/recordings";
  // The lambda holds references to both locals: clearing the answer later turns the next request
  // into a cancel, and the responder must not stay installed once the test returns.
  const FileDialogResponder before = SetFileDialogResponder([&](const FileDialogRequest& request) {
    asked.push_back(request);
    return answer;
  });
  CFolderDialog chooser("Pick one.", "/srv", nullptr, BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(chooser.GetFolderPath(), "/srv/recordings");
  answer.reset();
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  // Put back before the assertion below, which may leave the test early and would otherwise keep a
  // responder that refers to dead locals.
  SetFileDialogResponder(before);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].folder);
  EXPECT_EQ(asked[0].title, "Pick one.");
  EXPECT_EQ(asked[0].initialFolder, "/srv");
  EXPECT_EQ(asked[0].flags, BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON);
  // With no display and no responder the choice is cancelled.
  EXPECT_EQ(CFolderDialog("Pick.", "/", nullptr, 0).DoModal(), IDCANCEL);
}

TEST(FolderDialog, ItsWindowShowsTheSelectionAndKeepsATypedNameThatIsNoFolderOpen) {
  TestApplication();
  platform::testing::TestEnvironment env;
  const QString top = QString::fromStdString(env.folder());
  ASSERT_TRUE(QDir(top).mkdir("runs"));
  platform::ui::detail::FolderChooser chooser(nullptr, "Pick.", top, BIF_EDITBOX | BIF_VALIDATE | BIF_STATUSTEXT);
  chooser.show();
  EXPECT_EQ(chooser.StatusText(), top);  // the initial folder is the selection
  // Found by its object name, so the test depends on the chooser having an edit of that name.
  auto* name = chooser.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, "no such folder");
  // Called directly, as the OK button would. The name is no folder, so the refusal is counted and
  // the window stays open.
  chooser.accept();
  EXPECT_EQ(chooser.RefusedNames(), 1);
  EXPECT_TRUE(chooser.isVisible());
  // Typing adds to what is there, so the refused name has to go first.
  name->clear();
  QTest::keyClicks(name, top + "/runs");  // a folder: taken
  chooser.accept();
  // The count adds up over the window's life; still 1 means the second name was accepted without a
  // refusal.
  EXPECT_EQ(chooser.RefusedNames(), 1);
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  EXPECT_TRUE(QFileInfo(chooser.Chosen()).isDir());
  // Without those flags: no status line.
  platform::ui::detail::FolderChooser plain(nullptr, "Pick.", top, 0);
  EXPECT_EQ(plain.StatusText(), QString());
}

}  // namespace
