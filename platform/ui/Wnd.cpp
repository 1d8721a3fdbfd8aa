/*
 * Implements CWnd on top of Qt widgets. Attach ties a window to a widget, gives it a numbered
 * handle in a table and sets a WindowBridge between the two. Widget events, timers and posted
 * messages reach the bridge, which turns them into messages for WindowProc; that tries the message
 * maps first and the On... methods after. Windows made by CreateEx draw into the image of a
 * PaintSurface, which paintEvent copies to the screen. ReleaseWidget undoes an Attach. Handles
 * carry the process id, so the free functions at the end can tell local windows from those of
 * other processes.
 */
#include "platform/ui/Wnd.h"

#include "platform/kernel/WindowMessages.h"
#include "platform/ui/App.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowThread.h"
#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/ChildrenPicture.h"
#include "platform/ui/detail/DlgItemIndex.h"
#include "platform/ui/detail/FramePlacement.h"
#include "platform/ui/detail/OverOwner.h"
#include "platform/ui/detail/TitleButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using platform::ui::detail::MessageEvent;
using platform::ui::detail::PaintSurface;
using platform::ui::detail::WindowBridge;

namespace platform::ui::detail {
namespace {

// The windows of this process by number; posting threads look them up under the lock.
struct WindowTable {
  std::mutex mutex;
  std::unordered_map<std::uint32_t, WindowBridge*> byNumber;
  // Counts up from 1, so a new window does not take over the number of one that has just gone.
  std::uint32_t next = 1;
};

WindowTable& Windows() {
  static WindowTable table;
  return table;
}

// The system menus of windows that have gone. A window's own item may be closing it, so its
// menu goes once that item's handling has returned: at the window thread's next turn, or, when
// the window went as the loop ended (no turn comes after), as the application object goes.
std::vector<std::unique_ptr<CMenu>>& RetiredMenus() {
  // Never taken down with the process's statics, after the application: a menu goes only
  // while the application lives.
  static auto* menus = new std::vector<std::unique_ptr<CMenu>>;
  return *menus;
}

// The list is swapped out first, so a menu retired while these are being destroyed lands in a
// fresh list and not in the one being emptied.
void DeleteRetiredMenus() {
  std::vector<std::unique_ptr<CMenu>> menus;
  menus.swap(RetiredMenus());
}

void RetireMenu(std::unique_ptr<CMenu> menu) {
  static const QCoreApplication* endingHeard = nullptr;
  // Post routines are used up when an application object goes, so the routine is registered again
  // once the application is a different one.
  if (endingHeard != QCoreApplication::instance()) {
    endingHeard = QCoreApplication::instance();
    qAddPostRoutine(DeleteRetiredMenus);
  }
  // One queued call empties the whole list, so it is posted only when the first menu goes in.
  if (RetiredMenus().empty()) RunOnWindowThread(DeleteRetiredMenus);
  RetiredMenus().push_back(std::move(menu));
}

std::uint32_t OwnPid() { return static_cast<std::uint32_t>(getpid()); }
// A handle has the process id in its upper 32 bits and the window's number in the lower 32:
// process 5, window 3 is 0x0000000500000003.
std::uint32_t PidOf(HWND h) { return static_cast<std::uint32_t>(h >> 32); }
std::uint32_t NumberOf(HWND h) { return static_cast<std::uint32_t>(h & 0xFFFFFFFFu); }

}  // namespace

QEvent::Type MessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Messages queued by PostLocal arrive here, on the thread the bridge lives in. WindowProc's result
// is dropped, as the poster did not wait for it.
bool WindowBridge::event(QEvent* event) {
  if (event->type() == MessageEvent::EventType()) {
    const auto* message = static_cast<MessageEvent*>(event);
    owner_->WindowProc(message->message, message->wParam, message->lParam);
    return true;
  }
  return QObject::event(event);
}

// timers_ maps the program's ids to Qt's, so the Qt id is searched for among the values. An event
// without an entry is dropped.
void WindowBridge::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qtId] : owner_->timers_) {
    if (qtId == event->timerId()) {
      owner_->WindowProc(WM_TIMER, id, 0);
      // Leaves at once: the handler may have killed the timer or destroyed the window, and either
      // changes the map this loop walks.
      return;
    }
  }
}

// Offers an event to the window's own OnWidgetEvent, then to the input translation, and handles
// close, size and move last. Returning true keeps the event from the widget.
bool WindowBridge::eventFilter(QObject* watched, QEvent* event) {
  if (watched != owner_->widget_) return false;
  if (owner_->OnWidgetEvent(event)) return true;
  if (TranslateInputEvent(owner_, event)) return true;
  switch (event->type()) {
    case QEvent::Close:
      // The window decides in OnClose whether it goes (the default destroys it).
      event->ignore();
      // OnClose may have destroyed the widget and this bridge when this returns, so neither is
      // used afterwards.
      owner_->SendMessage(WM_CLOSE);
      return true;
    case QEvent::Resize: {
      const QSize size = owner_->widget_->size();
      // Width is in the low word, height in the high one: 640 by 480 gives 0x01E00280. The window
      // hears of its size before the surface's own resizeEvent runs.
      owner_->SendMessage(WM_SIZE, 0, MAKELONG(WORD(size.width()), WORD(size.height())));
      return false;
    }
    case QEvent::Move: {
      if (!owner_->widget_->isWindow()) return false;
      // The corner reported is that of the client area on the screen, not the frame's.
      const QPoint corner = owner_->widget_->mapToGlobal(QPoint(0, 0));
      owner_->SendMessage(WM_MOVE, 0, MAKELONG(WORD(corner.x()), WORD(corner.y())));
      return false;
    }
    default:
      return false;
  }
}

PaintSurface::~PaintSurface() {
  if (notedIn) notedIn->Forget(this);
}

