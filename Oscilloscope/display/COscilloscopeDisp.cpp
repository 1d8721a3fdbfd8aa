// The oscilloscope display's window, its render thread's life and the tool tip (window
// thread).

#include "Oscilloscope/display/COscilloscopeDisp.h"

#include "instlib/qzConfigImage.h"
#include "platform/gl/RenderThreadWindow.h"
#include "platform/ui/WindowClass.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace scope {

namespace {
// Creates the display control, starts and stops its render thread, and handles sizing, mouse moves
// and the tool tip on the window thread. OnCreate sets up the model first, then the render window
// inside a container widget, then the callbacks, and only then starts the thread. From there the
// two sides meet through the command queues and through flags signalled on wake_. Stopping sets
// stop_, wakes the thread and then stops the render window.
constexpr const char* kClassName = "qzOscilloscopeDisplay";
constexpr int kBackground = 48, kUnit1 = 58, kUnit2 = 59;
}  // namespace

BOOL COscilloscopeDisp::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc{};
  // Zeroed, so the class has no background brush and Windows does not erase the control itself.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpszClassName = kClassName;
  cs.lpszClass = AfxRegisterClass(&wc) ? kClassName : "";
  return CStatic::PreCreateWindow(cs);
}

int COscilloscopeDisp::OnCreate(CREATESTRUCT* cs) {
  if (CStatic::OnCreate(cs) == -1) return -1;
  const COLORREF* colors = colors_ ? colors_ : qzDefaultColorTable.colors;
  SetBackgroundColor(colors[kBackground]);
  SetTraceColor(0, colors[kUnit1]);
  SetTraceColor(1, colors[kUnit2]);
  CRect client;
  GetClientRect(&client);
  FitToGrid(client.Width(), client.Height());
  for (int t = 0; t < 2; ++t) Trace(t).ResetPosition();
  SetStartColumn(0);

  window_ = new platform::gl::RenderThreadWindow(platform::gl::SurfaceOptions{true, 0, 0});
  container_ = QWidget::createWindowContainer(window_, GetWidget());
  container_->setGeometry(0, 0, std::max(client.Width(), 1), std::max(client.Height(), 1));
  container_->show();
  window_->SetEventSink([this](QEvent* event) { return OnRenderWindowEvent(event); });
  // Hooked up before the thread starts, so that commands queued from then on can wake it.
  Queues().SetOnQueued([this] { WakeForCommand(); });
  // Must be cleared before Start: stop_ begins as true, and RenderThreadMain would leave its loop
  // at once.
  stop_.store(false);
  if (!window_->Start([this](platform::gl::RenderContext& context) { RenderThreadMain(context); },
                      [this] {
                        stop_.store(true);
                        std::lock_guard lock(wakeLock_);
                        wake_.notify_all();
                      }))
    return -1;
  // Until a resize command is executed the render thread has no picture and skips drawing
  // commands.
  Resize(client.Width(), client.Height());

  toolTip_.CreateForOwner(this, m_bToolTips);
  toolTip_.SetBkColor(RGB(0, 0, 0));
  toolTip_.SetTextColor3(0xC8C8C8);
  return 0;
}

// Called from both OnDestroy and the destructor, so it has to cope with a second call and with a
// window that was never created or is already gone.
void COscilloscopeDisp::StopRenderThread() {
  stop_.store(true);
  {
    // WaitForTurn tests its conditions under this lock, so the wake cannot slip in between its
    // test and its sleep.
    std::lock_guard lock(wakeLock_);
    wake_.notify_all();
  }
  if (window_) window_->Stop();
}

void COscilloscopeDisp::OnDestroy() {
  CStatic::OnDestroy();
  StopRenderThread();  // before the surface goes
}

platform::gl::RenderThreadWindow* COscilloscopeDisp::RenderWindow() const { return window_.data(); }

bool COscilloscopeDisp::RenderThreadRunning() const { return window_ && window_->IsRunning(); }

void COscilloscopeDisp::WakeForCommand() {
  bool idle = false;
  {
    std::lock_guard lock(wakeLock_);
    // Set even while the thread is busy; WaitForTurn clears it under the same lock before it goes
    // idle.
    commandQueued_ = true;
    idle = idle_;
  }
  // A render thread waiting for its next turn takes the command then. Woken outside the
  // lock, it does not wake only to wait for the lock.
  if (idle) wake_.notify_all();
}

void COscilloscopeDisp::RequestPresent() {
  // Set before the wake, so the woken thread finds the request; PictureShown is false from here
  // until the thread takes it.
  presentRequested_.store(true);
  std::lock_guard lock(wakeLock_);
  wake_.notify_all();
}

void COscilloscopeDisp::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  if (container_) container_->setGeometry(0, 0, std::max(cx, 1), std::max(cy, 1));
  // An empty or minimized window keeps its last size, because a resize replaces the picture with
  // an empty one.
  if (cx < 1 || cy < 1 || type == SIZE_MINIMIZED || !window_) return;
  Resize(cx, cy);
  const CRect client(0, 0, cx, cy);
  if (toolTip_.m_hWnd) toolTip_.SetToolRect(this, UINT_PTR(GetDlgCtrlID()), &client);
}

void COscilloscopeDisp::OnPaint() {
  // The picture is the render thread's; painting only validates.
  CStatic::OnPaint();
}

bool COscilloscopeDisp::OnRenderWindowEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Expose:
      RequestPresent();
      return false;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // The render window covers the control and gets the mouse in its place; both share one
      // origin, so the position needs no conversion.
      OnMouseMove(0, CPoint(e->pos().x(), e->pos().y()));
      return true;
    }
    default:
      return false;
  }
}

void COscilloscopeDisp::OnMouseMove(UINT flags, CPoint point) {
  CStatic::OnMouseMove(flags, point);
  if (!cursorTexts_) return;
  CString text1, text2, text3;
  // Asked before the tool tip check, so the source learns the position even with tips switched
  // off.
  cursorTexts_->GetCursorTexts(point, text1, text2, text3);
  if (m_bToolTips != 1 || !toolTip_.m_hWnd) return;
  toolTip_.SetTextColor(Trace(0).m_crColor);
  toolTip_.SetTextColor2(Trace(1).m_crColor);
  toolTip_.SetText1(text1);
  toolTip_.SetText2(text2);
  toolTip_.SetText3(text3);
  toolTip_.UpdateText(this, UINT(GetDlgCtrlID()));
}

void COscilloscopeDisp::ToggleToolTips() {
  // Keeps the flag at exactly 0 or 1, as OnMouseMove compares it with 1.
  m_bToolTips = m_bToolTips ? 0 : 1;
  if (toolTip_.m_hWnd) toolTip_.Activate(m_bToolTips);
}

}  // namespace scope
