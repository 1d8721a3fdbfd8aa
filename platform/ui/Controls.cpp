/*
 * Makes the Qt widgets behind the standard controls and gives them the behaviour of their Win32
 * counterparts. A control's Create goes through CreateChild, which builds the widget with
 * CreateControlWidget, places it, widens it if its text would be cut, and attaches it to the
 * control object. OnAttached then turns the widget's signals into notifications to the parent.
 * Range, position, sort flag and item data live in the widget, and the methods reach it by a
 * dynamic cast, so an object without a fitting widget answers with an error value or does nothing.
 * Methods that change list rows or selections block signals, so those changes send no
 * notification.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/SliderWidget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>
#include <strings.h>

namespace ui = platform::ui::detail;
using ui::kRadioGroupProperty;

namespace {

// A check box that cycles its states in the order the programs expect.
// A click anywhere on a check box or radio button's rectangle works it, not only on its
// box and text.
class CheckWidget : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
  // A box tall enough for two lines wraps a text too long for one, as a multi-line check
  // box does on the desktop.
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QFontMetrics metrics = fontMetrics();
    // Wrapping needs both a text wider than the room and a room of two line spacings. With a
    // spacing of 16, a room 30 high keeps Qt's one-line drawing and a room 32 high wraps.
    if (metrics.horizontalAdvance(option.text) <= room.width() || room.height() < 2 * metrics.lineSpacing())
      return QCheckBox::paintEvent(event);
    QStylePainter painter(this);
    const QString text = option.text;
    // The style would draw the text on one line together with the box, so it gets an option
    // without text, and the text is drawn afterwards with word wrap in the same room.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.drawItemText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                         isEnabled(), text, QPalette::WindowText);
  }
  // With three states a click goes from unchecked to checked to indeterminate and back to
  // unchecked. Qt's own order would visit the indeterminate state before the checked one.
  void nextCheckState() override {
    if (!isTristate()) return QCheckBox::nextCheckState();
    switch (checkState()) {
      case Qt::Unchecked: setCheckState(Qt::Checked); break;
      case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
      default: setCheckState(Qt::Unchecked); break;
    }
  }
};

// A radio button that a click always checks; its group is cleared by its window, so the
// program may also leave every button of a group unchecked.
class RadioWidget : public QRadioButton {
 public:
  explicit RadioWidget(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // Qt's automatic exclusion would treat all radio buttons of one parent as a single group and
    // would not let the last checked one be cleared. CButton::OnAttached clears the others of a
    // group instead.
    setAutoExclusive(false);
  }

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
  // A click on a button that is already checked leaves it checked, where a plain toggle would
  // clear it.
  void nextCheckState() override { setChecked(true); }
};

// What an edit accepts from the keyboard: at most a number of characters (EM_LIMITTEXT)
// and, with ES_NUMBER, digits only. Text the program sets is never cut or refused.
class EditInputRule : public QValidator {
 public:
  EditInputRule(bool digitsOnly, QObject* parent) : QValidator(parent), digitsOnly(digitsOnly) {}
  // Invalid makes the line edit refuse the keystroke. Empty text is acceptable even with
  // digitsOnly, so the operator can clear the field before typing a new number.
  State validate(QString& input, int&) const override {
    // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses
    // up two of the limit.
    if (maxChars > 0 && input.size() > maxChars) return Invalid;
    if (digitsOnly)
      for (const QChar c : input)
        if (!c.isDigit()) return Invalid;
    return Acceptable;
  }
  bool digitsOnly;
  // 0 means no limit. CEdit::LimitText changes it after the edit has been made.
  int maxChars = 0;
};

// A progress bar that keeps the range and position as the programs set them, also a
// range whose upper end is not above its lower end (which shows an empty bar).
class ProgressWidget : public QProgressBar {
 public:
  explicit ProgressWidget(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    Show();
  }
  int lower = 0, upper = 100, pos = 0, step = 10;
  // Shows the kept numbers on a Qt range that starts at 0: lower 50, upper 150 and pos 80 become
  // the range 0 to 100 with the value 30. Call it after each change of the fields, which do not
  // redraw the bar by themselves.
  void Show() {
    const bool valid = upper > lower;
    // A range that is empty or the wrong way round is shown as 0 of 1. Qt would take a range of 0
    // to 0 as a request for its moving busy display.
    setRange(0, valid ? upper - lower : 1);
    setValue(valid ? std::clamp(pos, lower, upper) - lower : 0);
  }
};

// Set on combo and list boxes when they are made and read by their AddString. InsertString does
// not look at it, so a row put at a given index stays there even in a sorted list.
constexpr const char* kSortedProperty = "veltraneSorted";

// A combo box that tells its window before its list drops down (CBN_DROPDOWN), so the
// window can still change the list's width.
class ComboWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Empty until CComboBox::OnAttached fills it, hence the test before the call.
  std::function<void()> beforeDropDown;

 protected:
  void showPopup() override {
    if (beforeDropDown) beforeDropDown();
    QComboBox::showPopup();
  }
};

// Two arrows, up above down, that keep the range, position, step and buddy.
class SpinWidget : public QWidget {
 public:
  SpinWidget(DWORD style, QWidget* parent)
      : QWidget(parent), setsBuddy(style & UDS_SETBUDDYINT), wraps(style & UDS_WRAP) {
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // A click on an arrow leaves the keyboard focus where it was, for instance in the edit beside
    // it.
    for (QToolButton* arrow : {up, down}) arrow->setFocusPolicy(Qt::NoFocus);
  }
  QToolButton* up;
  QToolButton* down;
  // lower may be greater than upper. Code that clamps a position must first put the two ends in
  // order, as Step and SetPos32 do.
  int lower = 0, upper = 100, pos = 0, step = 1;
  bool setsBuddy;
  bool wraps;
  // Becomes null by itself when the buddy's widget is destroyed, so a test for null is enough
  // before using it.
  QPointer<QWidget> buddy;

 protected:
  void resizeEvent(QResizeEvent*) override {
    up->setGeometry(0, 0, width(), height() / 2);
    // The lower arrow takes the odd pixel: a height of 21 gives 10 to the upper arrow and 11 to
    // this one.
    down->setGeometry(0, height() / 2, width(), height() - height() / 2);
  }
};
// The role for the program's value of a row, in combo boxes and list boxes alike. CComboBoxEx uses
// the next role for its picture index, so the two must stay different.
constexpr int kItemDataRole = Qt::UserRole + 1;

// Texts from the program are UTF-8; null counts as empty.
QString Q(const char* text) { return QString::fromUtf8(text ? text : ""); }

// Where a new text goes in a sorted list: after the items that compare below it without case.
template <typename TextAt>
int SortedIndex(int count, const QString& text, TextAt textAt) {
  // Equal texts are passed too, so rows that differ only in case keep the order they were added
  // in: PEAR added to apple, Pear, plum gets index 2. The scan stops at the first greater row, so
  // the place is only right while the rows before it are in order.
  int index = 0;
  while (index < count && QString::compare(textAt(index), text, Qt::CaseInsensitive) <= 0) ++index;
  return index;
}

// Puts the second widget right after the first in the focus chain (Qt leaves widgets
// that take no focus where they are, so both take it for the move).
void FollowInTabOrder(QWidget* first, QWidget* second) {
  const Qt::FocusPolicy firstPolicy = first->focusPolicy();
  const Qt::FocusPolicy secondPolicy = second->focusPolicy();
  if (firstPolicy == Qt::NoFocus) first->setFocusPolicy(Qt::TabFocus);
  if (secondPolicy == Qt::NoFocus) second->setFocusPolicy(Qt::TabFocus);
  QWidget::setTabOrder(first, second);
  first->setFocusPolicy(firstPolicy);
  second->setFocusPolicy(secondPolicy);
}

// The width a control needs to show its text whole, or 0 when it already does.
int WidthForText(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    QString text = label->text();
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);  // an empty last line shows nothing
    // Rich text and labels showing a picture are left at their size, because the plain-text
    // measuring below does not apply to them.
    if (text.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap(Qt::ReturnByValue).isNull()) return 0;
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
    // The text is laid out at the present width with a height of about a million pixels, so that
    // the result shows the height it really needs. It fits only if both measures stay within the
    // room.
    const QSize wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text).size();
    if (wrapped.width() <= room.width() && wrapped.height() <= room.height()) return 0;
    // When the wrapped text does not fit, the width asked for is that of the longest line without
    // wrapping, so that only the text's own line breaks remain.
    const int line = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), flags & ~Qt::TextWordWrap, text).width();
    // Adds back what the frame and margins take: a label 100 wide with a room of 96 and a line of
    // 130 needs 134.
    return line + label->width() - room.width();
  }
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  if (!button || button->text().isEmpty()) return 0;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  // The room for the text depends on the kind of button: the style takes the box or circle off the
  // rectangle for check boxes and radio buttons.
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  const QRect box = button->style()->subElementRect(contents, &option, button);
  int room = box.width();
  if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
  const QFontMetrics metrics = button->fontMetrics();
  if (contents != QStyle::SE_PushButtonContents && box.height() >= 2 * metrics.lineSpacing()) {
    // Tall enough for two lines: the text wraps (CheckWidget) and fits when its lines do.
    const QSize wrapped =
        metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap | Qt::TextShowMnemonic, button->text())
            .size();
    // Turns the height of the wrapped text into a number of lines, counting one font height and
    // then one line spacing for each further line. With a font height of 15 and a spacing of 18, a
    // text 33 high is (33 - 15) / 18 + 1 = 2 lines.
    const int lines = (wrapped.height() - metrics.height()) / metrics.lineSpacing() + 1;
    if (wrapped.width() <= room && lines <= box.height() / metrics.lineSpacing()) return 0;
  }
  // Measured with the mnemonic flag, so an ampersand that marks a shortcut letter takes no width.
  const int need = metrics.size(Qt::TextShowMnemonic, button->text()).width();
  // The answer is the width of the whole button, not of the text: a button 80 wide with a room of
  // 60 and a text of 75 needs 95.
  return need > room ? button->width() + need - room : 0;
}

}  // namespace

namespace platform::ui::detail {

// Widens a control whose text would be cut, as far as the space beside it is free. It starts from
// the control's present geometry, so the control must be placed first. Only siblings that exist at
// the time of the call limit the growth.
void GrowToFitText(QWidget* control) {
  QWidget* parent = control ? control->parentWidget() : nullptr;
  if (!parent) return;
  const int need = WidthForText(control);
  // WidthForText gives 0 for a text that fits, so such a control leaves here unchanged.
  if (need <= control->width()) return;
  const QRect place = control->geometry();
  // The free room: up to the nearest control beside it on its rows, inside its group box
  // and its window.
  int leftLimit = 0, rightLimit = parent->width();
  for (const QObject* object : parent->children()) {
    const auto* other = qobject_cast<const QWidget*>(object);
    if (!other || other == control || other->isWindow()) continue;
    const QRect o = other->geometry();
    // A group box round the control is its sibling, not its parent. Its edges therefore limit the
    // growth from outside, while any other sibling limits it from beside. The control counts as
    // inside when its top left corner is.
    if (qobject_cast<const QGroupBox*>(other) && o.contains(place.topLeft())) {
      leftLimit = std::max(leftLimit, o.left() + 1);
      rightLimit = std::min(rightLimit, o.right());
      continue;
    }
    // A sibling entirely above or below shares no row with the control, so growing sideways cannot
    // run into it.
    if (o.bottom() < place.top() || o.top() > place.bottom()) continue;
    // A sibling that starts further right limits the right side, and one that ends further left
    // limits the left side. One that covers the control's whole width sets no limit.
    if (o.left() > place.left())
      rightLimit = std::min(rightLimit, o.left() - 1);
    else if (o.right() < place.right())
      leftLimit = std::max(leftLimit, o.right() + 2);
  }
  const auto* label = qobject_cast<const QLabel*>(control);
  // A right-aligned label keeps its right edge in place and grows to the left, so texts aligned in
  // a column stay aligned. The other controls keep their left edge.
  const bool growLeft = label && (label->alignment() & Qt::AlignRight);
  // QRect's right edge is the last pixel inside, hence the 1 in both sums. From left 20 a need of
  // 134 ends at 153; with the right edge fixed at 199 a need of 120 starts at 80. The limits found
  // above cut either one short.
  QRect grown = place;
  if (growLeft)
    grown.setLeft(std::max(leftLimit, std::min(place.left(), place.right() + 1 - need)));
  else
    grown.setRight(std::min(rightLimit, std::max(place.right(), place.left() + need - 1)));
  if (grown != place) control->setGeometry(grown);
}

}  // namespace platform::ui::detail

namespace {

// The common part of the Create methods. A parent without a widget is refused before anything is
// made, so a FALSE leaves nothing to clean up.
BOOL CreateChild(CWnd* self, ControlKind kind, DWORD style, const char* text, const CRect& rect, CWnd* parent,
                 UINT id) {
  if (!parent || !parent->GetWidget()) return FALSE;
  QWidget* widget = CreateControlWidget(kind, style, text, parent->GetWidget());
  widget->setProperty(ui::kCtrlIdProperty, int(id));
  // A rectangle with its edges the wrong way round gives a width or height of 0, not a negative
  // one.
  widget->setGeometry(rect.left, rect.top, std::max(0, int(rect.Width())),
                      ControlHeight(kind, widget, std::max(0, int(rect.Height()))));
  widget->setVisible(style & WS_VISIBLE);
  // Must follow setGeometry, since the text is measured against the width just given and the
  // growth starts from that place.
  ui::GrowToFitText(widget);
  if (!parent->GetWidget()->isWindow()) {
    // A control made inside another control follows it and its earlier children in the
    // tab order, as it would in the window's own.
    QWidget* last = parent->GetWidget();
    // Walks the focus chain from the parent while the widgets still lie inside it, and stops at
    // the new widget. What `last` then holds is the parent's latest descendant, or the parent
    // itself when it has no other.
    for (QWidget* next = last->nextInFocusChain(); next != widget && parent->GetWidget()->isAncestorOf(next);
         next = next->nextInFocusChain())
      last = next;
    FollowInTabOrder(last, widget);
  }
  // Attaching comes last: OnAttached finds the widget through the object, so the signals are
  // connected only after text, size and visibility have been set, and this set-up sends no
  // notification.
  self->Attach(widget, true);
  return TRUE;
}

}  // namespace

// The rectangle of a combo box covers its dropped list too, so the closed box is held to its
// natural height: 200 asked for with a size hint of 25 gives 25, while 20 stays 20. Other kinds
// keep the height they are given.
int ControlHeight(ControlKind kind, const QWidget* widget, int height) {
  if (kind != ControlKind::ComboBox && kind != ControlKind::ComboEdit) return height;
  return std::min(height, widget->sizeHint().height());
}

// Makes the widget for one kind of control and applies the style bits that have a meaning for that
// kind. It neither places nor shows the widget and does not connect it to a control object;
// CreateChild does that for controls made by Create.
QWidget* CreateControlWidget(ControlKind kind, DWORD style, const char* text, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(Q(text), parent);
      // In a dialog Qt makes push buttons automatic defaults, so that Enter would press whichever
      // had the focus last. With this off, only the DefPushButton is the default.
      button->setAutoDefault(false);
      button->setDefault(kind == ControlKind::DefPushButton);
      button->setFlat(style & BS_FLAT);
      widget = button;
      break;
    }
    case ControlKind::CheckBox:
      if (style & BS_PUSHLIKE) {
        // A check box that looks like a push button, shown pressed while checked.
        auto* button = new QPushButton(Q(text), parent);
        button->setAutoDefault(false);
        // Being a checkable push button and no QCheckBox, it is read and set through the
        // QAbstractButton branches of GetCheck and SetCheck and has two states only.
        button->setCheckable(true);
        button->setFlat(style & BS_FLAT);
        widget = button;
        break;
      }
      [[fallthrough]];
    case ControlKind::ThreeStateBox: {
      auto* box = new CheckWidget(Q(text), parent);
      box->setTristate(kind == ControlKind::ThreeStateBox);
      widget = box;
      break;
    }
    case ControlKind::RadioButton:
      widget = new RadioWidget(Q(text), parent);
      break;
    case ControlKind::GroupBox:
      widget = new QGroupBox(Q(text), parent);
      // The controls a group box frames are its siblings and can lie below it in the stacking
      // order. Letting the mouse through keeps them clickable.
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      break;
    case ControlKind::Edit:
      if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(Q(text).replace("\r\n", "\n"));
        edit->setReadOnly(style & ES_READONLY);
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        widget = edit;
      } else {
        auto* edit = new QLineEdit(Q(text), parent);
        edit->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        if (style & ES_CENTER) edit->setAlignment(Qt::AlignCenter);
        // The edit owns the rule as its child, which frees it with the edit and lets LimitText
        // find it again.
        edit->setValidator(new EditInputRule(style & ES_NUMBER, edit));
        widget = edit;
      }
      break;
    case ControlKind::Static:
    case ControlKind::Picture: {
      auto* label = new QLabel(Q(text), parent);
      // Left to itself the label would guess whether a text is HTML; a program's text with tags in
      // it must show as written.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(((style & SS_CENTER) ? Qt::AlignHCenter : (style & SS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignTop);
      // A left, centred or right static text wraps at word breaks, as on the desktop.
      label->setWordWrap(kind == ControlKind::Static && (style & SS_TYPEMASK) <= SS_RIGHT);
      widget = label;
      break;
    }
    case ControlKind::ComboBox:
    case ControlKind::ComboEdit: {
      auto* combo = new ComboWidget(parent);
      combo->setEditable(kind == ControlKind::ComboEdit);
      // Otherwise Enter in an editable box would add the typed text to the list as a new row.
      combo->setInsertPolicy(QComboBox::NoInsert);
      // The flag is kept here because Qt's own box does not sort on insertion; AddString works out
      // the place.
      combo->setProperty(kSortedProperty, bool(style & CBS_SORT));
      widget = combo;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode((style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
      list->setProperty(kSortedProperty, bool(style & LBS_SORT));
      widget = list;
      break;
    }
    case ControlKind::Progress:
      widget = new ProgressWidget(parent);
      if (style & PBS_VERTICAL) static_cast<QProgressBar*>(widget)->setOrientation(Qt::Vertical);
      break;
    case ControlKind::Slider:
      widget = new ui::SliderWidget(style, parent);
      break;
    case ControlKind::Spin:
      widget = new SpinWidget(style, parent);
      break;
    case ControlKind::ListView:
      widget = CreateListViewWidget(style, parent);
      break;
    case ControlKind::Custom:
      widget = new ui::PaintSurface(parent);
      break;
    case ControlKind::DatePicker: {
      auto* date = new QDateEdit(QDate::currentDate(), parent);
      date->setCalendarPopup(true);
      date->setDisplayFormat(ui::DatePickerFormat());
      widget = date;
      break;
    }
  }
  widget->setEnabled(!(style & WS_DISABLED));
  // StrongFocus takes the focus by Tab and by click. Without WS_TABSTOP the widget keeps the focus
  // policy its Qt class starts with.
  if (style & WS_TABSTOP) widget->setFocusPolicy(Qt::StrongFocus);
  return widget;
}

// ---- buttons ----

BOOL CButton::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id, ControlKind kind) {
  return CreateChild(this, kind, style, text, rect, parent, id);
}

void CButton::OnAttached() {
  auto* button = dynamic_cast<QAbstractButton*>(GetWidget());
  if (!button) return;
  // The signal is clicked and not toggled, so SetCheck from the program sends no BN_CLICKED, as on
  // Win32.
  QObject::connect(button, &QAbstractButton::clicked, SignalContext(), [this, button] {
    if (dynamic_cast<RadioWidget*>(button)) {
      // Radio buttons belong together when they have the same parent and the same group value.
      // Buttons that were given no value compare equal and so form one group. The others are
      // cleared before the parent is told, so that its handler already finds a single button
      // checked.
      const QVariant group = button->property(kRadioGroupProperty);
      for (auto* sibling : button->parentWidget()->findChildren<RadioWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (sibling != button && sibling->property(kRadioGroupProperty) == group) sibling->setChecked(false);
    }
    NotifyParent(BN_CLICKED);
  });
}

// Only a check box can be indeterminate. Radio buttons and push-like check boxes answer through
// the common button class, and an object without a button reads as unchecked.
int CButton::GetCheck() const {
  if (auto* box = dynamic_cast<QCheckBox*>(GetWidget())) {
    if (box->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
    return box->checkState() == Qt::Checked ? BST_CHECKED : BST_UNCHECKED;
  }
  auto* button = dynamic_cast<QAbstractButton*>(GetWidget());
  return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// A check box becomes checked for any value but 0 and BST_INDETERMINATE. Checking a radio button
// here does not clear the rest of its group, since that happens on a click; the caller must clear
// them.
void CButton::SetCheck(int check) {
  if (auto* box = dynamic_cast<QCheckBox*>(GetWidget()))
    box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
  else if (auto* button = dynamic_cast<QAbstractButton*>(GetWidget()))
    button->setChecked(check != 0);
}

void CButton::SetButtonStyle(UINT style, BOOL) {
  auto* box = dynamic_cast<QCheckBox*>(GetWidget());
  // Only the switch between two and three states is supported, and only on a real check box; other
  // styles change nothing.
  if (!box || (style != BS_AUTOCHECKBOX && style != BS_AUTO3STATE)) return;
  const Qt::CheckState shown = box->checkState();
  box->setTristate(style == BS_AUTO3STATE);
  // Sets the state noted before the switch, so that changing the style does not change what is
  // shown.
  box->setCheckState(shown);
}

// ---- edits ----

BOOL CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!CreateChild(this, ControlKind::Edit, style, "", rect, parent, id)) return FALSE;
  // A created edit has a border only when asked for one (template edits always have it).
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) edit->setFrame(style & WS_BORDER);
  return TRUE;
}

// textChanged is raised for texts set by the program as well as for typing, so EN_CHANGE follows
// both. A handler that writes to its own edit can therefore be called again from within itself.
void CEdit::OnAttached() {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget()))
    QObject::connect(edit, &QLineEdit::textChanged, SignalContext(), [this] { NotifyParent(EN_CHANGE); });
  else if (auto* multi = dynamic_cast<QPlainTextEdit*>(GetWidget()))
    QObject::connect(multi, &QPlainTextEdit::textChanged, SignalContext(), [this] { NotifyParent(EN_CHANGE); });
}

void CEdit::OnSetFocus(CWnd*) { NotifyParent(EN_SETFOCUS); }
void CEdit::OnKillFocus(CWnd*) { NotifyParent(EN_KILLFOCUS); }

void CEdit::SetReadOnly(BOOL readOnly) {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) edit->setReadOnly(readOnly);
  else if (auto* multi = dynamic_cast<QPlainTextEdit*>(GetWidget())) multi->setReadOnly(readOnly);
}

void CEdit::LimitText(int maxChars) {
  // A value of 0 or below removes the limit.
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget()))
    if (auto* rule = edit->findChild<EditInputRule*>(QString(), Qt::FindDirectChildrenOnly))
      rule->maxChars = std::max(maxChars, 0);
}

// Takes start and end as EM_SETSEL does and turns them into Qt's start and length: 2 and 5 select
// three characters, 0 and -1 the whole text. A negative start removes the selection.
void CEdit::SetSel(int start, int end) {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) {
    if (start < 0) edit->deselect();
    else edit->setSelection(start, (end < 0 ? edit->text().size() : end) - start);
  }
}

// Both widgets replace the selected text, or insert at the cursor when nothing is selected.
void CEdit::ReplaceSel(const char* text) {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) edit->insert(Q(text));
  else if (auto* multi = dynamic_cast<QPlainTextEdit*>(GetWidget())) multi->insertPlainText(Q(text).replace("\r\n", "\n"));
}

// This is Qt's own flag for a line edit: typing sets it, and setting the whole text through
// QLineEdit::setText clears it.
BOOL CEdit::GetModify() const {
  auto* edit = dynamic_cast<QLineEdit*>(GetWidget());
  return edit && edit->isModified();
}

void CEdit::SetModify(BOOL modified) {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) edit->setModified(modified);
}

// Edits and lists draw with Text on Base, labels and similar controls with WindowText on Window.
// Setting both pairs lets one function serve either sort; the other palette colours stay as they
// were.
void SetControlColors(CWnd& control, COLORREF text, COLORREF background) {
  QWidget* widget = control.GetWidget();
  if (!widget) return;
  QPalette palette = widget->palette();
  const QColor textColour(GetRValue(text), GetGValue(text), GetBValue(text));
  const QColor backColour(GetRValue(background), GetGValue(background), GetBValue(background));
  palette.setColor(QPalette::Text, textColour);
  palette.setColor(QPalette::WindowText, textColour);
  palette.setColor(QPalette::Base, backColour);
  palette.setColor(QPalette::Window, backColour);
  widget->setPalette(palette);
}

// ---- statics ----

BOOL CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::Static, style, text, rect, parent, id);
}

// ---- combo boxes ----

namespace {
// Null when the object has no widget or one of another kind, so callers test the result before
// use.
QComboBox* Combo(const CWnd* w) { return dynamic_cast<QComboBox*>(w->GetWidget()); }
QListWidget* List(const CWnd* w) { return dynamic_cast<QListWidget*>(w->GetWidget()); }
}  // namespace

BOOL CComboBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::ComboBox, style, "", rect, parent, id);
}

void CComboBox::OnAttached() {
  QComboBox* combo = Combo(this);
  if (!combo) return;
  // Qt raises activated only when the operator picks a row, also when it is the row already
  // selected. Selections made by the program do not raise it.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), SignalContext(),
                   [this] { NotifyParent(CBN_SELCHANGE); });
  if (auto* dropping = dynamic_cast<ComboWidget*>(combo)) dropping->beforeDropDown = [this] { NotifyParent(CBN_DROPDOWN); };
  // Only an editable box has a line edit. textEdited reports typing alone, so picking a row does
  // not also send CBN_EDITCHANGE.
  if (combo->lineEdit())
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, SignalContext(), [this] { NotifyParent(CBN_EDITCHANGE); });
}

int CComboBox::AddString(const char* text) {
  QComboBox* combo = Combo(this);
  if (!combo) return CB_ERR;
  // An unsorted list appends. Either way the row goes in through InsertString, which keeps the
  // selection right.
  const int index = combo->property(kSortedProperty).toBool()
                        ? SortedIndex(combo->count(), Q(text), [combo](int i) { return combo->itemText(i); })
                        : combo->count();
  return InsertString(index, text);
}

// A negative index appends, an index past the end is refused, and the result is the index the row
// really got.
int CComboBox::InsertString(int index, const char* text) {
  QComboBox* combo = Combo(this);
  if (!combo || index > combo->count()) return CB_ERR;
  if (index < 0) index = combo->count();
  const QSignalBlocker quiet(combo);
  // The selection stays with its row, not with its number. With row 2 selected, an insertion at 1
  // or 2 makes it row 3, and one at 3 leaves it at 2.
  const int selected = combo->currentIndex();
  combo->insertItem(index, Q(text));
  // A new item is never selected by being added.
  combo->setCurrentIndex(selected < 0 ? -1 : selected >= index ? selected + 1 : selected);
  return index;
}

int CComboBox::DeleteString(int index) {
  QComboBox* combo = Combo(this);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  const QSignalBlocker quiet(combo);
  const int selected = combo->currentIndex();
  combo->removeItem(index);
  // Removing the selected row leaves nothing selected, where Qt would move on to a neighbour. With
  // row 3 selected, removing row 1 makes it row 2. The result of the method is the number of rows
  // left.
  combo->setCurrentIndex(selected == index ? -1 : selected > index ? selected - 1 : selected);
  return combo->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* combo = Combo(this)) {
    const QSignalBlocker quiet(combo);
    combo->clear();
  }
}

int CComboBox::GetCount() const { return Combo(this) ? Combo(this)->count() : CB_ERR; }
int CComboBox::GetCurSel() const { return Combo(this) ? Combo(this)->currentIndex() : CB_ERR; }

int CComboBox::SetCurSel(int index) {
  QComboBox* combo = Combo(this);
  if (!combo) return CB_ERR;
  const QSignalBlocker quiet(combo);
  // An index outside the list clears the selection and still returns CB_ERR. So -1 is the way to
  // select nothing, and its error value does not mean failure.
  if (index < 0 || index >= combo->count()) {
    combo->setCurrentIndex(-1);
    return CB_ERR;
  }
  combo->setCurrentIndex(index);
  return index;
}

int CComboBox::GetLBText(int index, CString& text) const {
  QComboBox* combo = Combo(this);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  text = combo->itemText(index).toUtf8().toStdString();
  return text.GetLength();
}

// Compares whole texts without regard to case, starting after the given row and going round to it
// last. With 4 rows and startAfter 2 the order is 3, 0, 1, 2; with -1 it is 0, 1, 2, 3. In an
// empty list the loop does not run, so the remainder is never taken by 0.
int CComboBox::FindStringExact(int startAfter, const char* text) const {
  QComboBox* combo = Combo(this);
  if (!combo) return CB_ERR;
  const int count = combo->count();
  for (int n = 1; n <= count; ++n) {
    const int i = (std::max(startAfter, -1) + n) % count;
    if (QString::compare(combo->itemText(i), Q(text), Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}

// Searches in the same order as FindStringExact but accepts a row that merely begins with the
// text: "com" finds "COM1". The row found is selected without a notification.
int CComboBox::SelectString(int startAfter, const char* text) {
  QComboBox* combo = Combo(this);
  if (!combo) return CB_ERR;
  const int count = combo->count();
  for (int n = 1; n <= count; ++n) {
    const int i = (std::max(startAfter, -1) + n) % count;
    if (combo->itemText(i).startsWith(Q(text), Qt::CaseInsensitive)) return SetCurSel(i);
  }
  return CB_ERR;
}

int CComboBox::GetDroppedWidth() const {
  QComboBox* combo = Combo(this);
  // The list is at least as wide as the closed box: a box of 120 with a minimum of 200 gives 200,
  // with a minimum of 80 it gives 120.
  return combo ? std::max(combo->width(), combo->view()->minimumWidth()) : CB_ERR;
}

int CComboBox::SetDroppedWidth(int width) {
  QComboBox* combo = Combo(this);
  if (!combo || width < 0) return CB_ERR;
  combo->view()->setMinimumWidth(width);
  // Returns the width in effect, which can be greater than the one asked for.
  return GetDroppedWidth();
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  QComboBox* combo = Combo(this);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  // Stored as qulonglong, and GetItemData must ask for the same type. It is wide enough for a
  // pointer.
  combo->setItemData(index, QVariant::fromValue(qulonglong(data)), kItemDataRole);
  return 0;
}

// A row that was never given data reads as 0. The error value for a bad index is an ordinary
// DWORD_PTR too, so a program that stores -1 cannot tell the two apart.
DWORD_PTR CComboBox::GetItemData(int index) const {
  QComboBox* combo = Combo(this);
  if (!combo || index < 0 || index >= combo->count()) return DWORD_PTR(CB_ERR);
  return DWORD_PTR(combo->itemData(index, kItemDataRole).value<qulonglong>());
}

// ---- list boxes ----

BOOL CListBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::ListBox, style, "", rect, parent, id);
}

void CListBox::OnAttached() {
  QListWidget* list = List(this);
  if (!list) return;
  // Unlike a combo box's activated, this signal is raised by changes from the program too. The
  // methods below that change rows or selections must therefore block the list's signals first.
  QObject::connect(list, &QListWidget::itemSelectionChanged, SignalContext(), [this] { NotifyParent(LBN_SELCHANGE); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, SignalContext(), [this] { NotifyParent(LBN_DBLCLK); });
}

int CListBox::AddString(const char* text) {
  QListWidget* list = List(this);
  if (!list) return LB_ERR;
  const int index = list->property(kSortedProperty).toBool()
                        ? SortedIndex(list->count(), Q(text), [list](int i) { return list->item(i)->text(); })
                        : list->count();
  return InsertString(index, text);
}

// Same index rules as in a combo box, but no care for the selection is needed: here it belongs to
// the items and moves with them.
int CListBox::InsertString(int index, const char* text) {
  QListWidget* list = List(this);
  if (!list || index > list->count()) return LB_ERR;
  if (index < 0) index = list->count();
  const QSignalBlocker quiet(list);
  list->insertItem(index, Q(text));
  return index;
}

int CListBox::DeleteString(int index) {
  QListWidget* list = List(this);
  if (!list || index < 0 || index >= list->count()) return LB_ERR;
  const QSignalBlocker quiet(list);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete list->takeItem(index);
  return list->count();
}

void CListBox::ResetContent() {
  if (QListWidget* list = List(this)) {
    const QSignalBlocker quiet(list);
    list->clear();
  }
}

int CListBox::GetCount() const { return List(this) ? List(this)->count() : LB_ERR; }

int CListBox::GetCurSel() const {
  QListWidget* list = List(this);
  if (!list) return LB_ERR;
  // Asks for the selected items and not for the current row, because the row with the focus need
  // not be selected.
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int CListBox::SetCurSel(int index) {
  QListWidget* list = List(this);
  if (!list) return LB_ERR;
  const QSignalBlocker quiet(list);
  // The old selection goes before the index is tested, so -1 or a bad index clears the list and
  // returns LB_ERR.
  list->clearSelection();
  if (index < 0 || index >= list->count()) return LB_ERR;
  // Selects this row alone, in a list with extended selection as well.
  list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  return index;
}

int CListBox::GetText(int index, CString& text) const {
  QListWidget* list = List(this);
  if (!list || index < 0 || index >= list->count()) return LB_ERR;
  text = list->item(index)->text().toUtf8().toStdString();
  return text.GetLength();
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
  QListWidget* list = List(this);
  if (!list || index < 0 || index >= list->count()) return LB_ERR;
  list->item(index)->setData(kItemDataRole, QVariant::fromValue(qulonglong(data)));
  return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
  QListWidget* list = List(this);
  if (!list || index < 0 || index >= list->count()) return DWORD_PTR(LB_ERR);
  return DWORD_PTR(list->item(index)->data(kItemDataRole).value<qulonglong>());
}

int CListBox::GetSel(int index) const {
  QListWidget* list = List(this);
  if (!list || index < 0 || index >= list->count()) return LB_ERR;
  return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
  QListWidget* list = List(this);
  if (!list || index >= list->count()) return LB_ERR;
  const QSignalBlocker quiet(list);
  // A negative index stands for the whole list, as with LB_SETSEL.
  if (index < 0) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(select);
  } else {
    list->item(index)->setSelected(select);
  }
  return 0;
}

int CListBox::GetSelCount() const { return List(this) ? List(this)->selectedItems().size() : LB_ERR; }

// Walks the rows from the top, so the result is in ascending order; without a list it is empty.
std::vector<int> CListBox::GetSelItems() const {
  std::vector<int> rows;
  if (QListWidget* list = List(this))
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// ---- progress bars ----

namespace {
ProgressWidget* ProgressBar(const CWnd* w) { return dynamic_cast<ProgressWidget*>(w->GetWidget()); }
}  // namespace

BOOL CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::Progress, style, "", rect, parent, id);
}

// Changes the range only. A position outside it is kept and merely drawn at the nearer end: with
// pos 80, a range of 0 to 50 shows a full bar while GetPos still returns 80 until the next SetPos.
void CProgressCtrl::SetRange32(int lower, int upper) {
  if (ProgressWidget* bar = ProgressBar(this)) {
    bar->lower = lower;
    bar->upper = upper;
    bar->Show();
  }
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  if (ProgressWidget* bar = ProgressBar(this)) {
    lower = bar->lower;
    upper = bar->upper;
  }
}

int CProgressCtrl::SetPos(int pos) {
  ProgressWidget* bar = ProgressBar(this);
  if (!bar) return 0;
  const int previous = bar->pos;
  // Here the position itself is clamped, and with an empty range it becomes the lower end. The
  // method returns the position before the change.
  bar->pos = bar->upper > bar->lower ? std::clamp(pos, bar->lower, bar->upper) : bar->lower;
  bar->Show();
  return previous;
}

int CProgressCtrl::GetPos() const { return ProgressBar(this) ? ProgressBar(this)->pos : 0; }

int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int CProgressCtrl::SetStep(int step) {
  ProgressWidget* bar = ProgressBar(this);
  if (!bar) return 0;
  const int previous = bar->step;
  bar->step = step;
  return previous;
}

int CProgressCtrl::StepIt() {
  ProgressWidget* bar = ProgressBar(this);
  if (!bar) return 0;
  int next = bar->pos + bar->step;
  // Going past the upper end starts again from the lower end with the remainder: in 0 to 100, from
  // 95 with a step of 10, the next position is 5. SetPos clamps whatever is still outside, such as
  // the result of a negative step below the lower end.
  if (bar->upper > bar->lower && next > bar->upper) next = bar->lower + (next - bar->upper);
  const int previous = bar->pos;
  SetPos(next);
  return previous;
}

// ---- sliders ----

namespace {
QSlider* Slider(const CWnd* w) { return dynamic_cast<QSlider*>(w->GetWidget()); }

// Names Qt's slider actions in trackbar codes. A growing position counts as down, so the minimum
// is the top. Dragging the thumb has no case of its own and falls to TB_THUMBTRACK.
UINT ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return TB_TOP;
    case QAbstractSlider::SliderToMaximum: return TB_BOTTOM;
    default: return TB_THUMBTRACK;
  }
}
}  // namespace

BOOL CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::Slider, style, "", rect, parent, id);
}

void CSliderCtrl::OnAttached() {
  QSlider* slider = Slider(this);
  if (!slider) return;
  const auto notify = [this, slider](UINT code) {
    CWnd* parent = GetParent();
    if (!parent) return;
    const UINT message = slider->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    // The position travels in 16 bits, so -1 arrives as 65535. A handler for a slider with
    // negative or large values must ask GetPos; the handle in LPARAM tells it which slider.
    parent->SendMessage(message, MAKEWPARAM(WORD(code), WORD(GetPos())), LPARAM(m_hWnd));
  };
  QObject::connect(slider, &QAbstractSlider::actionTriggered, SignalContext(), [notify](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    const UINT code = ScrollCode(action);
    notify(code);
    // A key or page step is complete at once, so its end follows immediately. A drag goes on until
    // the release, which reports the final position and the end below.
    if (code != TB_THUMBTRACK) notify(TB_ENDTRACK);
  });
  QObject::connect(slider, &QAbstractSlider::sliderReleased, SignalContext(), [notify] {
    notify(TB_THUMBPOSITION);
    notify(TB_ENDTRACK);
  });
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
  if (QSlider* slider = Slider(this)) {
    const QSignalBlocker quiet(slider);
    slider->setRange(minimum, maximum);
    // The page becomes a fifth of the range: 20 for 0 to 100, and 1 for 0 to 3, where the division
    // gives 0. Each change of the range sets it anew, so SetPageSize has to be called afterwards
    // to last.
    slider->setPageStep(std::max(1, (maximum - minimum) / 5));
  }
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) { SetRange(minimum, GetRangeMax(), redraw); }
// Qt lifts a maximum that lies below the minimum up to it. When moving a range down, set the
// minimum first: on 200 to 300, asking for a maximum of 100 gives 200 to 200.
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) { SetRange(GetRangeMin(), maximum, redraw); }
int CSliderCtrl::GetRangeMin() const { return Slider(this) ? Slider(this)->minimum() : 0; }
int CSliderCtrl::GetRangeMax() const { return Slider(this) ? Slider(this)->maximum() : 0; }

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
  minimum = GetRangeMin();
  maximum = GetRangeMax();
}

void CSliderCtrl::SetPos(int pos) {
  if (QSlider* slider = Slider(this)) {
    const QSignalBlocker quiet(slider);
    slider->setValue(pos);
  }
}

// During an operator's action the thumb has moved before the value follows: report the thumb.
int CSliderCtrl::GetPos() const { return Slider(this) ? Slider(this)->sliderPosition() : 0; }

int CSliderCtrl::SetPageSize(int size) {
  QSlider* slider = Slider(this);
  if (!slider) return 0;
  const int previous = slider->pageStep();
  slider->setPageStep(size);
  return previous;
}

int CSliderCtrl::GetPageSize() const { return Slider(this) ? Slider(this)->pageStep() : 0; }

int CSliderCtrl::SetLineSize(int size) {
  QSlider* slider = Slider(this);
  if (!slider) return 0;
  const int previous = slider->singleStep();
  slider->setSingleStep(size);
  return previous;
}

int CSliderCtrl::GetLineSize() const { return Slider(this) ? Slider(this)->singleStep() : 0; }

void CSliderCtrl::SetTicFreq(int frequency) {
  if (QSlider* slider = Slider(this)) {
    slider->setTickInterval(frequency);
    slider->setTickPosition(QSlider::TicksBelow);
  }
}

// ---- up-down arrows ----

namespace {
SpinWidget* Spin(const CWnd* w) { return dynamic_cast<SpinWidget*>(w->GetWidget()); }
}  // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateChild(this, ControlKind::Spin, style, "", rect, parent, id);
}

void CSpinButtonCtrl::OnAttached() {
  SpinWidget* spin = Spin(this);
  if (!spin) return;
  QObject::connect(spin->up, &QToolButton::clicked, SignalContext(), [this] { Step(+1); });
  QObject::connect(spin->down, &QToolButton::clicked, SignalContext(), [this] { Step(-1); });
}

// Carries out one click on an arrow: takes over what the operator typed, asks the parent, then
// moves. The direction is +1 for the up arrow and -1 for the down arrow.
void CSpinButtonCtrl::Step(int direction) {
  SpinWidget* spin = Spin(this);
  CWnd* parent = GetParent();
  if (!spin || !parent) return;
  const int lowest = std::min(spin->lower, spin->upper);
  const int highest = std::max(spin->lower, spin->upper);
  // A buddy that shows the position may have been typed into: the arrows go on from there.
  if (spin->setsBuddy && spin->buddy) {
    const QString typed = ui::WidgetText(spin->buddy).c_str();
    bool isNumber = false;
    // A text that is no number leaves the kept position as the starting point. A number is first
    // brought into the range: 250 typed for a range of 0 to 100 counts as 100.
    const long long value = typed.trimmed().toLongLong(&isNumber);
    if (isNumber) spin->pos = int(std::clamp<long long>(value, lowest, highest));
  }
  // The up arrow moves towards the upper end of the range, whichever way round it is.
  const int delta = direction * spin->step * (spin->upper >= spin->lower ? 1 : -1);
  NMUPDOWN change{{m_hWnd, UINT_PTR(GetDlgCtrlID()), UDN_DELTAPOS}, spin->pos, delta};
  // The parent hears of the move before it happens. It can refuse it with a nonzero result or
  // write another iDelta, which is read back below. After a refusal a typed number already taken
  // over stays the position.
  if (parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&change)) != 0) return;
  // Added in 64 bits, so that a large change cannot overflow before the clamp.
  long long target = (long long)spin->pos + change.iDelta;
  // Wrapping goes to the other end exactly, without a remainder: in 0 to 10, from 9 with a step of
  // 3, the target 12 becomes 0. Without wrapping it becomes 10.
  if (spin->wraps && target > highest) target = lowest;
  else if (spin->wraps && target < lowest) target = highest;
  SetPos32(int(std::clamp<long long>(target, lowest, highest)));
}

// Neither end is checked against the other, and the position stays as it is until the next
// SetPos32 or click clamps it.
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  if (SpinWidget* spin = Spin(this)) {
    spin->lower = lower;
    spin->upper = upper;
  }
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  if (SpinWidget* spin = Spin(this)) {
    lower = spin->lower;
    upper = spin->upper;
  }
}

int CSpinButtonCtrl::SetPos32(int pos) {
  SpinWidget* spin = Spin(this);
  if (!spin) return 0;
  const int previous = spin->pos;
  // std::clamp needs its limits in order, and a range may run downwards, hence the smaller and
  // greater end.
  spin->pos = std::clamp(pos, std::min(spin->lower, spin->upper), std::max(spin->lower, spin->upper));
  // Writes the clamped position and not the one asked for, so the buddy and the arrows agree.
  if (spin->setsBuddy && spin->buddy) ui::SetWidgetText(spin->buddy, CString(std::to_string(spin->pos)));
  return previous;
}

int CSpinButtonCtrl::GetPos32() const { return Spin(this) ? Spin(this)->pos : 0; }

BOOL CSpinButtonCtrl::SetAccel(int count, const UDACCEL* accel) {
  SpinWidget* spin = Spin(this);
  if (!spin || count < 1 || !accel) return FALSE;
  // Only the first entry counts: its increment, raised to 1 if it is 0, is the step of each click.
  spin->step = int(std::max(1u, accel[0].nInc));
  return TRUE;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  SpinWidget* spin = Spin(this);
  if (!spin) return nullptr;
  // Read before the pointer is replaced, since GetBuddy looks at the same field. The new buddy's
  // text is first written at the next SetPos32.
  CWnd* previous = GetBuddy();
  spin->buddy = buddy ? buddy->GetWidget() : nullptr;
  return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  SpinWidget* spin = Spin(this);
  return spin && spin->buddy ? CWnd::FromWidget(spin->buddy) : nullptr;
}