// Makes the image match the widget, but at least 1 by 1 pixel, as an empty QImage cannot be
// painted on. Returns true when the image was replaced: the old drawing is gone then, the new
// image has the window colour, and all of it counts as changed.
bool PaintSurface::FitImage() {
  if (image_.size() == size().expandedTo(QSize(1, 1))) return false;
  image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.fill(palette().color(QPalette::Window));
  changed_ = image_.rect();
  return true;
}

// Has the window paint into image_: WM_ERASEBKGND first when a surface that keeps its drawing was
// asked to erase, then WM_PAINT. While rendering_ is set a further call returns at once, so a
// handler that asks for an update does not start a second run inside the first.
void PaintSurface::Render() {
  CWnd* owner = CWnd::FromWidget(this);
  if (!owner || rendering_) return;
  if (FitImage()) invalid_ = erase_ = true;
  changed_ = image_.rect();
  rendering_ = true;
  const bool erase = own_ && erase_;
  // Cleared before the handlers run, so an invalidation made by one of them survives and leads to
  // another paint.
  invalid_ = erase_ = false;
  if (erase) {
    // The braces end this CDC before WM_PAINT goes out, when the handler may open its own on the
    // same image.
    CDC dc(&image_, owner);
    owner->SendMessage(WM_ERASEBKGND, WPARAM(&dc));
  }
  owner->SendMessage(WM_PAINT);
  rendering_ = false;
}

void PaintSurface::SetOwnSurface(bool own) {
  own_ = own;
  // A window that keeps its drawing paints every pixel of itself.
  setAttribute(Qt::WA_OpaquePaintEvent, own);
}

// A request to erase sticks: a later call without it does not take it back. The painting waits for
// Qt's next paint event, so several calls in a row end in one Render.
void PaintSurface::Invalidate(bool erase) {
  invalid_ = true;
  erase_ = erase_ || erase;
  update();
}

// Clips the area to the image and joins it to what was noted before. The result is one bounding
// rectangle: strips at x 0 to 10 and 90 to 100 are noted as 0 to 100.
void PaintSurface::NoteChanged(const CRect& area) {
  changed_ |= QRect(area.left, area.top, area.Width(), area.Height()) & image_.rect();
}

// Brings what is already in the image to the screen, without running OnPaint for a valid surface
// that keeps its drawing. When the parent shows its children as one picture, such a surface is
// handed to that picture; otherwise Qt repaints the area, and a null area means the whole surface.
void PaintSurface::ShowChanges(const QRect& area) {
  auto* parent = dynamic_cast<PaintSurface*>(parentWidget());
  if (parent && parent->childrenPicture_ && own_)
    parent->childrenPicture_->Show(this);
  else if (area.isNull())
    update();
  else
    update(area);
}

// Shifts pixels already on the screen and leaves image_ as it is. False means nothing was moved,
// because the parent shows its children as one picture; the caller then has to show the area
// another way.
bool PaintSurface::MoveShown(const QRect& area, int dx, int dy) {
  auto* parent = dynamic_cast<PaintSurface*>(parentWidget());
  if (parent && parent->childrenPicture_) return false;
  scroll(dx, dy, area);
  return true;
}

void PaintSurface::ShowChildrenAsOnePicture() {
  if (!childrenPicture_) childrenPicture_ = new ChildrenPicture(this);
}

void PaintSurface::paintEvent(QPaintEvent* event) {
  // A surface that keeps its drawing renders when it is invalid or its size no longer fits, and
  // otherwise just copies its image. One that does not keep it renders at every paint event.
  if (!own_ || invalid_ || image_.size() != size().expandedTo(QSize(1, 1))) Render();
  // Only the part asked for: a column added to a wide chart copies the column.
  const QRect area = event->rect();
  QPainter painter(this);
  painter.drawImage(area.topLeft(), image_, area);
}

void PaintSurface::resizeEvent(QResizeEvent* event) {
  if (own_) Invalidate(true);
  QWidget::resizeEvent(event);
}

QImage* PaintImageOf(CWnd* window) {
  auto* surface = window ? dynamic_cast<PaintSurface*>(window->GetWidget()) : nullptr;
  return surface ? &surface->Image() : nullptr;
}

// Puts a top-level window on the list that other processes search, or takes it off. DefWindowProc
// calls it again after a change of title, so that the list has the new text. Child windows and
// windows without a handle are passed over.
void NotifyTopLevel(CWnd* window, bool alive) {
  if (!window->GetWidget() || !window->GetWidget()->isWindow() || !window->m_hWnd) return;
  // Floating labels are no windows another program looks for.
  if (window->GetWidget()->windowType() == Qt::ToolTip) return;
  if (alive) {
    // Listening starts before the window is listed, so a process that finds the handle has
    // somewhere to send to.
    StartWindowService();
    platform::RegisterTopLevelWindow(window->m_hWnd, window->GetWindowText().c_str());
  } else {
    platform::UnregisterTopLevelWindow(window->m_hWnd);
  }
}

bool Headless() { return QGuiApplication::platformName() == QLatin1String("offscreen") || !qApp; }

// Queues a message for a window of this process and returns without waiting; false for a foreign
// or unknown handle. The lock is held through postEvent: ReleaseWidget takes the number out under
// the same lock before it deletes the bridge, so the bridge cannot go between lookup and post.
bool PostLocal(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PidOf(hWnd) != OwnPid()) return false;
  WindowTable& table = Windows();
  std::lock_guard lock(table.mutex);
  const auto found = table.byNumber.find(NumberOf(hWnd));
  if (found == table.byNumber.end()) return false;
  // Qt owns the event from here and discards it if the bridge is deleted before delivery.
  QCoreApplication::postEvent(found->second, new MessageEvent(message, wParam, lParam));
  return true;
}

QString DatePickerFormat() {
  const QLocale locale;
  if (locale.language() == QLocale::C) return "M/d/yyyy";
  QString format = locale.dateFormat(QLocale::ShortFormat);
  // Widens a two-digit year: dd.MM.yy becomes dd.MM.yyyy. Without the check, a format that has
  // yyyy already would end up with eight letters.
  if (!format.contains("yyyy")) format.replace("yy", "yyyy");
  return format;
}

