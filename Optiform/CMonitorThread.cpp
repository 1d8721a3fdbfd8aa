#include "Optiform/CMonitorThread.h"

#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

#include <chrono>

CMonitorThread::CMonitorThread() = default;

CMonitorThread::~CMonitorThread() { Stop(); }

bool CMonitorThread::Start(HWND hWnd) {
  if (hWnd == 0 || worker_.joinable()) return false;
  run_.store(true);
  pending_.store(false);
  window_.store(hWnd);
  worker_ = std::thread([this] { ThreadProc(); });
  return true;
}

void CMonitorThread::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(pauseMutex_);
    run_.store(false);
  }
  pauseWake_.notify_all();
  worker_.join();
  window_.store(0);
}

void CMonitorThread::Post(int code) {
  pending_.store(true, std::memory_order_release);
  ::PostMessage(window_.load(), WM_USER, WPARAM(code), 0);
}

void CMonitorThread::ThreadProc() {
  while (run_.load()) {
    const int code = qzWaitForData(instance_);
    if (!run_.load()) break;
    switch (code) {
      case qzRESULT_OK:
        // Data while a data message still waits: that message will read it.
        if (!pending_.load(std::memory_order_acquire)) Post(code);
        break;
      case qzRESULT_TIMEOUT:
      case qzRESULT_NO_MAIN_PROGRAM:
        Post(code);
        break;
      default: {
        // The instance is not open here: nothing to wait on, so pause instead of spinning.
        std::unique_lock lock(pauseMutex_);
        pauseWake_.wait_for(lock, std::chrono::milliseconds(qzWAIT_FOR_DATA_MS), [this] { return !run_.load(); });
        break;
      }
    }
  }
}
