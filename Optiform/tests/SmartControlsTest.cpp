// Smart controls on a real dialog: only the operator's input marks them modified, and
// reports do not overwrite what the operator touched.

#include "Optiform/Optiform.h"
#include "Optiform/SmartControls.h"
#include "platform/ui/Dialog.h"
#include "Optiform/tests/OptiformWorld.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace optiform_test {
namespace smart_controls_test {

constexpr int kCheckId = 10;
constexpr int kComboId = 11;
constexpr int kEditId = 12;
constexpr int kIntId = 13;
constexpr int kNumId = 14;

// The box needs three states for the click order test. The three edits differ only in the class
// attached to them, so differences in what they accept come from the smart controls.
const DialogTemplate kControlsTemplate{4001, "Controls", 200, 100, {
    {kCheckId, ControlKind::ThreeStateBox, "Check", 5, 5, 60, 10},
    {kComboId, ControlKind::ComboBox, "", 5, 20, 80, 60},
    {kEditId, ControlKind::Edit, "", 5, 40, 60, 14},
    {kIntId, ControlKind::Edit, "", 70, 40, 60, 14},
    {kNumId, ControlKind::Edit, "", 135, 40, 60, 14},
}};

// Attaches the library's instance as every dialog of the library does.
class ControlsDialog : public CDialog, public Optiform {
 public:
  ControlsDialog() : CDialog(kControlsTemplate) {}
  SmartCheck check;
  SmartComboBox combo;
  SmartEdit edit;
  SmartIntEdit intEdit;
  SmartNumEdit numEdit;
  int clicks = 0;