// Gives what counts as the window's text for each kind of widget, in UTF-8; kinds not named here
// give their window title, and null gives an empty text. Dates use DatePickerFormat and multi-line
// edits CR LF line ends, which SetWidgetText reads back the same way.
CString WidgetText(const QWidget* widget) {
  QString text;
  if (auto* date = dynamic_cast<const QDateEdit*>(widget))
    text = date->date().toString(DatePickerFormat());
  else if (auto* edit = dynamic_cast<const QLineEdit*>(widget))
    text = edit->text();
  else if (auto* multi = dynamic_cast<const QPlainTextEdit*>(widget)) text = multi->toPlainText().replace("\n", "\r\n");
  else if (auto* button = dynamic_cast<const QAbstractButton*>(widget)) text = button->text();
  else if (auto* label = dynamic_cast<const QLabel*>(widget)) text = label->text();
  else if (auto* group = dynamic_cast<const QGroupBox*>(widget)) text = group->title();
  else if (auto* combo = dynamic_cast<const QComboBox*>(widget)) text = combo->currentText();
  else if (widget) text = widget->windowTitle();
  return CString(text.toUtf8().toStdString());
}

void SetWidgetText(QWidget* widget, const CString& value) {
  const QString text = QString::fromUtf8(value.c_str());
  if (auto* date = dynamic_cast<QDateEdit*>(widget)) {
    // A text that is no date leaves the date shown as it was.
    const QDate parsed = QDate::fromString(text.trimmed(), DatePickerFormat());
    if (parsed.isValid()) date->setDate(parsed);
  } else if (auto* edit = dynamic_cast<QLineEdit*>(widget))
    edit->setText(text);
  else if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) multi->setPlainText(QString(text).replace("\r\n", "\n"));
  else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    button->setText(text);
    GrowToFitText(button);
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    label->setText(text);
    GrowToFitText(label);
  } else if (auto* group = dynamic_cast<QGroupBox*>(widget))
    group->setTitle(text);
  else if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
    // A combo box without an edit field ignores the text and keeps its selection.
    if (combo->isEditable()) combo->setEditText(text);
  } else if (widget) {
    widget->setWindowTitle(text);
  }
}

}  // namespace platform::ui::detail

namespace ui = platform::ui::detail;

// These two serve by address alone: SetWindowPos compares insertAfter with them, and they have no
// widget.
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() = default;

// Takes an owned widget along. WM_DESTROY is not sent from here, since the derived part of the
// object has already gone and its OnDestroy could not be reached; DestroyWindow sends it.
CWnd::~CWnd() {
  if (widget_) ReleaseWidget(true);
}

// The root of the map chain: it has no base, and its one entry has a null call, which ends the
// search in DispatchFromMap.
const MessageMap* CWnd::GetThisMessageMap() {
  static const MessageEntry entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const MessageMap map{nullptr, entries};
  return &map;
}

const MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Null for a handle of another process or of a window that has gone. The lock covers the lookup
// and does not keep the window alive after it.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (ui::PidOf(hWnd) != ui::OwnPid()) return nullptr;
  ui::WindowTable& table = ui::Windows();
  std::lock_guard lock(table.mutex);
  const auto found = table.byNumber.find(ui::NumberOf(hWnd));
  return found == table.byNumber.end() ? nullptr : found->second->Owner();
}

// Reads the CWnd pointer that Attach stored as a property of the widget. With searchAncestors it
// climbs to the nearest parent that has one, which finds the window around an inner widget, such
// as the edit field inside a combo box.
CWnd* CWnd::FromWidget(const QWidget* widget, bool searchAncestors) {
  for (; widget; widget = searchAncestors ? widget->parentWidget() : nullptr) {
    const QVariant stored = widget->property(ui::kWndProperty);
    if (stored.isValid()) return reinterpret_cast<CWnd*>(stored.value<qulonglong>());
  }
  return nullptr;
}

CWnd* CWnd::GetFocus() { return FromWidget(QApplication::focusWidget(), true); }

// Ties this window to a widget, releasing an earlier one first; `owned` decides whether
// ReleaseWidget may delete it. The order counts: bridge, event filter and handle are in place
// before OnAttached runs, and other processes learn of the window last.
void CWnd::Attach(QWidget* widget, bool owned) {
  // Every window of the suite, dialog or not, draws with the dialog font.
  static const bool fontSet = [] {
    QApplication::setFont(DialogFont());
    return true;
  }();
  (void)fontSet;
  if (widget_) ReleaseWidget(true);
  widget_ = widget;
  ownsWidget_ = owned;
  bridge_ = new WindowBridge(this);
  // Messages run on the thread the bridge lives in, so it has to be the widget's, whichever thread
  // made it.
  bridge_->moveToThread(widget->thread());
  widget->setProperty(ui::kWndProperty, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(this))));
  widget->installEventFilter(bridge_);
  // The bridge is the context of this connection. ReleaseWidget deletes it before the widget, so a
  // deletion started there does not come back through this call.
  QObject::connect(widget, &QObject::destroyed, bridge_, [this] {
    // The widget went with its parent: the window no longer exists.
    widget_ = nullptr;
    ReleaseWidget(false);
  });
  {
    // The block gives the lock back before OnAttached and NotifyTopLevel, which may look up
    // windows themselves; the mutex cannot be taken twice by one thread.
    ui::WindowTable& table = ui::Windows();
    std::lock_guard lock(table.mutex);
    const std::uint32_t number = table.next++;
    table.byNumber[number] = bridge_;
    m_hWnd = (HWND(ui::OwnPid()) << 32) | number;
  }
  if (widget->isWindow()) {
    ui::KeepFrameOnWorkArea(*widget);
    ui::OfferOnlyUsableTitleButtons(*widget);
  }
  OnAttached();
  ui::NotifyTopLevel(this, true);
}

