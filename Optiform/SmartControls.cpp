/*
 * Gives check boxes, combo boxes and edits a flag that the operator's input sets and that only
 * SetModified changes otherwise. Check and combo boxes learn of input through Qt signals connected
 * in OnAttached, the combo box also through mouse presses, and the edits through key presses in
 * OnWidgetEvent. The setters ending in UnlessModified test the flag; the plain setters neither
 * test nor set it. The number edits build on SmartEdit by refusing characters and by converting
 * between text and value on each call, so the text is their only stored value.
 */
#include "Optiform/SmartControls.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzStatusBuffer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kBackspace = 8;

// The character a key press types, as the keyboard hands it to an edit: backspace is 8,
// Ctrl with a letter its control code (Ctrl+C 3, Ctrl+V 22). -1 for keys that type
// nothing (Delete, arrows) and for the keys the dialog itself takes (Enter, Escape, Tab).
int TypedCharacter(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return -1;
    default:
      break;
  }
  // Ctrl with a key other than a letter counts as typing nothing, so it neither sets the flag nor
  // is filtered.
  if (key.modifiers() & Qt::ControlModifier) {
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) return key.key() - Qt::Key_A + 1;
    return -1;
  }
  const QString text = key.text();
  if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return -1;
  return text[0].unicode();
}

// Parsing stops at the first character that does not fit: "12ab" gives 12 and "ab" gives 0. A
// number too long for long long saturates, so the callers' clamping still ends at the right bound.
long long LeadingInteger(const CString& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

// ---- SmartCheck ----

void SmartCheck::SetCheckUnlessModified(int state) {
  if (!m_bModified) SetCheck(state);
}

void SmartCheck::OnAttached() {
  // Connected before the base's notification, so the parent sees the flag already set.
  if (auto* button = dynamic_cast<QAbstractButton*>(GetWidget()))
    QObject::connect(button, &QAbstractButton::clicked, SignalContext(), [this] { m_bModified = true; });
  CButton::OnAttached();
}

// ---- SmartComboBox ----

void SmartComboBox::SetCurSelUnlessModified(int row) {
  if (!m_bModified) SetCurSel(row);
}

void SmartComboBox::OnAttached() {
  if (auto* combo = dynamic_cast<QComboBox*>(GetWidget())) {
    // activated comes only from a user's choice, even of the row already selected;
    // currentIndexChanged would also fire for SetCurSel and mark reports as edits.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), SignalContext(), [this] { m_bModified = true; });
    if (combo->lineEdit())
      QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, SignalContext(), [this] { m_bModified = true; });
  }
  CComboBox::OnAttached();
}

// The press sets the flag before the list drops, so a report that arrives while it is open cannot
// move the selection. The flag stays set even if no row is picked.
bool SmartComboBox::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    m_bModified = true;
  return CComboBox::OnWidgetEvent(event);
}

void SmartComboBox::FillAnalogInputs(unsigned char processor) {
  // The channel must be read before ResetContent removes the rows and their item data.
  const int previousRow = GetCurSel();
  const DWORD_PTR previousChan = previousRow >= 0 ? GetItemData(previousRow) : 0;
  ResetContent();
  SetItemData(AddString("<none>"), 0);
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  const uint32_t total = status ? std::min<uint32_t>(qzReadChanCounts(status).total, qzMAX_CHANS) : 0;
  const bool allProcessors = status && qzIsMultiInstrument(status);
  for (uint32_t chan = 1; chan <= total; ++chan) {
    if (!qzIsChanAinp(chan, 0)) continue;
    if (!allProcessors && qzGetChanProc(chan, 0) != processor) continue;
    char label[16] = {};
    qzGetChanLabel(chan, label, nullptr, nullptr, 0);
    SetItemData(AddString(std::string(label, strnlen(label, sizeof label)).c_str()), chan);
  }
  SetCurSel(0);
  if (!m_bModified) return;
  // The operator's channel, not the row it happened to be on: the list may have changed.
  for (int row = 0; row < GetCount(); ++row)
    if (GetItemData(row) == previousChan) SetCurSel(row);
}

