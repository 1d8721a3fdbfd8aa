/*
 * Turns Qt mouse, key and focus events into window messages and tells the caller whether the
 * window handled them. TranslateInputEvent picks the translation; mouse and key messages go
 * through Deliver, which offers them to PreTranslateMessage and then sends them.
 * DefaultInputProcessing marks the current Delivery when a message falls through to default
 * handling, and that mark decides whether the event is reported as handled. Deliveries nest on the
 * stack through t_delivery, which also lets GetKeyState answer with the modifiers of the event in
 * progress. Handlers may destroy their window, so handles are looked up again between steps.
 */
#include "platform/ui/Input.h"

#include "platform/ui/detail/Bridge.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace platform::ui::detail {
namespace {

// The input event being handed to a window: whether its message reached the window's
// default handling, and the modifier keys of the event.
struct Delivery {
  CWnd* window;
  UINT message;
  bool defaultRan;
  Qt::KeyboardModifiers modifiers;
  // The delivery this one interrupted, restored when it ends; a handler may cause another input
  // event before it returns.
  Delivery* outer;
};
thread_local Delivery* t_delivery = nullptr;

// The window holding the mouse capture (used on the window thread only).
HWND g_captureWindow = 0;

// The window whose mouse message is being handled: SetCursor shapes the pointer over it.
thread_local HWND t_cursorWindow = 0;

// Consumed: a PreTranslateMessage took the message, so it was not sent. Handled: it was not
// consumed and default handling did not run. Default: default handling ran.
enum class Outcome { Consumed, Handled, Default };

// The caller's window is asked first and then its parents, until one consumes the message. The
// handle is taken beforehand because PreTranslateMessage may destroy the window; in that case
// nothing is sent and the result is Handled.
Outcome Deliver(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, Qt::KeyboardModifiers modifiers) {
  const HWND handle = window->m_hWnd;
  Delivery delivery{window, message, false, modifiers, t_delivery};
  t_delivery = &delivery;
  MSG msg{handle, message, wParam, lParam};
  bool consumed = false;
  for (CWnd* level = window; level && !consumed; level = level->GetParent()) consumed = level->PreTranslateMessage(&msg);
  if (!consumed && CWnd::FromHandle(handle) == window) window->SendMessage(message, wParam, lParam);
  // The Delivery is a local object, so t_delivery must stop pointing at it before the return.
  t_delivery = delivery.outer;
  if (consumed) return Outcome::Consumed;
  return delivery.defaultRan ? Outcome::Default : Outcome::Handled;
}

}  // namespace