// Parts the window from its widget and returns the widget undeleted, or null when there was none.
// From then on its Qt parent or the caller answers for it; SubclassDlgItem gives it to another
// CWnd.
QWidget* CWnd::Detach() {
  QWidget* widget = widget_;
  if (widget) {
    widget->setProperty(ui::kWndProperty, QVariant());
    widget->removeEventFilter(bridge_);
    ownsWidget_ = false;
    ReleaseWidget(false);
  }
  return widget;
}

// The one way out of an attachment, whether it starts in Attach, Detach, DestroyWindow, the
// destructor or the widget's own end. The members are cleared before bridge and widget are
// deleted, so code that those deletions run finds a window without either.
void CWnd::ReleaseWidget(bool destroyWidget) {
  if (m_hWnd) {
    if (widget_) ui::NotifyTopLevel(this, false);
    ui::WindowTable& table = ui::Windows();
    std::lock_guard lock(table.mutex);
    // From here PostLocal and FromHandle no longer find the window, so nothing more is posted to
    // the bridge that is about to go.
    table.byNumber.erase(ui::NumberOf(m_hWnd));
  }
  m_hWnd = 0;
  // Only the ids are dropped here; the Qt timers end with the bridge that started them.
  timers_.clear();
  menu_ = nullptr;
  windowClass_ = nullptr;
  if (systemMenu_) {
    systemMenu_->AttachTo(nullptr, 0);
    ui::RetireMenu(std::move(systemMenu_));
  }
  WindowBridge* bridge = bridge_;
  bridge_ = nullptr;
  QWidget* widget = widget_;
  widget_ = nullptr;
  delete bridge;  // drops the messages still queued for this window
  if (widget) {
    // The widget may live on after a Detach, and FromWidget must not find this window through it.
    widget->setProperty(ui::kWndProperty, QVariant());
    if (destroyWidget && ownsWidget_) delete widget;
  }
}

// An override may change the structure, or return FALSE to stop CreateEx before a widget is made.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// Builds the widget for CreateEx from the styles, neither attached nor shown yet. Without a
// parent, or with WS_POPUP, it is a top-level window; otherwise it is a child placed in its
// parent's client area.
QWidget* CWnd::MakeSurface(const CREATESTRUCT& cs, CWnd* parent, const ui::WindowClassRecord* windowClass) {
  const bool popup = !parent || (cs.style & WS_POPUP);
  auto* surface = new PaintSurface(popup ? nullptr : parent->GetWidget());
  if (popup) {
    // A frameless tool window is the starting point. WS_THICKFRAME goes before a caption, and a
    // caption before WS_EX_TOOLWINDOW.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (cs.style & WS_THICKFRAME) flags = Qt::Window;  // a program's main frame
    // A caption is a border and a dialog frame together: a border alone (a magnifier, a
    // pop-up text) gives no title bar, and the window manager never takes the window in.
    else if ((cs.style & WS_CAPTION) == WS_CAPTION) flags = Qt::Dialog;
    else if (cs.dwExStyle & WS_EX_TOOLWINDOW) flags = Qt::ToolTip | Qt::FramelessWindowHint;
    if (cs.dwExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    surface->setWindowFlags(flags);
    if (flags & Qt::ToolTip) surface->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  if (cs.dwExStyle & WS_EX_TRANSPARENT) surface->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Moves arrive without a button held, as hover read-outs and cursors need.
  surface->setMouseTracking(true);
  // A window without a class, or of a class without CS_OWNDC, does not keep its drawing and paints
  // afresh at each paint event.
  surface->SetOwnSurface(windowClass && (windowClass->style & CS_OWNDC));
  if (windowClass && windowClass->cursor) surface->setCursor(ui::CursorShapeOf(windowClass->cursor));
  // GetDlgCtrlID reads the id back from this property.
  surface->setProperty(ui::kCtrlIdProperty, int(cs.id));
  if (popup) {
    // The frame's outer corner, as for every top-level window.
    surface->resize(std::max(1, cs.cx), std::max(1, cs.cy));
    ui::PlaceFrame(*surface, QPoint(cs.x, cs.y), std::nullopt);
  } else {
    surface->setGeometry(cs.x, cs.y, std::max(1, cs.cx), std::max(1, cs.cy));
  }
  surface->setWindowTitle(QString::fromUtf8(cs.lpszName ? cs.lpszName : ""));
  surface->setEnabled(!(cs.style & WS_DISABLED));
  return surface;
}

// Creates the window in a fixed order: PreCreateWindow may change the structure, a class it names
// must be registered, the surface is made and attached, and WM_CREATE follows with the handle
// already valid. With WS_VISIBLE the window is shown after WM_CREATE has succeeded, so OnCreate
// can still arrange it unseen.
BOOL CWnd::CreateEx(DWORD exStyle, const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  CREATESTRUCT cs{exStyle, nullptr, title, style, rect.left, rect.top, int(rect.Width()), int(rect.Height()),
                  parent ? parent->m_hWnd : 0, id};
  if (!PreCreateWindow(cs)) return FALSE;
  const ui::WindowClassRecord* windowClass = cs.lpszClass ? ui::FindWindowClass(cs.lpszClass) : nullptr;
  if (cs.lpszClass && !windowClass) return FALSE;
  QWidget* surface = MakeSurface(cs, parent, windowClass);
  Attach(surface, true);
  windowClass_ = windowClass;
  // An OnCreate that returns -1 refuses the window. It still gets WM_DESTROY, through
  // DestroyWindow, and the surface is deleted.
  if (SendMessage(WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (cs.style & WS_VISIBLE) surface->show();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!widget_) return FALSE;
  // Sent while widget and handle are still there, so OnDestroy can use both.
  SendMessage(WM_DESTROY);
  ReleaseWidget(true);
  return TRUE;
}

// Runs WindowProc and returns its result, or 0 when the window has no widget. On another thread
// the caller waits until the window's thread has run it, so it must not hold a lock that a handler
// needs, or both stand still.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!bridge_) return 0;
  if (QThread::currentThread() == bridge_->thread()) return WindowProc(message, wParam, lParam);
  LRESULT result = 0;
  QMetaObject::invokeMethod(
      bridge_, [&] { result = WindowProc(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
  return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Searches the maps from the window's own class towards the base and runs the first entry that
// fits, so a derived class's entry hides one of its base. False leaves the message to WindowProc.
bool CWnd::DispatchFromMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageEntry* entry = map->entries; entry->call; ++entry) {
      // An entry may point to a message number settled at run time; while that number is 0 the
      // entry matches nothing.
      const UINT wanted = entry->registered ? *entry->registered : entry->message;
      if (wanted != message || wanted == 0) continue;
      if (message == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        // The low word is the id, the high word the code: wParam 0x000003E9 is id 1001 with code
        // 0, which fits an entry of code 0 for ids 1000 to 1010.
        if (HIWORD(wParam) != entry->code || id < entry->idFirst || id > entry->idLast) continue;
      }
      if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // For WM_NOTIFY code and id come from the header that lParam points to; without a header
        // no entry fits.
        if (!header || header->code != entry->code || header->idFrom < entry->idFirst || header->idFrom > entry->idLast)
          continue;
      }
      result = entry->call(this, *entry, wParam, lParam);
      return true;
    }
  }
  return false;
}

// A map entry goes first and its result is final, so the On... method for the same message then
// runs only if the entry calls it. Otherwise the parameters are unpacked for that method, and
// messages without a case go to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchFromMap(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return TRUE;
      // Reached when neither a map entry nor OnCommand took the command. Asking for code 0 keeps
      // out control notifications that carry the same id.
      if (LOWORD(wParam) == kAppExitCommand && HIWORD(wParam) == 0) {
        CloseForExit();
        return TRUE;
      }
      return FALSE;
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_SETCURSOR:
      return OnSetCursor(FromHandle(HWND(wParam)), LOWORD(UINT_PTR(lParam)), HIWORD(UINT_PTR(lParam)));
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      OnSize(UINT(wParam), LOWORD(UINT_PTR(lParam)), HIWORD(UINT_PTR(lParam)));
      return 0;
    case WM_MOVE:
      // Places are read as signed words, since a window can lie left of or above the main screen:
      // 0xFFF6 is -10 here. Sizes in WM_SIZE are read unsigned.
      OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_HSCROLL:
      OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam)));
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(HWND(lParam)));
      return 0;
    case WM_SYSCOMMAND:
      OnSysCommand(UINT(wParam), lParam);
      return 0;
    case kBringToFrontMessage:
      // The free SetForegroundWindow posts this message when the window belongs to another
      // process.
      SetForegroundWindow();
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_KEYDOWN:
      // The low word of lParam is the repeat count, the high word the key flags; WM_CHAR is split
      // the same way.
      OnKeyDown(UINT(wParam), UINT(lParam & 0xFFFF), UINT(HIWORD(UINT_PTR(lParam))));
      return 0;
    case WM_CHAR:
      OnChar(UINT(wParam), UINT(lParam & 0xFFFF), UINT(HIWORD(UINT_PTR(lParam))));
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(FromHandle(HWND(wParam)));
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(FromHandle(HWND(wParam)));
      return 0;
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}