// ---- SmartEdit ----

void SmartEdit::SetTextUnlessModified(const char* text) {
  if (!m_bModified) SetWindowText(text);
}

bool SmartEdit::IsReadOnly() const {
  if (auto* edit = dynamic_cast<QLineEdit*>(GetWidget())) return edit->isReadOnly();
  if (auto* multi = dynamic_cast<QPlainTextEdit*>(GetWidget())) return multi->isReadOnly();
  return false;
}

bool SmartEdit::AcceptsCharacter(int) const { return true; }

// The flag is set before the character is judged, so a refused one counts as a touch as well.
// Returning true keeps the refused key from the edit; keys for which TypedCharacter gives -1 pass
// on unjudged.
bool SmartEdit::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int character = TypedCharacter(*static_cast<QKeyEvent*>(event));
    if (character >= 0) {
      m_bModified = true;
      if (!AcceptsCharacter(character)) return true;
    }
  }
  return CEdit::OnWidgetEvent(event);
}

// ---- SmartIntEdit ----

void SmartIntEdit::SetValue(int value) {
  CString text;
  text.Format("%d", value);
  SetWindowText(text);
}

void SmartIntEdit::SetValue(unsigned int value) {
  CString text;
  text.Format("%u", value);
  SetWindowText(text);
}

// Held to the range before the cast: "3000000000" gives 2147483647.
int SmartIntEdit::GetValue() const {
  return int(std::clamp<long long>(LeadingInteger(GetWindowText()), INT_MIN, INT_MAX));
}

// The lower bound is INT_MIN, not 0, so that negative text reaches the cast and wraps modulo 2^32;
// "5000000000" is held to 4294967295.
unsigned int SmartIntEdit::GetUnsignedValue() const {
  return static_cast<unsigned int>(std::clamp<long long>(LeadingInteger(GetWindowText()), INT_MIN, UINT_MAX));
}

// Only stores the bound; the text changes when Clamp is called.
void SmartIntEdit::SetMax(int value, BOOL active) {
  m_nMax = value;
  m_bMaxActive = active;
}

void SmartIntEdit::SetMin(int value, BOOL active) {
  m_nMin = value;
  m_bMinActive = active;
}

// Each step reads the text anew, so the minimum wins if the bounds cross: with maximum 5 and
// minimum 10, 7 becomes 5 and then 10. Empty text counts as 0. Text within the bounds is not
// rewritten.
void SmartIntEdit::Clamp() {
  if (m_bMaxActive && GetValue() > m_nMax) SetValue(m_nMax);
  if (m_bMinActive && GetValue() < m_nMin) SetValue(m_nMin);
}

// Judges single characters, not their place: "1-2" can be typed and reads as 1. Control codes are
// refused too, so Ctrl+V (22) does not paste here.
bool SmartIntEdit::AcceptsCharacter(int character) const {
  return character == kBackspace || character == '-' || (character >= '0' && character <= '9');
}

// ---- SmartNumEdit ----

void SmartNumEdit::SetValue(float value) {
  CString text;
  text.Format("%.1f", double(value));
  SetWindowText(text);
}

float SmartNumEdit::GetValue() const { return float(std::strtod(GetWindowText().c_str(), nullptr)); }

void SmartNumEdit::SetMax(float value, BOOL active) {
  m_fMax = value;
  m_bMaxActive = active;
}

void SmartNumEdit::SetMin(float value, BOOL active) {
  m_fMin = value;
  m_bMinActive = active;
}

void SmartNumEdit::Clamp() {
  if (m_bMaxActive && GetValue() > m_fMax) SetValue(m_fMax);
  if (m_bMinActive && GetValue() < m_fMin) SetValue(m_fMin);
}

// Without the letter e, no exponent can be typed, though GetValue would read one in text set by
// the program.
bool SmartNumEdit::AcceptsCharacter(int character) const {
  return character == kBackspace || character == '-' || character == '.' || (character >= '0' && character <= '9');
}
