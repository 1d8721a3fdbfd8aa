#pragma once
// Inside the window layer: the Qt objects that carry a CWnd's messages, timers and
// painting. Programs never include this.

#include "platform/ui/WindowClass.h"
#include "platform/ui/Wnd.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace platform::ui::detail {

// A posted message on its way to a window.
class MessageEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Lives beside the widget on the window's thread: receives posted messages and timer
// ticks for the window, and watches the widget's events.
class WindowBridge : public QObject {
 public:
  explicit WindowBridge(CWnd* owner) : owner_(owner) {}
  CWnd* Owner() const { return owner_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  CWnd* owner_;
};

class ChildrenPicture;

// A widget that a window paints itself: OnPaint draws into the kept image, which is then
// shown; tests read its pixels. A surface of its own (a CS_OWNDC class) paints only when
// invalidated and otherwise shows what was drawn into it at any time.
class PaintSurface : public QWidget {
 public:
  explicit PaintSurface(QWidget* parent) : QWidget(parent) {}
  ~PaintSurface() override;
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }
  // Paints the window into the image now.
  void Render();
  void SetOwnSurface(bool own);
  bool OwnSurface() const { return own_; }
  // Asks for a paint (with erasing first when `erase`); shows it later.
  void Invalidate(bool erase);
  bool Invalid() const { return invalid_; }
  // Makes the image the size of the widget (kept pixels are lost); true when it changed.
  bool FitImage();
  // Drawing reached `area` of the kept image (in its pixels).
  void NoteChanged(const CRect& area);
  // The part of the kept image changed since its changes were last shown, forgotten: the
  // caller shows it. A paint may have shown some of it already (a paint may as well
  // render somewhere other than the screen, so it is not counted as showing).
  QRect TakeChanged() { return std::exchange(changed_, QRect()); }
  // What was drawn into the kept image outside a paint shows: with the other children of
  // a parent that shows its children as one picture, else through a repaint of `area`
  // (null: of the whole window).
  void ShowChanges(const QRect& area = QRect());
  // What the kept image shows of `area` moved by (dx, dy) within it: the window moves what
  // it shows the same way and paints anew what nothing moved into. False, with nothing
  // done, for a child of a parent that shows its children as one picture.
  bool MoveShown(const QRect& area, int dx, int dy);
  void ShowChildrenAsOnePicture();
  ChildrenPicture* notedIn = nullptr;  // the parent's picture it waits in to be shown
  // Where the parent's picture last laid the child out (layout number 0: never): its
  // place then, and whether it showed wholly there.
  struct Placement {
    uint64_t layout = 0;
    QRect geometry;
    bool seen = false;
  } placement;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
  QRect changed_;                               // what the screen may not have of the image
  ChildrenPicture* childrenPicture_ = nullptr;  // owned as a child object
  bool rendering_ = false;
  bool own_ = false;
  bool invalid_ = true;
  bool erase_ = true;
};

// A registered window class (WindowClass.h).
struct WindowClassRecord {
  std::string name;
  UINT style;
  HCURSOR cursor;
  HICON icon;
};
const WindowClassRecord* FindWindowClass(const char* name);
// The shape a cursor shows (a blank pointer for null).
Qt::CursorShape CursorShapeOf(HCURSOR cursor);

// The top-level window a message box or modal dialog belongs to, and is kept above by the
// desktop (transient for it): its owner's window; without an owner, the modal box on top
// (other than `self`), else the main window (unless that is `self`). Null when none is.
QWidget* OwnerWindowFor(CWnd* owner, const QWidget* self = nullptr);

// Whether the program runs with no screen a user sees: on Qt's offscreen platform (headless
// runs and widget tests), or before there is an application.
bool Headless();

// The window whose mouse message (or WM_SETCURSOR) is being handled, else null.
CWnd* CursorTarget();

// The image a CPaintDC or CClientDC of the window draws into, or null.
QImage* PaintImageOf(CWnd* window);

// Hands a message to the window of the handle when it lives in this process.
bool PostLocal(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Keeps the machine's table of top-level windows up to date when a top-level window is
// created, renamed or destroyed.
void NotifyTopLevel(CWnd* window, bool alive);
// Starts taking messages from other processes (once; needs the Qt application).
void StartWindowService();

// Turns a widget's mouse, keyboard and focus events into the window's messages; true
// when the window consumed the event (Input.cpp).
bool TranslateInputEvent(CWnd* window, QEvent* event);
// What DefWindowProc does: lets the widget handle the input event that brought the
// message, and moves the focus for WM_NEXTDLGCTL.
LRESULT DefaultInputProcessing(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam);

// Text of a widget the way its control kind holds it ("\r\n" line breaks in multi-line edits).
CString WidgetText(const QWidget* widget);
void SetWidgetText(QWidget* widget, const CString& text);
// How a date picker writes and reads its date: the user's short date with a four-digit
// year ("M/d/yyyy" where the locale has none of its own).
QString DatePickerFormat();

// A static text, button, check box or radio button whose text needs more room than its
// rectangle gives grows into the free room beside it (to the right, or to the left for
// right-aligned text), never over another control, out of its group box or out of its
// window: the room a text had in the font the layout was made for.
void GrowToFitText(QWidget* control);

constexpr const char* kCtrlIdProperty = "veltraneCtrlId";

// The virtual-key code of a Qt key (0 for keys the programs never ask about); `keypad`:
// the key is on the numeric keypad, whose plus and minus have codes of their own.
UINT VirtualKey(int qtKey, bool keypad = false);
constexpr const char* kWndProperty = "veltraneWnd";
constexpr const char* kRadioGroupProperty = "veltraneRadioGroup";

}  // namespace platform::ui::detail