// Stores the text of a WM_SETTEXT in the widget and lists a top-level window under its new title;
// other messages go to the default input handling. A handler that takes WM_SETTEXT has to pass it
// on to here, or the text does not change.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    if (!widget_) return FALSE;
    ui::SetWidgetText(widget_, reinterpret_cast<const char*>(lParam));
    ui::NotifyTopLevel(this, true);
    return TRUE;
  }
  return ui::DefaultInputProcessing(this, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

// Exit closes the program's main window, or this window's own when the program has none;
// posted, so the menu that sent it has finished with its item first.
void CWnd::CloseForExit() {
  CWnd* main = AfxGetMainWnd();
  CWnd* target = main && main->IsWindow() ? main : FromWidget(widget_ ? widget_->window() : nullptr);
  if (target) target->PostMessage(WM_CLOSE);
}
int CWnd::OnCreate(CREATESTRUCT*) { return 0; }
BOOL CWnd::OnEraseBkgnd(CDC*) { return FALSE; }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return FALSE; }
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnPaint() {}
// An override that does not call this, or DestroyWindow, keeps the window open.
void CWnd::OnClose() { DestroyWindow(); }
void CWnd::OnDestroy() {}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnMove(int, int) {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
bool CWnd::OnWidgetEvent(QEvent*) { return false; }

void CWnd::OnSysCommand(UINT id, LPARAM) {
  // The low four bits are not part of the command, so 0xF063 still counts as SC_CLOSE, 0xF060.
  if ((id & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
}

BOOL CWnd::FlashWindow(BOOL) {
  if (!widget_) return FALSE;
  QApplication::alert(widget_->window());
  return TRUE;
}

// Keeps a plain pointer: the menu stays the caller's and is not deleted with the window. Its items
// arrive as WM_COMMAND.
BOOL CWnd::SetMenu(CMenu* menu) {
  if (!widget_) return FALSE;
  menu_ = menu;
  if (menu) menu->AttachTo(this, WM_COMMAND);
  return TRUE;
}

// The menu is made at the first request, with a Close item that the caller may add to, and opens
// where the widget is asked for a context menu. Its items arrive as WM_SYSCOMMAND, so Close
// reaches OnSysCommand unless a map entry takes it. With `revert` the menu is dropped and null
// returned.
CMenu* CWnd::GetSystemMenu(BOOL revert) {
  if (!widget_) return nullptr;
  if (revert) {
    systemMenu_.reset();
    return nullptr;
  }
  if (!systemMenu_) {
    systemMenu_ = std::make_unique<CMenu>();
    systemMenu_->CreatePopupMenu();
    systemMenu_->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    systemMenu_->AttachTo(this, WM_SYSCOMMAND);
    widget_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The connection ends with the bridge; the check inside covers a menu dropped while the window
    // lives on.
    QObject::connect(widget_, &QWidget::customContextMenuRequested, bridge_, [this](const QPoint& at) {
      if (systemMenu_ && widget_) systemMenu_->GetQMenu()->popup(widget_->mapToGlobal(at));
    });
  }
  return systemMenu_.get();
}

// For connections that should end when the widget is released, as the bridge is deleted then. Null
// while nothing is attached.
QObject* CWnd::SignalContext() const { return bridge_; }

// Sent rather than posted, so the parent has dealt with the notice when this returns. It gets id
// and code in wParam and this window's handle in lParam.
void CWnd::NotifyParent(WORD code) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), code), LPARAM(m_hWnd));
}

