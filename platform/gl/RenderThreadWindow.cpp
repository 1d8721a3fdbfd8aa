#include "platform/gl/RenderThreadWindow.h"

#include "platform/gl/DriversKept.h"
#include "platform/gl/RegionCopy.h"
#include "platform/gl/WindowVisualContext.h"
#include "platform/gl/XlibThreads.h"
#include "platform/kernel/Log.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>

#include <GL/gl.h>

#include <algorithm>
#include <mutex>

namespace platform::gl {

namespace {

QSurfaceFormat FormatFor(const SurfaceOptions& options) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setSwapBehavior(options.doubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(options.depthBits);
  format.setStencilBufferSize(options.stencilBits);
  return format;
}

// One context is made at a time in the whole program: a window system plugin may set up
// what its contexts share (its display connection, its configurations) on the first
// one, and not for several threads at once.
std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// ---- RenderContext (render thread) ----

bool RenderContext::Create() {
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(window_.format_);
  const std::lock_guard creation(CreationLock());
  if (window_.plainSurface_) {
    nativeContext_ = detail::AdoptWindowVisualContext(*context, window_.nativeWindow_, window_.format_);
    if (!nativeContext_) {
      remakeAsked_ = true;
      QMetaObject::invokeMethod(
          &window_, [window = &window_] { window->RemakeAsOpenGLSurface(); }, Qt::QueuedConnection);
      return false;
    }
  }
  if (!context->create() || !context->makeCurrent(&window_)) {
    LogWarning("platform/gl", "no OpenGL context for the window: nothing will be drawn");
    return false;
  }
  detail::KeepDriversForLeakCheck();
  window_.stencilBits_.store(context->format().stencilBufferSize(), std::memory_order_release);
  context_ = context.release();
  FindRegionCopy();
  return true;
}

void RenderContext::FindRegionCopy() {
  if (window_.format_.swapBehavior() == QSurfaceFormat::SingleBuffer) return;
  // Elsewhere the context may draw into a stand-in surface that shows nothing.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  copyRegion_ = detail::CurrentRegionCopy(window_.nativeWindow_);
  putPixels_ = detail::CurrentPixelPut(window_.nativeWindow_);
}

void RenderContext::Destroy() {
  putPixels_ = {};
  copyRegion_ = {};
  if (context_) {
    context_->doneCurrent();
    delete context_;
    context_ = nullptr;
  }
  // The adopted context outlives the QOpenGLContext that used it.
  detail::DestroyWindowVisualContext(nativeContext_);
  nativeContext_ = nullptr;
}

void RenderContext::BeginFrame() { grabThisFrame_ = window_.grabRequested_.exchange(false, std::memory_order_acq_rel); }

void RenderContext::SwapBuffers() {
  if (!context_) return;
  if (grabThisFrame_) {
    grabThisFrame_ = false;
    const QSize size = SurfaceSize();
    QImage image(size, QImage::Format_RGBA8888);
    glFinish();
    glReadBuffer(window_.format_.swapBehavior() == QSurfaceFormat::SingleBuffer ? GL_FRONT : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // The window shows no alpha, whatever its configuration keeps there.
    for (int row = 0; row < image.height(); ++row) {
      uchar* pixel = image.scanLine(row);
      for (int column = 0; column < image.width(); ++column, pixel += 4) pixel[3] = 0xFF;
    }
    window_.DeliverFrame(image.mirrored());
  }
  // A window that is not on the screen has nothing to swap to: the frame is finished but
  // stays in the back buffer.
  if (window_.format_.swapBehavior() == QSurfaceFormat::SingleBuffer ||
      !window_.exposed_.load(std::memory_order_acquire))
    glFlush();
  else
    context_->swapBuffers(&window_);
  // Some platforms release the context on a swap; the thread keeps it.
  if (QOpenGLContext::currentContext() != context_) context_->makeCurrent(&window_);
}

void RenderContext::PresentRegion(const QRect& region) {
  if (!context_ || !copyRegion_) return;
  const QRect shown = region.intersected(QRect(QPoint(0, 0), SurfaceSize()));
  if (shown.isEmpty()) return;
  copyRegion_(shown.x(), shown.y(), shown.width(), shown.height());
}

void RenderContext::PutPixels(const QRect& region, const uint32_t* pixels) {
  const QSize surface = SurfaceSize();
  if (!context_ || !putPixels_ || region.isEmpty() || !QRect(QPoint(0, 0), surface).contains(region)) return;
  const size_t width = size_t(region.width()), height = size_t(region.height());
  rowsDown_.resize(width * height);
  for (size_t row = 0; row < height; ++row)
    std::copy_n(pixels + row * width, width, rowsDown_.data() + (height - 1 - row) * width);
  putPixels_(region.x(), surface.height() - region.y() - region.height(), region.width(), region.height(),
             rowsDown_.data());
}

QSize RenderContext::SurfaceSize() const { return window_.SurfacePixelSize(); }
int RenderContext::StencilBits() const { return window_.stencilBits_.load(std::memory_order_acquire); }
bool RenderContext::StopRequested() const { return window_.StopRequested(); }

// ---- RenderThreadWindow (GUI thread) ----

RenderThreadWindow::RenderThreadWindow(const SurfaceOptions& options, QWindow* parent)
    : QWindow(parent), format_(FormatFor(options)) {
  // Links the request for Xlib's thread safety, made as the program loads.
  [[maybe_unused]] const bool xlibThreads = detail::XlibThreadsReady();
  plainSurface_ = QGuiApplication::platformName() == QLatin1String("xcb");
  setSurfaceType(plainSurface_ ? QSurface::RasterSurface : QSurface::OpenGLSurface);
  setFormat(format_);
}

RenderThreadWindow::~RenderThreadWindow() { Stop(); }

bool RenderThreadWindow::Start(Body body, std::function<void()> wake) {
  if (thread_.joinable()) return false;
  if (!handle()) create();
  // Made (plain or not): from now on the window is an OpenGL surface, which a context may
  // be made current on.
  setSurfaceType(QSurface::OpenGLSurface);
  nativeWindow_ = winId();
  body_ = std::move(body);
  width_.store(width(), std::memory_order_release);
  height_.store(height(), std::memory_order_release);
  wake_ = std::move(wake);
  stop_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this] { RunThread(); });
  } catch (const std::system_error&) {
    stop_.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

void RenderThreadWindow::RunThread() {
  RenderContext context(*this);
  // A window whose visual takes no context is made again; the body runs in its next thread.
  if (context.Create() || !context.remakeAsked_) body_(context);
  context.Destroy();
}

void RenderThreadWindow::RemakeAsOpenGLSurface() {
  // Not when the owner stopped the thread meanwhile; the thread that asked has ended.
  if (!plainSurface_ || StopRequested()) return;
  Stop();
  plainSurface_ = false;
  const bool visible = isVisible();
  destroy();
  setSurfaceType(QSurface::OpenGLSurface);
  create();
  if (visible) setVisible(true);
  Start(std::move(body_), std::move(wake_));
}

void RenderThreadWindow::Stop() {
  stop_.store(true, std::memory_order_release);
  if (!thread_.joinable()) return;
  if (wake_) wake_();
  thread_.join();
  // A read-back still waiting gets its answer now: there will be no frame.
  DeliverFrame(QImage());
}

QSize RenderThreadWindow::SurfacePixelSize() const {
  return QSize(width_.load(std::memory_order_acquire), height_.load(std::memory_order_acquire));
}

bool RenderThreadWindow::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::PlatformSurface:
      if (static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        Stop();
      break;
    case QEvent::Expose:
      exposed_.store(isExposed(), std::memory_order_release);
      break;
    case QEvent::Hide:
      exposed_.store(false, std::memory_order_release);
      break;
    case QEvent::Resize: {
      const QSize size = static_cast<QResizeEvent*>(e)->size() * devicePixelRatio();
      width_.store(size.width(), std::memory_order_release);
      height_.store(size.height(), std::memory_order_release);
      break;
    }
    default:
      break;
  }
  if (sink_) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Expose:
      case QEvent::Resize:
      case QEvent::UpdateRequest:
        if (sink_(e)) {
          e->accept();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWindow::event(e);
}

QImage RenderThreadWindow::GrabFrame(const std::function<void()>& requestFrame, std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(grabMutex_);
    grabReady_ = false;
    grabbed_ = QImage();
  }
  grabRequested_.store(true, std::memory_order_release);
  if (requestFrame) requestFrame();
  std::unique_lock lock(grabMutex_);
  grabDone_.wait_for(lock, timeout, [this] { return grabReady_; });
  grabRequested_.store(false, std::memory_order_release);
  return grabReady_ ? grabbed_ : QImage();
}

void RenderThreadWindow::DeliverFrame(QImage image) {
  {
    std::lock_guard lock(grabMutex_);
    grabbed_ = std::move(image);
    grabReady_ = true;
  }
  grabDone_.notify_all();
}

}  // namespace platform::gl
