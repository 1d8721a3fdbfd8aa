#pragma once
// The oscilloscope's display: a child window in which the graticule, the two traces and
// the trigger line are drawn. The window thread changes the display model (the traces,
// the stepping of the sweep) and queues drawing commands; one render thread owns the
// OpenGL context and, at most every 40 ms, executes the commands queued by then into a
// persistent picture (a framebuffer object standing for the front buffer), whose changed
// columns it copies to the window; with nothing queued and nothing left to show it
// sleeps until a command is queued. Nothing is redrawn on paint: the picture is what the
// commands have drawn so far, and each step repaints the background strip it covers.

#include "Oscilloscope/engine/ScopeDisplayModel.h"
#include "Single/display/COscToolTip.h"
#include "platform/ui/Controls.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QEvent;
class QWidget;

namespace platform::gl {
class RenderContext;
class RenderThreadWindow;
}  // namespace platform::gl

namespace scope {

// Where the control's tool tip gets the texts for the mouse position: the time and the
// two traces' values (the view).
class IScopeCursorTexts {
 public:
  virtual ~IScopeCursorTexts() = default;
  virtual void GetCursorTexts(CPoint point, CString& text1, CString& text2, CString& text3) = 0;
};

class COscilloscopeDisp : public CStatic, public ScopeDisplayModel {
 public:
  COscilloscopeDisp();
  ~COscilloscopeDisp() override;

  // Before creation: the display colour table (Background 48, Unit 1 58, Unit 2 59).
  // Without one the default table is used.
  void SetColorTable(const COLORREF* colors) { colors_ = colors; }
  void SetCursorTexts(IScopeCursorTexts* source) { cursorTexts_ = source; }
  int m_bToolTips = 1;
  void ToggleToolTips();

  // Tests and screenshots: the render window, whether the context exists, commands the
  // render thread has executed, its turns, and a request to copy the picture to the window again.
  platform::gl::RenderThreadWindow* RenderWindow() const;
  bool HasContext() const { return contextValid_.load(); }
  long CommandsExecuted() const { return executed_.load(); }
  // How often the render thread has woken to take a command or copy the picture.
  long RenderThreadTurns() const { return turns_.load(); }
  // Whether the render thread is between commands with nothing drawn that the window does
  // not show yet (live drawing copies only the changed columns to the window) and no
  // whole copy asked for (an expose asks for one).
  bool PictureShown() const { return pictureShown_.load() && !presentRequested_.load(); }
  bool RenderThreadRunning() const;
  void RequestPresent();

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;

 public:
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  struct RenderState;

  // Window thread.
  bool OnRenderWindowEvent(QEvent* event);
  void StopRenderThread();

  // Window thread: a command was queued.
  void WakeForCommand();

  // Render thread.
  void RenderThreadMain(platform::gl::RenderContext& context);
  void WaitForTurn(std::chrono::steady_clock::time_point due, bool drawing);
  bool ExecuteQueued(bool draw);
  void InitContext();
  void Execute(ScopeCommand& command);
  void ResizeArea(int width, int height);
  void DrawGraticule();
  void RepaintStrip(int x, int width);
  void MarkChanged(int left, int right);
  // The changed columns, or with `whole` (and where only whole frames can be shown) the
  // whole picture, go to the window.
  void Present(bool whole);

  QPointer<platform::gl::RenderThreadWindow> window_;  // owned by its container widget
  QWidget* container_ = nullptr;
  const COLORREF* colors_ = nullptr;
  IScopeCursorTexts* cursorTexts_ = nullptr;
  display::COscToolTip toolTip_;

  // Shared by both threads.
  std::atomic<bool> stop_{true};
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool commandQueued_ = false;  // under wakeLock_
  bool idle_ = false;           // under wakeLock_: the render thread waits for a command
  std::atomic<bool> presentRequested_{false};
  std::atomic<bool> contextValid_{false};
  std::atomic<long> executed_{0};
  std::atomic<long> turns_{0};
  std::atomic<bool> pictureShown_{false};

  // Render thread only.
  platform::gl::RenderContext* context_ = nullptr;
  std::unique_ptr<RenderState> render_;
};

}  // namespace scope
