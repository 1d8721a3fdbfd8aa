#include "platform/ui/detail/XlibConnectionLoss.h"

#include <X11/Xlib.h>

#include <atomic>

namespace platform::ui::detail {

namespace {

std::atomic<void (*)()> connectionLost{nullptr};

int OnConnectionLost(Display*) {
  if (void (*ended)() = connectionLost.load()) ended();
  return 0;  // not reached: the X library would end the program
}

}  // namespace

void CatchXlibConnectionLoss(void (*ended)()) {
  connectionLost.store(ended);
  XSetIOErrorHandler(OnConnectionLost);
}

}  // namespace platform::ui::detail
