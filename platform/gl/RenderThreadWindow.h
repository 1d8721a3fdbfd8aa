#pragma once
// A native window whose OpenGL context belongs to a render thread of its own.
//
// The window (a QWindow, shown inside a widget through QWidget::createWindowContainer)
// lives on the GUI thread; its render thread creates the context, is the only thread
// that ever makes it current, and deletes it. The thread is started by Start and
// joined by Stop, which also runs before the native surface goes away (the window's
// destruction, a container that is deleted), so no GL call ever reaches a surface that
// no longer exists. Input and window events arrive on the GUI thread and are handed to
// the owner's event sink there. Tests read back a frame with GrabFrame.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QOpenGLContext;

namespace platform::gl {

struct SurfaceOptions {
  bool doubleBuffer = true;
  int depthBits = 24;
  int stencilBits = 8;
};

class RenderThreadWindow;

// What the render thread holds: the window's context, current on this thread only.
class RenderContext {
 public:
  // False when the context could not be made (reported once on the log); the owner
  // then calls no GL function at all.
  bool IsValid() const { return context_ != nullptr; }
  // A frame starts: a read-back asked for before this point takes this frame.
  void BeginFrame();
  // Shows the frame (swaps a double-buffered surface, flushes a single-buffered one).
  void SwapBuffers();
  // Whether PresentRegion works here: a double-buffered native window whose window
  // system copies a part of the back buffer to the window.
  bool CanPresentRegion() const { return static_cast<bool>(copyRegion_); }
  // Shows only `region` of the back buffer (pixels, origin at the bottom left, as GL has
  // it); the rest of the window keeps what it showed. Not a frame: a read-back waits for
  // the next SwapBuffers. Does nothing where CanPresentRegion is false.
  void PresentRegion(const QRect& region);
  // Whether PutPixels works here: a native window on a window system that takes the
  // pixels glReadPixels(GL_BGRA, GL_UNSIGNED_BYTE) reads as they are.
  bool CanPutPixels() const { return static_cast<bool>(putPixels_); }
  // Shows `pixels` in `region` of the window (origin at the bottom left, as GL has it;
  // rows from the bottom up, as glReadPixels(GL_BGRA, GL_UNSIGNED_BYTE) reads them),
  // without going through the back buffer; the rest of the window keeps what it showed.
  // Not a frame. Does nothing where CanPutPixels is false or the region leaves the surface.
  void PutPixels(const QRect& region, const uint32_t* pixels);
  // The surface's size in pixels, as the GUI thread last saw it.
  QSize SurfaceSize() const;
  // The stencil bits the surface really got.
  int StencilBits() const;
  bool StopRequested() const;

 private:
  friend class RenderThreadWindow;
  explicit RenderContext(RenderThreadWindow& window) : window_(window) {}
  bool Create();
  void FindRegionCopy();
  void Destroy();
  RenderThreadWindow& window_;
  QOpenGLContext* context_ = nullptr;
  void* nativeContext_ = nullptr;  // made for the window's own visual, when the window is plain
  bool remakeAsked_ = false;       // the window's visual takes no context: it is made again
  bool grabThisFrame_ = false;
  std::function<void(int x, int y, int width, int height)> copyRegion_;
  std::function<void(int x, int y, int width, int height, const uint32_t* pixels)> putPixels_;
  std::vector<uint32_t> rowsDown_;  // PutPixels' rows, turned top down
};

class RenderThreadWindow : public QWindow {
 public:
  explicit RenderThreadWindow(const SurfaceOptions& options = {}, QWindow* parent = nullptr);
  ~RenderThreadWindow() override;

  // The render thread's work: it runs once with the context current (or invalid) and
  // returns when StopRequested is true. `wake` must make the body look at the stop
  // flag promptly (it is called by Stop from the GUI thread).
  using Body = std::function<void(RenderContext&)>;
  // Creates the native surface when needed and starts the thread. False when it runs
  // already or could not start.
  bool Start(Body body, std::function<void()> wake);
  // Sets the stop flag, wakes the body and joins the thread. Safe to call again.
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }

  // Input, focus, expose and resize events go to the sink first (GUI thread); true
  // from it consumes the event.
  void SetEventSink(std::function<bool(QEvent*)> sink) { sink_ = std::move(sink); }

  // The next frame that begins after this call, read back as it is shown. `requestFrame`
  // asks the owner for a frame. A null image when no frame came within the time-out.
  QImage GrabFrame(const std::function<void()>& requestFrame,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

  QSize SurfacePixelSize() const;

 protected:
  bool event(QEvent* event) override;

 private:
  friend class RenderContext;
  void RunThread();
  void DeliverFrame(QImage image);
  void RemakeAsOpenGLSurface();

  // On X the native window is made plain, of the screen's default visual: making it needs
  // no OpenGL driver, which the render thread then loads for a context of that visual.
  // Where the visual has no configuration the window is made again as an OpenGL surface.
  bool plainSurface_ = false;
  Body body_;  // set by Start before the thread begins; read by the thread alone until it ends

  QSurfaceFormat format_;
  std::thread thread_;
  std::atomic<bool> stop_{true};
  std::function<void()> wake_;
  std::function<bool(QEvent*)> sink_;
  WId nativeWindow_ = 0;  // the window system's window, taken when the thread starts
  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
  std::atomic<int> stencilBits_{0};
  std::atomic<bool> exposed_{false};  // on the screen: set by the GUI thread, read by the render thread

  std::mutex grabMutex_;
  std::condition_variable grabDone_;
  std::atomic<bool> grabRequested_{false};
  bool grabReady_ = false;
  QImage grabbed_;
};

}  // namespace platform::gl
