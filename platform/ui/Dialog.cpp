/*
 * Builds dialogs from templates, runs them with or without a loop of their own, and moves values
 * between controls and members. Build makes the Qt dialog and its controls; DoModal and Create
 * then call OnInitDialog, whose UpdateData(FALSE) fills the controls before the dialog shows. OK
 * arrives through OnCommand at OnOK, which reads the controls back and ends the dialog only if no
 * value was refused. One CDataExchange passes through all the DDX and DDV calls of a run: its
 * first failure sets a flag, after which the later calls leave their values alone.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/FormControls.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/ModalLeave.h"
#include "platform/ui/detail/OverOwner.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>
#include <QWindow>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace ui = platform::ui::detail;

namespace {

// Escape goes to the dialog's window like any other cancel; Enter presses the default
// button, and is OK when the dialog has none.
class DialogWidget : public ui::LeavesWholeWhenModal<QDialog> {
 public:
  using LeavesWholeWhenModal::LeavesWholeWhenModal;
  // The base version is not called, so the dialog stays open unless the command handler ends it:
  // an OnCancel override that does not call EndDialog keeps it up.
  void reject() override {
    if (CWnd* owner = CWnd::FromWidget(this)) owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;  // the keypad's too
    // The keypad's Enter carries KeypadModifier, so that one is masked out. Enter with Ctrl, Shift
    // or Alt, or with a default button present, is left to QDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !HasDefaultButton()) {
      if (CWnd* owner = CWnd::FromWidget(this)) owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  // A default button that is hidden or disabled does not count: Enter then sends IDOK instead.
  bool HasDefaultButton() const {
    for (const QPushButton* button : findChildren<QPushButton*>())
      if (button->isDefault() && button->isVisible() && button->isEnabled()) return true;
    return false;
  }
};

// The class made here must be the one the data exchange expects: DDX_Check, DDX_Slider and the
// others cast to it and skip a control that is wrapped as anything else.
std::unique_ptr<CWnd> WrapperFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::ThreeStateBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
      return std::make_unique<CButton>();
    case ControlKind::Edit:
      return std::make_unique<CEdit>();
    case ControlKind::Static:
    case ControlKind::Picture:
      return std::make_unique<CStatic>();
    case ControlKind::ComboBox:
    case ControlKind::ComboEdit:
      return std::make_unique<CComboBox>();
    case ControlKind::ListBox:
      return std::make_unique<CListBox>();
    case ControlKind::Progress:
      return std::make_unique<CProgressCtrl>();
    case ControlKind::Slider:
      return std::make_unique<CSliderCtrl>();
    case ControlKind::Spin:
      return std::make_unique<CSpinButtonCtrl>();
    case ControlKind::ListView:
      return std::make_unique<CListCtrl>();
    case ControlKind::Custom:
    case ControlKind::DatePicker:
      break;
  }
  return std::make_unique<CWnd>();
}

}  // namespace

std::vector<std::unique_ptr<CWnd>> CreateTemplateControls(const std::vector<ControlTemplate>& controls,
                                                          QWidget* parent) {
  std::vector<std::unique_ptr<CWnd>> wrappers;
  // Goes up at each WS_GROUP, so the controls up to the next one share a number: four controls of
  // which the first and the last have the style get 1, 1, 1, 2. Those before the first WS_GROUP
  // get 0.
  int group = 0;
  for (const ControlTemplate& item : controls) {
    if (item.style & WS_GROUP) ++group;
    QWidget* widget = CreateControlWidget(item.kind, item.style, item.text, parent);
    widget->setProperty(ui::kCtrlIdProperty, item.id);
    widget->setProperty(ui::kRadioGroupProperty, group);
    // Both corners are mapped, not the size, so controls that touch in units touch in pixels. With
    // a base width of 7, x 5 and cx 10 give 5*7/4 = 8 and 15*7/4 = 26, a width of 18; the size
    // alone would give 17.
    const CRect place = MapDialogRect(CRect(item.x, item.y, item.x + item.cx, item.y + item.cy));
    widget->setGeometry(place.left, place.top, place.Width(), ControlHeight(item.kind, widget, place.Height()));
    widget->setVisible(!item.hidden);
    // Keeps the frame beneath its siblings wherever it stands in the template, so it does not
    // cover the controls inside it.
    if (item.kind == ControlKind::GroupBox) widget->lower();
    std::unique_ptr<CWnd> wrapper = WrapperFor(item.kind);
    wrapper->Attach(widget, false);
    // The last wrapper is the control before this one only because this one has not been added
    // yet.
    if (item.kind == ControlKind::Spin && (item.style & UDS_AUTOBUDDY) && !wrappers.empty())
      static_cast<CSpinButtonCtrl*>(wrapper.get())->SetBuddy(wrappers.back().get());
    wrappers.push_back(std::move(wrapper));
  }
  // Once every control is in place, so each grows only into room nobody else takes.
  for (const std::unique_ptr<CWnd>& control : wrappers) ui::GrowToFitText(control->GetWidget());
  return wrappers;
}

// Measured on the first call and kept for the life of the process; a later change of the dialog
// font does not reach it.
CSize DialogBaseUnits() {
  // A template's unit is a quarter of the dialog font's average character across and an
  // eighth of its height down: the average of the 52 letters, rounded as the desktop
  // rounds it for its own dialog font.
  static const CSize units = [] {
    const QFontMetrics metrics(DialogFont());
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The sum over 26 is twice the average width, so adding 1 and halving rounds to the nearest
    // pixel: 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
    return CSize((letters / 26 + 1) / 2, metrics.height());
  }();
  return units;
}

// Multiplies before it divides, so the fraction is dropped only once. With base units of 8 by 16,
// 207 by 205 units become 414 by 410 pixels.
CRect MapDialogRect(const CRect& units) {
  const CSize base = DialogBaseUnits();
  return CRect(units.left * base.cx / 4, units.top * base.cy / 8, units.right * base.cx / 4,
               units.bottom * base.cy / 8);
}

namespace {

// A dialog given no window belongs to the box on top or the program's main window: it opens
// over that window, and the desktop keeps it above it. A window without a title bar is no box.
void BelongToProgramWindow(QWidget& dialog) {
  if (dialog.parentWidget() || dialog.windowFlags().testFlag(Qt::FramelessWindowHint)) return;
  QWidget* owner = ui::OwnerWindowFor(nullptr, &dialog);
  if (!owner) return;
  // winId makes the native windows exist; before that windowHandle is null and there is nothing to
  // tie together.
  dialog.winId();
  owner->winId();
  if (dialog.windowHandle()) dialog.windowHandle()->setTransientParent(owner->windowHandle());
}

}  // namespace

void OpenOverOwnerEveryTime(CWnd& box) {
  if (QWidget* window = box.GetWidget()) ui::OpenOverOwnerEveryTime(*window);
}

// Keeps a reference to the template, not a copy: the template must outlive the dialog.
CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent) : template_(dialogTemplate), parent_(parent) {}

// The window goes first, while the wrappers in controls_ still exist; members are destroyed only
// after this body.
CDialog::~CDialog() {
  if (GetWidget()) CWnd::DestroyWindow();
}

// Refuses while the dialog still has a window, which makes DoModal return -1 and Create return
// FALSE. A null parent leaves the one given to the constructor.
bool CDialog::Build(CWnd* parent) {
  if (GetWidget()) return false;
  if (parent) parent_ = parent;
  QWidget* owner = parent_ && parent_->GetWidget() ? parent_->GetWidget()->window() : nullptr;
  auto* dialog = new DialogWidget(owner);
  dialog->setWindowTitle(QString::fromUtf8(template_.caption ? template_.caption : ""));
  dialog->setFont(DialogFont());
  const CRect size = MapDialogRect(CRect(0, 0, template_.cx, template_.cy));
  dialog->setFixedSize(size.Width(), size.Height());
  Attach(dialog, true);
  ui::OpenOverOwner(*dialog);

  controls_ = CreateTemplateControls(template_.controls, dialog);
  return true;
}

INT_PTR CDialog::DoModal() {
  if (!Build(parent_)) return -1;
  // Set before OnInitDialog, because EndDialog may be called from there and chooses its way out by
  // this flag.
  modal_ = true;
  ended_ = false;
  result_ = IDCANCEL;
  auto* dialog = static_cast<QDialog*>(GetWidget());
  dialog->setWindowModality(Qt::ApplicationModal);
  BelongToProgramWindow(*dialog);
  OnInitDialog();
  // OnInitDialog may have ended the dialog or destroyed its window; running the loop then would
  // show a dialog whose result is already settled.
  if (!ended_ && GetWidget()) dialog->exec();
  // Copied before the window is destroyed, so nothing that runs during the destruction changes
  // what is returned.
  const int result = result_;
  if (GetWidget()) CWnd::DestroyWindow();
  controls_.clear();
  modal_ = false;
  return result;
}

BOOL CDialog::Create(CWnd* parent) { return CreateWithoutLoop(parent, false); }

BOOL CDialog::CreateBlockingOwner(CWnd* parent) { return CreateWithoutLoop(parent, true); }

BOOL CDialog::CreateWithoutLoop(CWnd* parent, bool blockOwner) {
  if (!Build(parent)) return FALSE;
  modal_ = false;
  ended_ = false;
  // Has to come before show: Qt does not apply a change of modality to a visible window.
  if (blockOwner) GetWidget()->setWindowModality(Qt::WindowModal);
  OnInitDialog();
  // Still TRUE: the dialog was created, but its set-up ended it, so it is never shown.
  if (ended_ || !GetWidget()) return TRUE;
  // A dialog shown is the active window, so what the operator types goes to it.
  QWidget* dialog = GetWidget();
  // After its own set-up, which may make it a window without a title bar (a splash picture).
  BelongToProgramWindow(*dialog);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return TRUE;
}

// Ends the loop or hides the dialog but does not destroy the window. A modeless dialog therefore
// keeps its widget, and a second Create returns FALSE until that is destroyed.
void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  auto* dialog = static_cast<QDialog*>(GetWidget());
  if (!dialog) return;
  if (modal_) dialog->done(result);
  else dialog->hide();
}

// The controls exist here but are not yet on the screen. An override that does not call this
// version has to call UpdateData(FALSE) itself to fill them.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Sent as a command rather than calling OnCancel, so the close box takes the same way as Escape
// and a Cancel button.
void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// Enter without a default button, Escape and the close box all arrive here as commands, so an
// override must pass IDOK and IDCANCEL on to this version for them to work.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    OnOK();
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

// Each call has its own exchange, so an earlier refusal does not carry over. Members read before
// the refused one keep their new values; nothing is rolled back.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (!GetWidget()) return FALSE;
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

void CDialog::DoDataExchange(CDataExchange*) {}

// ---- data exchange ----

CWnd* CDataExchange::Control(int id) {
  // The DDV functions are given no id and find their control through this one, so each must
  // directly follow the DDX call of the value it checks.
  lastControl_ = id;
  return failed_ ? nullptr : m_pDlgWnd->GetDlgItem(id);
}

void CDataExchange::Fail(int controlId) {
  // Only the first failure counts, so the focus stays on the first control refused.
  if (failed_) return;
  failed_ = true;
  if (CWnd* control = m_pDlgWnd->GetDlgItem(controlId)) control->SetFocus();
}

namespace {

// One body for all the number types. When saving, the value is written only after every check has
// passed, so text that is not a valid number leaves the member as it was.
template <typename T>
void ExchangeNumber(CDataExchange* pDX, int id, T& value, const char* loadFormat, const char* refusal) {
  CWnd* control = pDX->Control(id);
  if (!control) return;
  if (!pDX->m_bSaveAndValidate) {
    CString text;
    // The floating formats take their precision as an argument. A float is shown with FLT_DIG
    // digits, so 0.1f reads 0.1 and not 0.100000001490116.
    if constexpr (std::is_floating_point_v<T>)
      text.Format(loadFormat, std::is_same_v<T, float> ? FLT_DIG : DBL_DIG, double(value));
    else
      text.Format(loadFormat, value);
    control->SetWindowText(text);
    return;
  }
  CString text = control->GetWindowText();
  text.Trim();
  char* end = nullptr;
  // The strto functions report overflow through errno but never clear it, so an old error would
  // refuse a good number.
  errno = 0;
  bool ok = !text.IsEmpty();
  T parsed{};
  if constexpr (std::is_floating_point_v<T>) {
    const double number = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite turns away. 1e39 is a valid double but is
    // refused for a float.
    ok = ok && std::isfinite(number) && (std::is_same_v<T, double> || std::fabs(number) <= FLT_MAX);
    parsed = static_cast<T>(number);
  } else if constexpr (std::is_unsigned_v<T>) {
    // strtoull takes a minus sign and negates in unsigned arithmetic: with 64 bits
    // "-18446744073709551615" would come out as 1 and pass the range check.
    ok = ok && text[0] != '-';
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    ok = ok && number <= std::numeric_limits<T>::max();
    parsed = static_cast<T>(number);
  } else {
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Where T is as wide as long long this test cannot fail, and errno alone catches the overflow.
    ok = ok && number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max();
    parsed = static_cast<T>(number);
  }
  // The whole text must have been read: "12 mm", or "3.5" for an integer, is refused and not cut
  // to 12 or 3.
  ok = ok && errno == 0 && end && *end == '\0';
  if (!ok) {
    // The message comes before Fail, so the focus is set once the box has closed.
    AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail(id);
    return;
  }
  value = parsed;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  CWnd* control = pDX->Control(id);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) value = control->GetWindowText();
  else control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) { ExchangeNumber(pDX, id, value, "%d", "Please enter an integer."); }
void DDX_Text(CDataExchange* pDX, int id, long& value) { ExchangeNumber(pDX, id, value, "%ld", "Please enter an integer."); }
void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  ExchangeNumber(pDX, id, value, "%u", "Please enter a positive integer.");
}
void DDX_Text(CDataExchange* pDX, int id, float& value) { ExchangeNumber(pDX, id, value, "%.*g", "Please enter a number."); }
void DDX_Text(CDataExchange* pDX, int id, double& value) { ExchangeNumber(pDX, id, value, "%.*g", "Please enter a number."); }

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  // Null for a control of another class as well as after a failure; either way the value stays
  // untouched. The other typed exchanges below work the same way.
  auto* button = dynamic_cast<CButton*>(pDX->Control(id));
  if (!button) return;
  if (pDX->m_bSaveAndValidate) value = button->GetCheck();
  else button->SetCheck(value);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  if (!pDX->Control(id)) return;
  // The group: the radio buttons from id on, up to the next control that starts a group.
  std::vector<int> group;
  // Follows the template's order. The first button may have WS_GROUP itself, since it takes the
  // first branch; after it, another WS_GROUP or any other kind of control ends the group. With
  // buttons 10, 11 and 12 in the group and 11 checked, the value saved is 1.
  bool inGroup = false;
  for (const ControlTemplate& item : pDX->m_pDlgWnd->GetTemplate().controls) {
    if (item.id == id && item.kind == ControlKind::RadioButton && !inGroup) {
      inGroup = true;
    } else if (inGroup && (item.kind != ControlKind::RadioButton || (item.style & WS_GROUP))) {
      break;
    }
    if (inGroup) group.push_back(item.id);
  }
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (pDX->m_pDlgWnd->IsDlgButtonChecked(group[i]) == BST_CHECKED) value = int(i);
  } else {
    // Sets every button of the group, so -1 or an index past its end clears them all.
    for (size_t i = 0; i < group.size(); ++i)
      pDX->m_pDlgWnd->CheckDlgButton(group[i], int(i) == value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  auto* combo = dynamic_cast<CComboBox*>(pDX->Control(id));
  if (!combo) return;
  if (pDX->m_bSaveAndValidate) index = combo->GetCurSel();
  else combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
  auto* combo = dynamic_cast<CComboBox*>(pDX->Control(id));
  if (!combo) return;
  if (pDX->m_bSaveAndValidate) {
    value = combo->GetWindowText();
  } else if (combo->SelectString(-1, value) == CB_ERR) {
    // The text is not in the list: the old selection is dropped first, so that the text is the
    // last thing set.
    combo->SetCurSel(-1);
    combo->SetWindowText(value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
  auto* list = dynamic_cast<CListBox*>(pDX->Control(id));
  if (!list) return;
  if (pDX->m_bSaveAndValidate) index = list->GetCurSel();
  else list->SetCurSel(index);
}

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
  auto* slider = dynamic_cast<CSliderCtrl*>(pDX->Control(id));
  if (!slider) return;
  if (pDX->m_bSaveAndValidate) value = slider->GetPos();
  else slider->SetPos(value);
}

// DoDataExchange runs on every UpdateData, and a member that already has its window is passed
// over. Control is then not called, so LastControl keeps the id of the call before.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (!control.IsWindow() && pDX->Control(id)) control.SubclassDlgItem(UINT(id), pDX->m_pDlgWnd);
}

namespace {
void Refuse(CDataExchange* pDX, const CString& message) {
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail(pDX->LastControl());
}
}  // namespace

// Both ends are allowed. The DDX call has already stored the value: with a range of 1 to 10, an
// entry of 11 is in the member when UpdateData returns FALSE.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum) {
  if (!pDX->m_bSaveAndValidate || pDX->Failed() || (value >= minimum && value <= maximum)) return;
  CString message;
  message.Format("Please enter an integer between %d and %d.", minimum, maximum);
  Refuse(pDX, message);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minimum, UINT maximum) {
  if (!pDX->m_bSaveAndValidate || pDX->Failed() || (value >= minimum && value <= maximum)) return;
  CString message;
  message.Format("Please enter an integer between %u and %u.", minimum, maximum);
  Refuse(pDX, message);
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minimum, double maximum) {
  // Asks whether the value lies inside the range, not outside it, so a NaN is refused too.
  if (!pDX->m_bSaveAndValidate || pDX->Failed() || (value >= minimum && value <= maximum)) return;
  CString message;
  message.Format("Please enter a number between %g and %g.", minimum, maximum);
  Refuse(pDX, message);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
  // Works in both directions: filling the controls limits what an edit accepts, and saving checks
  // the length. A control that is not a CEdit, such as a combo box, gets only the check on saving.
  if (auto* edit = dynamic_cast<CEdit*>(pDX->m_pDlgWnd->GetDlgItem(pDX->LastControl()));
      edit && !pDX->m_bSaveAndValidate) {
    edit->LimitText(maxChars);
    return;
  }
  if (!pDX->m_bSaveAndValidate || pDX->Failed() || value.GetLength() <= maxChars) return;
  CString message;
  message.Format("Enter no more than %d characters.", maxChars);
  Refuse(pDX, message);
}