// Returns 0 for a key without a mapping, and TranslateKey then sends no WM_KEYDOWN. A plus on the
// main keyboard is such a key and arrives only as WM_CHAR, while the keypad's plus is VK_ADD as
// well.
UINT VirtualKey(int key, bool keypad) {
  if (keypad && key == Qt::Key_Plus) return VK_ADD;
  if (keypad && key == Qt::Key_Minus) return VK_SUBTRACT;
  // Qt's codes for letters and digits are their ASCII codes, the same values virtual keys use.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return UINT(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + UINT(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

namespace {

// The WM_CHAR characters of a key press.
std::vector<UINT> Characters(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return {'\r'};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {'\t'};
    case Qt::Key_Backspace: return {0x08};
    case Qt::Key_Escape: return {0x1B};
    case Qt::Key_Delete: return {};
    default: break;
  }
  std::vector<UINT> characters;
  for (const QChar c : key.text()) characters.push_back(c.unicode());
  return characters;
}

// Qt reports the buttons as they are after the event, so a left press includes MK_LBUTTON and its
// release does not.
UINT MouseFlags(const QMouseEvent& mouse) {
  UINT flags = 0;
  if (mouse.buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (mouse.buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (mouse.buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (mouse.modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (mouse.modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// Before a move over a window that holds no capture: its WM_SETCURSOR handler sets the
// cursor, or the window's class cursor shows.
void SetCursorForMove(CWnd* window) {
  if (CWnd::GetCapture()) return;
  const HWND handle = window->m_hWnd;
  // A nonzero reply means the handler has set the cursor, so the class cursor must not replace it.
  if (window->SendMessage(WM_SETCURSOR, WPARAM(handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE))) return;
  if (CWnd::FromHandle(handle) != window || !window->GetWidget()) return;
  const WindowClassRecord* windowClass = FindWindowClass(window->GetClassName().c_str());
  if (windowClass && windowClass->cursor) window->GetWidget()->setCursor(CursorShapeOf(windowClass->cursor));
}

// The second press of a double click: a window of a class without CS_DBLCLKS takes it as
// a press.
UINT DoubleClickMessage(const CWnd* window) {
  // A window without a class name has no style to consult and gets the double click message.
  const bool plainPress = !window->GetClassName().IsEmpty() && !(window->GetClassStyle() & CS_DBLCLKS);
  return plainPress ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK;
}

bool TranslateMouse(CWnd* window, const QMouseEvent& mouse) {
  UINT message = WM_MOUSEMOVE;
  if (mouse.type() != QEvent::MouseMove) {
    // Presses, releases and double clicks of other buttons are left to Qt; they appear only as
    // flags on left button and move messages.
    if (mouse.button() != Qt::LeftButton) return false;
    message = mouse.type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
              : mouse.type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                           : DoubleClickMessage(window);
  }
  // Saved and restored rather than cleared, so that a mouse event nested in a handler leaves the
  // outer window as cursor target.
  const HWND outer = t_cursorWindow;
  t_cursorWindow = window->m_hWnd;
  if (message == WM_MOUSEMOVE) SetCursorForMove(window);
  const LPARAM point = MAKELPARAM(mouse.pos().x(), mouse.pos().y());
  const Outcome outcome = Deliver(window, message, MouseFlags(mouse), point, mouse.modifiers());
  t_cursorWindow = outer;
  return outcome != Outcome::Default;
}

// Pressing "a" sends WM_KEYDOWN with 0x41 and then WM_CHAR with 0x61. A consumed key down
// suppresses the characters. The result is false only when every message sent ended in default
// handling, or when none was sent.
bool TranslateKey(CWnd* window, const QKeyEvent& key) {
  const HWND handle = window->m_hWnd;
  // The low 16 bits hold the repeat count and bit 30 marks auto-repeat: a held key with count 1
  // gives 0x40000001.
  const LPARAM keyData = LPARAM(key.count() & 0xFFFF) | (key.isAutoRepeat() ? LPARAM(1) << 30 : 0);
  bool everyDefault = true;
  if (const UINT virtualKey = VirtualKey(key.key(), key.modifiers() & Qt::KeypadModifier)) {
    const Outcome outcome = Deliver(window, WM_KEYDOWN, virtualKey, keyData, key.modifiers());
    if (outcome == Outcome::Consumed) return true;
    everyDefault = outcome == Outcome::Default;
  }
  for (const UINT character : Characters(key)) {
    // The previous message may have destroyed the window; the key then counts as handled.
    if (CWnd::FromHandle(handle) != window) return true;
    const Outcome outcome = Deliver(window, WM_CHAR, character, keyData, key.modifiers());
    if (outcome == Outcome::Consumed) return true;
    everyDefault = everyDefault && outcome == Outcome::Default;
  }
  return !everyDefault;
}

bool Focusable(const QWidget* root, const QWidget* widget) {
  return widget != root && root->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
         (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// From the window's control that holds the focus (not a child of that control, which
// the control moves among itself) to the next or previous control of the tab order.
void MoveFocusInTabOrder(CWnd* window, bool previous) {
  QWidget* root = window->GetWidget();
  if (!root) return;
  // If the focus is outside the window, or on the window itself, the search starts at the root.
  // Otherwise the start climbs to the direct child of the root that contains the focus.
  QWidget* start = QApplication::focusWidget();
  if (!start || !root->isAncestorOf(start)) start = root;
  while (start != root && start->parentWidget() != root) start = start->parentWidget();
  QWidget* widget = start;
  // The focus chain is a ring, so the search wraps past the last control and ends when it is back
  // at the start. The guard bounds the walk in case it never gets there.
  for (int guard = 0; guard < 10000; ++guard) {
    widget = previous ? widget->previousInFocusChain() : widget->nextInFocusChain();
    if (!widget || widget == start) return;
    // Inner widgets of the starting control are stepped over, so the focus leaves a composite
    // control in one move.
    if (start != root && start->isAncestorOf(widget)) continue;
    if (Focusable(root, widget)) {
      widget->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

CWnd* CursorTarget() { return t_cursorWindow ? CWnd::FromHandle(t_cursorWindow) : nullptr; }

bool TranslateInputEvent(CWnd* window, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return TranslateMouse(window, *static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
      return TranslateKey(window, *static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
      window->SendMessage(WM_SETFOCUS, 0, 0);
      // Focus events return false even if a handler ran, so they are never reported as handled.
      return false;
    case QEvent::FocusOut: {
      const CWnd* next = CWnd::FromWidget(QApplication::focusWidget());
      window->SendMessage(WM_KILLFOCUS, next ? WPARAM(next->m_hWnd) : 0, 0);
      return false;
    }
    default:
      return false;
  }
}

LRESULT DefaultInputProcessing(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both window and message must match: a handler that passes a different message to default
  // handling does not mark its own event as unhandled.
  if (t_delivery && t_delivery->window == window && t_delivery->message == message) t_delivery->defaultRan = true;
  if (message == WM_NEXTDLGCTL) {
    // With lParam 0, wParam is a direction, nonzero meaning previous; otherwise wParam is the
    // handle of the window to focus.
    if (lParam == 0) MoveFocusInTabOrder(window, wParam != 0);
    else if (CWnd* target = CWnd::FromHandle(HWND(wParam))) target->SetFocus();
  }
  return 0;
}

}  // namespace platform::ui::detail

namespace ui = platform::ui::detail;

// An override that calls neither this base handler nor DefWindowProc leaves the delivery unmarked,
// and the event counts as handled.
void CWnd::OnLButtonDown(UINT flags, CPoint point) { DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y)); }
void CWnd::OnLButtonUp(UINT flags, CPoint point) { DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y)); }
void CWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  DefWindowProc(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}
void CWnd::OnMouseMove(UINT flags, CPoint point) { DefWindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y)); }
// Puts the two halves of lParam together again: repeat 1 and flags 0x4000 give 0x40000001.
void CWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) { DefWindowProc(WM_KEYDOWN, key, LPARAM(repeat | (flags << 16))); }
void CWnd::OnChar(UINT character, UINT repeat, UINT flags) {
  DefWindowProc(WM_CHAR, character, LPARAM(repeat | (flags << 16)));
}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Qt already sends every mouse event to the widget the button went down on until the
// button is released, also outside the widget: the capture only names that window.
CWnd* CWnd::SetCapture() {
  CWnd* previous = GetCapture();
  ui::g_captureWindow = m_hWnd;
  return previous;
}

// While this returns a window, SetCursorForMove leaves the pointer's shape alone.
CWnd* CWnd::GetCapture() { return ui::g_captureWindow ? FromHandle(ui::g_captureWindow) : nullptr; }

BOOL ReleaseCapture() {
  ui::g_captureWindow = 0;
  return TRUE;
}

short GetKeyState(int virtualKey) {
  // During a delivery the event's own modifiers count, so the answer fits the message even if the
  // key has since been released. The left mouse button is read from Qt's current state instead.
  const Qt::KeyboardModifiers modifiers =
      ui::t_delivery ? ui::t_delivery->modifiers : QGuiApplication::keyboardModifiers();
  bool down = false;
  switch (UINT(virtualKey)) {
    case VK_SHIFT: down = modifiers & Qt::ShiftModifier; break;
    case VK_CONTROL: down = modifiers & Qt::ControlModifier; break;
    case VK_MENU: down = modifiers & Qt::AltModifier; break;
    case VK_LBUTTON: down = QGuiApplication::mouseButtons() & Qt::LeftButton; break;
    default: break;
  }
  // The top bit makes the result negative, so a test for less than zero works. Keys not listed
  // above read as up.
  return down ? static_cast<short>(0x8000) : short(0);
}