 protected:
  // Ties each id to its smart member when the dialog is created. After that GetDlgItem returns the
  // member itself, which the cast to SmartEdit in the typing test relies on.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kCheckId, check);
    DDX_Control(pDX, kComboId, combo);
    DDX_Control(pDX, kEditId, edit);
    DDX_Control(pDX, kIntId, intEdit);
    DDX_Control(pDX, kNumId, numEdit);
  }
  void OnCheckClicked() {
    // The parent hears the click with the flag already set.
    if (check.IsModified()) ++clicks;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
  ON_BN_CLICKED(kCheckId, &ControlsDialog::OnCheckClicked)
END_MESSAGE_MAP()

class SmartControlsTest : public OptiformWorld {
 protected:
  void SetUp() override {
    OptiformWorld::SetUp();
    dialog = std::make_unique<ControlsDialog>();
    ASSERT_TRUE(dialog->Create());
  }
  // The dialog is attached to the library's instance, so it has to go before the base class takes
  // the world down. Left to the destructor of the fixture, it would outlive that world.
  void TearDown() override {
    dialog.reset();
    OptiformWorld::TearDown();
  }
  QLineEdit* Line(int id) { return qobject_cast<QLineEdit*>(dialog->GetDlgItem(id)->GetWidget()); }
  std::unique_ptr<ControlsDialog> dialog;
};

TEST_F(SmartControlsTest, TypedCharactersMarkTheEditsAndTheNumberEditsFilterThem) {
  struct Row {
    int id;
    const char* typed;
    const char* shown;
  };
  // The filter looks at single characters and not at the number as a whole: the integer edit keeps
  // digits and minus, so "1a2-.3" becomes "12-3", and the number edit keeps the point too. The
  // last row shows that a character that is thrown away still marks the control.
  for (const Row& row : {Row{kEditId, "a1-.b", "a1-.b"}, Row{kIntId, "1a2-.3", "12-3"}, Row{kNumId, "1a2-.3", "12-.3"},
                         Row{kIntId, "x", ""}}) {
    SCOPED_TRACE(row.typed);
    // The integer and number edits are SmartEdits too, so one cast serves all rows. A control of
    // another class would make the cast throw.
    auto& smart = dynamic_cast<SmartEdit&>(*dialog->GetDlgItem(row.id));
    smart.SetWindowText("");
    // The integer edit comes up twice. Without this reset its mark from the earlier row would make
    // the last row pass whatever the typed "x" did.
    smart.SetModified(false);
    QLineEdit* line = Line(row.id);
    line->setFocus();
    QTest::keyClicks(line, row.typed);
    EXPECT_EQ(line->text().toStdString(), row.shown);
    EXPECT_TRUE(smart.IsModified());
    smart.SetTextUnlessModified("report");
    EXPECT_EQ(line->text().toStdString(), row.shown);
  }
}

TEST_F(SmartControlsTest, KeyboardCopyAndPasteAreDroppedAndOtherChangesMarkNothing) {
  QLineEdit* line = Line(kIntId);
  dialog->intEdit.SetValue(42);
  EXPECT_FALSE(dialog->intEdit.IsModified());
  line->setFocus();
  QTest::keyClick(line, Qt::Key_Delete);  // types no character
  EXPECT_FALSE(dialog->intEdit.IsModified());

  QApplication::clipboard()->setText("77");
  line->selectAll();
  // The shortcut arrives as a typed character, so the control drops it and still marks itself,
  // while the text stays 42.
  QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(line->text().toStdString(), "42");
  EXPECT_TRUE(dialog->intEdit.IsModified());

  // Pasting as the context menu does changes the text without marking the control.
  dialog->intEdit.SetModified(false);
  line->selectAll();
  line->paste();
  EXPECT_EQ(line->text().toStdString(), "77");
  EXPECT_FALSE(dialog->intEdit.IsModified());
  // The pasted 77 did not mark the control, so the next report replaces it.
  dialog->intEdit.SetTextUnlessModified("5");
  EXPECT_EQ(line->text().toStdString(), "5");
}

TEST_F(SmartControlsTest, ValuesAndClamping) {
  struct IntRow {
    const char* text;
    int value;
  };
  // Reading stops at the first character that does not fit, so "12-3" is 12, and text without a
  // number is 0. A number too large for an int is held at INT_MAX and does not wrap.
  for (const IntRow& row : {IntRow{"", 0}, {"-", 0}, {"12-3", 12}, {"-8", -8}, {"99999999999", INT_MAX}}) {
    dialog->intEdit.SetWindowText(row.text);
    EXPECT_EQ(dialog->intEdit.GetValue(), row.value) << row.text;
  }
  dialog->intEdit.SetWindowText("-1");
  // The unsigned reading takes the same 32 bits, so -1 becomes 2^32 - 1.
  EXPECT_EQ(dialog->intEdit.GetUnsignedValue(), 4294967295u);
  dialog->numEdit.SetWindowText("1.5x");
  EXPECT_FLOAT_EQ(dialog->numEdit.GetValue(), 1.5f);
  dialog->numEdit.SetValue(2.25f);
  // The edit shows one decimal. 2.25 is exact in binary and lies halfway between 2.2 and 2.3, and
  // here it is shown as the even 2.2.
  EXPECT_EQ(std::string(dialog->numEdit.GetWindowText()), "2.2");

  struct ClampRow {
    int max;
    BOOL maxActive;
    int min;
    BOOL minActive;
    const char* text;
    const char* clamped;
  };
  // A limit counts only while its flag is set: 250 is cut to 100 with the maximum active and stays
  // 250 without it. The rows share one control, so each sets both limits again.
  for (const ClampRow& row : {ClampRow{100, TRUE, 0, FALSE, "250", "100"}, {100, FALSE, 0, FALSE, "250", "250"},
                              {100, TRUE, -5, TRUE, "-9", "-5"}, {100, TRUE, -5, TRUE, "50", "50"}}) {
    dialog->intEdit.SetMax(row.max, row.maxActive);
    dialog->intEdit.SetMin(row.min, row.minActive);
    dialog->intEdit.SetWindowText(row.text);
    dialog->intEdit.Clamp();
    EXPECT_EQ(std::string(dialog->intEdit.GetWindowText()), row.clamped) << row.text;
  }
  dialog->numEdit.SetMin(0.5f, TRUE);
  dialog->numEdit.SetWindowText("0.2");
  dialog->numEdit.Clamp();
  EXPECT_EQ(std::string(dialog->numEdit.GetWindowText()), "0.5");
}

TEST_F(SmartControlsTest, ThreeStateClicksCycleInTheProgramsOrder) {
  auto* box = qobject_cast<QCheckBox*>(dialog->GetDlgItem(kCheckId)->GetWidget());
  dialog->check.SetCheckUnlessModified(BST_UNCHECKED);
  // Qt's own three-state box goes from unchecked to partly checked and then to checked. The
  // program's order puts checked first, so this loop fails if the control falls back to Qt's.
  for (int expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}) {
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(dialog->check.GetCheck(), expected);
  }
  EXPECT_TRUE(dialog->check.IsModified());
  // The handler counts a click only if the control is already marked, so 4 means the mark was set
  // before the parent heard of each click.
  EXPECT_EQ(dialog->clicks, 4);
  dialog->check.SetCheckUnlessModified(BST_UNCHECKED);
  // The fourth click left the box checked, and the report of unchecked is ignored because the
  // operator has touched it.
  EXPECT_EQ(dialog->check.GetCheck(), BST_CHECKED);
}

TEST_F(SmartControlsTest, AnOperatorsPickSurvivesReportsAndRefills) {
  status->multiInstrument = 0;
  dialog->combo.FillAnalogInputs(1);
  std::vector<std::pair<std::string, DWORD_PTR>> rows;
  for (int row = 0; row < dialog->combo.GetCount(); ++row) {
    CString text;
    dialog->combo.GetLBText(row, text);
    rows.emplace_back(text, dialog->combo.GetItemData(row));
  }
  using Rows = decltype(rows);
  EXPECT_EQ(rows, (Rows{{"<none>", 0}, {"elec1", 1}, {"elec2", 2}, {"elec3", 3}, {"ainp1", 4}}));
  EXPECT_EQ(dialog->combo.GetCurSel(), 0);

  // Before any pick, reports choose the row.
  dialog->combo.SetCurSelUnlessModified(1);
  EXPECT_EQ(dialog->combo.GetCurSel(), 1);
  auto* widget = qobject_cast<QComboBox*>(dialog->combo.GetWidget());
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);  // the operator picks elec2
  ASSERT_EQ(dialog->combo.GetCurSel(), 2);
  EXPECT_TRUE(dialog->combo.IsModified());
  dialog->combo.SetCurSelUnlessModified(0);
  EXPECT_EQ(dialog->combo.GetCurSel(), 2);

  // Channels of every processor are offered now: elec2 keeps the pick at its new row.
  Chan(1).header.chid = 0;  // and channel 1 has gone
  status->multiInstrument = 1;
  dialog->combo.FillAnalogInputs(1);
  EXPECT_EQ(dialog->combo.GetCount(), 6);  // <none>, 2, 3, 4, 9, 10
  // The pick is kept by channel and not by row. With channel 1 gone, elec2 moves from row 2 to row
  // 1; keeping row 2 would have switched the pick to channel 3 without the operator doing
  // anything.
  EXPECT_EQ(dialog->combo.GetItemData(dialog->combo.GetCurSel()), 2u);
}

}  // namespace smart_controls_test
}  // namespace optiform_test