// Starts a repeating timer whose ticks come as WM_TIMER by way of the bridge. Returns 0 when there
// is no widget or Qt cannot start one; the third argument is not used.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) {
  if (!bridge_) return 0;
  // An id in use is started anew; without this the earlier Qt timer would run on with no entry to
  // stop it by.
  KillTimer(id);
  const int qtId = bridge_->startTimer(int(elapseMs));
  if (qtId == 0) return 0;
  timers_[id] = qtId;
  // Nonzero whenever the timer runs, the one numbered 0 included.
  return id != 0 ? id : 1;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  const auto found = timers_.find(id);
  if (found == timers_.end() || !bridge_) return FALSE;
  bridge_->killTimer(found->second);
  timers_.erase(found);
  return TRUE;
}

// The text goes through WM_SETTEXT, so a window may act on it before it is stored.
void CWnd::SetWindowText(const char* text) {
  // Null is sent as an empty text, so a WM_SETTEXT handler gets a string from here in either case.
  if (widget_) SendMessage(WM_SETTEXT, 0, LPARAM(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const { text = GetWindowText(); }

CString CWnd::GetWindowText() const { return widget_ ? ui::WidgetText(widget_) : CString(); }

// Returns whether the window was visible before, not whether the call worked. Minimised, maximised
// and normal are states of top-level windows; a child is simply shown for them.
BOOL CWnd::ShowWindow(int showCommand) {
  if (!widget_) return FALSE;
  const BOOL wasVisible = widget_->isVisible();
  const bool topLevel = widget_->isWindow();
  switch (showCommand) {
    case SW_HIDE:
      widget_->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      topLevel ? widget_->showMinimized() : widget_->show();
      break;
    case SW_SHOWMAXIMIZED:
      topLevel ? widget_->showMaximized() : widget_->show();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      topLevel ? widget_->showNormal() : widget_->show();
      break;
    default:
      // Set or cleared at each plain show, so an earlier SW_SHOWNA does not keep a later SW_SHOW
      // from activating the window.
      widget_->setAttribute(Qt::WA_ShowWithoutActivating,
                            showCommand == SW_SHOWNA || showCommand == SW_SHOWNOACTIVATE);
      widget_->show();
      break;
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return widget_ && widget_->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!widget_) return FALSE;
  // A widget inside a disabled parent counts as disabled too, whatever its own setting.
  const BOOL wasDisabled = !widget_->isEnabled();
  widget_->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return widget_ && widget_->isEnabled(); }

CWnd* CWnd::SetFocus() {
  CWnd* previous = GetFocus();
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
  return previous;
}

BOOL CWnd::SetForegroundWindow() {
  if (!widget_) return FALSE;
  // Works on the top-level window around this one, so calling it on a control brings its dialog
  // forward. A minimised window is restored first, as raising would leave it minimised.
  QWidget* window = widget_->window();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  return TRUE;
}

void CWnd::SetFont(const CFont* font, BOOL) {
  if (widget_ && font && font->IsCreated()) widget_->setFont(FontOf(*font, widget_->font()));
}

BOOL CWnd::IsIconic() const { return widget_ && widget_->isMinimized(); }
BOOL CWnd::IsZoomed() const { return widget_ && widget_->isMaximized(); }

// Screen coordinates: the frame's outer edge for a top-level window, the widget's own edge for a
// child. Right and bottom lie one past the last pixel, so they are left plus width and top plus
// height: left 100 and width 50 give 150, where QRect::right() would say 149.
void CWnd::GetWindowRect(CRect* rect) const {
  if (!widget_ || !rect) return;
  if (widget_->isWindow()) {
    const QRect frame = ui::OuterRect(*widget_);
    *rect = CRect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
  } else {
    const QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    *rect = CRect(origin.x(), origin.y(), origin.x() + widget_->width(), origin.y() + widget_->height());
  }
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
  if (!widget_ || !placement) return FALSE;
  placement->showCmd = IsIconic() ? SW_SHOWMINIMIZED : IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  if (widget_->isWindow()) {
    // The frame the window has when neither minimised nor maximised, so a saved placement brings
    // back the right size even when taken from a maximised window.
    const QRect normal = ui::NormalOuterRect(*widget_);
    placement->rcNormalPosition = CRect(normal.left(), normal.top(), normal.left() + normal.width(),
                                        normal.top() + normal.height());
  } else {
    GetWindowRect(&placement->rcNormalPosition);
  }
  return TRUE;
}

namespace {
Qt::WindowStates ShownState(UINT showCommand) {
  switch (showCommand) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      return Qt::WindowMinimized;
    case SW_SHOWMAXIMIZED:
      return Qt::WindowMaximized;
    default:
      return Qt::WindowNoState;
  }
}
}  // namespace

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
  if (!widget_ || !placement) return FALSE;
  if (!widget_->isWindow()) {
    MoveWindow(placement->rcNormalPosition);
    return TRUE;
  }
  if (widget_->isVisible()) {
    ShowWindow(int(placement->showCmd));
    // A window that was just minimised or maximised is not placed, so it keeps the normal frame it
    // had.
    if (ShownState(placement->showCmd) == Qt::WindowNoState) SetWindowRect(placement->rcNormalPosition);
    return TRUE;
  }
  // The normal frame first, so that a window shown maximised goes back to it.
  constexpr Qt::WindowStates kShown = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  // A hidden window is only prepared, not shown. State bits other than these three are carried
  // over unchanged.
  const Qt::WindowStates others = widget_->windowState() & ~kShown;
  widget_->setWindowState(others);
  SetWindowRect(placement->rcNormalPosition);
  widget_->setWindowState(others | ShownState(placement->showCmd));
  return TRUE;
}

void CWnd::GetClientRect(CRect* rect) const {
  if (widget_ && rect) *rect = CRect(0, 0, widget_->width(), widget_->height());
}

void CWnd::ClientToScreen(CPoint* point) const {
  if (!widget_ || !point) return;
  const QPoint global = widget_->mapToGlobal(QPoint(point->x, point->y));
  *point = CPoint(global.x(), global.y());
}

void CWnd::ScreenToClient(CPoint* point) const {
  if (!widget_ || !point) return;
  const QPoint local = widget_->mapFromGlobal(QPoint(point->x, point->y));
  *point = CPoint(local.x(), local.y());
}

namespace {
// A dialog keeps the size it is given: a window made at a fixed size takes the new size
// as its fixed one.
void ResizeKeepingFixed(QWidget* widget, int width, int height) {
  const QSize size(std::max(0, width), std::max(0, height));
  // resize alone would be held to the old fixed size.
  if (widget->isWindow() && widget->minimumSize() == widget->maximumSize()) widget->setFixedSize(size);
  else widget->resize(size);
}

// A top-level window's place is its frame's outer corner, exact also before the frame is known.
void MoveTo(QWidget* widget, int x, int y) {
  if (widget->isWindow())
    ui::PlaceFrame(*widget, QPoint(x, y), std::nullopt);
  else
    widget->move(x, y);
}

// A shown window sized, and placed nowhere new, past the work area it lay whole on is moved
// back onto it as it is sized; one the program places too goes where it is placed.
void ResizeClient(QWidget* widget, int width, int height, bool placedToo) {
  // SizeShownFrame is asked only when the program gives no place of its own; when it declines, the
  // plain resize does the work.
  if (!widget->isWindow() || placedToo || !ui::SizeShownFrame(*widget, QSize(width, height)))
    ResizeKeepingFixed(widget, width, height);
  if (widget->isWindow()) ui::ForgetOuterSize(*widget);
}

}  // namespace

// For a top-level window x and y place the frame's outer corner while width and height size the
// client area; SetWindowRect takes the outer size instead. The repaint argument is not used.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  if (!widget_) return;
  ResizeClient(widget_, width, height, true);
  MoveTo(widget_, x, y);
}

