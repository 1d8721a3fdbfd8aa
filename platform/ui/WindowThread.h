#pragma once
// Work handed to the window thread: from a worker thread, or from the window thread
// itself to run once the current message has been handled (a window that closes from
// its own button, an object that deletes itself).
//
//   RunOnWindowThread([this] { delete this; });                 // after this message
//   RunOnWindowThread(*this, [this] { OfferChoices(); });        // unless the window went
//   queue_.Post([this, text] { window_.SetStatusText(text); });  // from the pump's thread

#include <functional>
#include <memory>

class CWnd;
class QObject;

// From any thread: runs `work` on the window thread after what was queued before it.
void RunOnWindowThread(std::function<void()> work);

// On the window thread: runs `work` after `delayMs` (0: once the current message is
// handled), unless the window has been destroyed by then. Dropped at once when the
// window has no widget.
void RunOnWindowThread(CWnd& window, std::function<void()> work, unsigned delayMs = 0);

// Work of an owner that is not a window: posted from any thread, run on the window
// thread in order, dropped when the queue goes first. Made on the window thread.
class WindowThreadQueue {
 public:
  WindowThreadQueue();
  ~WindowThreadQueue();
  WindowThreadQueue(const WindowThreadQueue&) = delete;
  WindowThreadQueue& operator=(const WindowThreadQueue&) = delete;

  void Post(std::function<void()> work);

 private:
  std::unique_ptr<QObject> context_;
};