void CWnd::SetWindowRect(const CRect& outer) {
  if (!widget_) return;
  if (widget_->isWindow())
    ui::PlaceFrame(*widget_, QPoint(outer.left, outer.top), QSize(outer.Width(), outer.Height()));
  else
    MoveWindow(outer);
}

// Changes what the flags do not rule out. Of the values of insertAfter, wndTopMost and
// wndNoTopMost have an effect, and only on top-level windows; other orders are ignored.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!widget_) return FALSE;
  if (!(flags & SWP_NOZORDER) && widget_->isWindow() && (insertAfter == &wndTopMost || insertAfter == &wndNoTopMost)) {
    // Qt hides a widget when its window flags change, so one that was visible is shown again.
    const bool visible = widget_->isVisible();
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, insertAfter == &wndTopMost);
    if (visible) widget_->show();
  }
  if (!(flags & SWP_NOSIZE)) ResizeClient(widget_, cx, cy, !(flags & SWP_NOMOVE));
  if (!(flags & SWP_NOMOVE)) MoveTo(widget_, x, y);
  if (flags & SWP_SHOWWINDOW) widget_->show();
  if (flags & SWP_HIDEWINDOW) widget_->hide();
  return TRUE;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  if (!widget_) return;
  // A box centres over the window it belongs to, as it does when it opens.
  if (!alternateOwner && widget_->isWindow() && ui::CentreOverOwner(*widget_)) return;
  CWnd* owner = alternateOwner ? alternateOwner : GetParent();
  QRect area;
  // The owner's whole top-level frame counts, even when the owner is a control in it. Without a
  // visible owner the primary screen's free area is used.
  if (owner && owner->widget_ && owner->widget_->isVisible()) {
    area = ui::OuterRect(*owner->widget_->window());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  const QSize size = widget_->frameGeometry().size();
  // With an area 1920 wide from 0 the centre is 959, so a frame 400 wide starts at 759.
  widget_->move(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
}

CWnd* CWnd::GetDlgItem(int id) const { return widget_ ? ui::FindDlgItem(widget_, id) : nullptr; }

int CWnd::GetDlgCtrlID() const {
  return widget_ ? widget_->property(ui::kCtrlIdProperty).toInt() : 0;
}

// Null for a top-level window, even when its widget has a Qt parent. For a child it climbs past
// plain widgets to the nearest one with a CWnd.
CWnd* CWnd::GetParent() const {
  return widget_ && !widget_->isWindow() ? FromWidget(widget_->parentWidget(), true) : nullptr;
}

void CWnd::SetDlgItemText(int id, const char* text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

UINT CWnd::GetDlgItemText(int id, CString& text) const {
  CWnd* item = GetDlgItem(id);
  // A missing item gives an empty text and the length 0, the same as an item that is empty.
  text = item ? item->GetWindowText() : CString();
  return UINT(text.GetLength());
}

// The sign matters from 0x80000000 up: 0xFFFFFFFF is written as -1 when signed and as 4294967295
// when not.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  CString text;
  if (isSigned) text.Format("%d", int(value));
  else text.Format("%u", value);
  SetDlgItemText(id, text);
}

// Text that is blank, no whole number or out of range gives 0 with `translated` FALSE, so 0 by
// itself does not tell a failure from a zero. Signed "-5" comes back as 0xFFFFFFFB, to be cast to
// int; unsigned it fails.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  CString text;
  GetDlgItemText(id, text);
  text.Trim();
  bool ok = false;
  const QString q = QString::fromUtf8(text.c_str());
  const UINT value = isSigned ? UINT(q.toInt(&ok)) : q.toUInt(&ok);
  if (translated) *translated = ok;
  return ok ? value : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) {
  // An id without a control, or with one that is no button, is ignored.
  if (auto* button = GetDlgItem(id) ? dynamic_cast<QAbstractButton*>(GetDlgItem(id)->GetWidget()) : nullptr) {
    if (auto* box = dynamic_cast<QCheckBox*>(button)) {
      box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                    : check ? Qt::Checked : Qt::Unchecked);
    } else {
      // Buttons other than check boxes have no third state: any value but 0 checks them.
      button->setChecked(check != 0);
    }
  }
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  auto* button = GetDlgItem(id) ? dynamic_cast<QAbstractButton*>(GetDlgItem(id)->GetWidget()) : nullptr;
  if (!button) return BST_UNCHECKED;
  if (auto* box = dynamic_cast<QCheckBox*>(button)) {
    switch (box->checkState()) {
      case Qt::Checked: return BST_CHECKED;
      case Qt::PartiallyChecked: return BST_INDETERMINATE;
      default: return BST_UNCHECKED;
    }
  }
  return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  // Walks the whole range, both ends included; ids without a button are passed over.
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

// Gives the first checked id in the range, or 0 for none, so 0 does not serve as the id of such a
// button.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  for (int id = firstId; id <= lastId; ++id)
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  return 0;
}

void CWnd::Invalidate(BOOL erase) {
  if (auto* surface = dynamic_cast<PaintSurface*>(widget_)) surface->Invalidate(erase != FALSE);
  else if (widget_) widget_->update();
}

// The rectangle is not used: OnPaint draws the whole image, so the whole window is invalidated.
void CWnd::InvalidateRect(const CRect*, BOOL erase) { Invalidate(erase); }

void CWnd::ShowChildrenAsOnePicture() {
  if (auto* surface = dynamic_cast<PaintSurface*>(widget_)) surface->ShowChildrenAsOnePicture();
}

// Runs the painting now instead of at the next paint event: for a surface that keeps its drawing
// only when it is invalid, for others each time. The screen itself follows with Qt's next paint
// event.
void CWnd::UpdateWindow() {
  auto* surface = dynamic_cast<PaintSurface*>(widget_);
  if (surface && (!surface->OwnSurface() || surface->Invalid())) surface->Render();
  if (widget_) widget_->update();
}

// Rectangle and region are not used. Invalidating comes before updating, so both flags together
// paint at once what was just marked.
BOOL CWnd::RedrawWindow(const CRect*, const void*, UINT flags) {
  if (!widget_) return FALSE;
  if (flags & RDW_INVALIDATE) Invalidate(flags & RDW_ERASE);
  if (flags & RDW_UPDATENOW) UpdateWindow();
  return TRUE;
}

CString CWnd::GetClassName() const { return windowClass_ ? CString(windowClass_->name) : CString(); }
UINT CWnd::GetClassStyle() const { return windowClass_ ? windowClass_->style : 0; }

QImage CWnd::GetPaintedImage() const {
  auto* surface = dynamic_cast<PaintSurface*>(widget_);
  return surface ? surface->Image() : QImage();
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return ShowMessageBox(this, text, caption, type);
}

// Moves a dialog's control from the CWnd that holds it to this one; the widget stays as it is. The
// control gets a new handle, so one taken earlier no longer finds it. TRUE also when this window
// holds the control already, FALSE when there is no such control.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* current = parent ? parent->GetDlgItem(int(id)) : nullptr;
  if (!current || current == this) return current != nullptr;
  QWidget* widget = current->GetWidget();
  // Has to come before Attach: it takes away the first window's event filter, which would
  // otherwise go on handling the same events.
  current->Detach();
  // Not owned: the widget still belongs to its dialog and is not deleted with this object.
  Attach(widget, false);
  return TRUE;
}

// A local handle goes to Qt's queue, another to its process. There the parameters arrive as plain
// numbers, so a pointer in them means nothing to the receiver.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd == 0) return FALSE;
  if (ui::PidOf(hWnd) == ui::OwnPid()) return ui::PostLocal(hWnd, message, wParam, lParam);
  return platform::PostWindowMessage(hWnd, message, wParam, std::int64_t(lParam));
}

// Reaches windows of this process only. A foreign or vanished handle gives 0, which a handler may
// return as well.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* window = CWnd::FromHandle(hWnd);
  return window ? window->SendMessage(message, wParam, lParam) : 0;
}

// Of another process only the listed top-level windows count, since child windows are not put on
// the list.
BOOL IsWindow(HWND hWnd) {
  if (ui::PidOf(hWnd) == ui::OwnPid()) return CWnd::FromHandle(hWnd) != nullptr;
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (window.handle == hWnd) return TRUE;
  return FALSE;
}

// Searches by title alone: the class name is ignored, and a null title finds nothing.
HWND FindWindow(const char*, const char* title) {
  return title ? platform::FindTopLevelWindow(title).value_or(0) : 0;
}

// For a window of another process this is the title on the list; a handle found nowhere gives an
// empty text and 0.
int GetWindowText(HWND hWnd, CString& text) {
  if (CWnd* local = CWnd::FromHandle(hWnd)) {
    text = local->GetWindowText();
    return text.GetLength();
  }
  text.Empty();
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (window.handle == hWnd) text = window.title;
  return text.GetLength();
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (CWnd* local = CWnd::FromHandle(hWnd)) return local->SetForegroundWindow();
  // TRUE here means that the request was posted, not that the window has come forward.
  return PostMessage(hWnd, kBringToFrontMessage, 0, 0);
}

// The event loop ends once control is back in it, so the code after this call still runs.
void PostQuitMessage(int exitCode) { QCoreApplication::exit(exitCode); }
