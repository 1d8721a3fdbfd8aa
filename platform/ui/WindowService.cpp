// Messages from other processes: the process's endpoint, read on the window thread.

#include "platform/kernel/WindowMessages.h"
#include "platform/ui/detail/Bridge.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

namespace platform::ui::detail {

void StartWindowService() {
  static std::unique_ptr<platform::WindowMessageEndpoint> endpoint;
  if (endpoint || !QCoreApplication::instance()) return;
  endpoint = std::make_unique<platform::WindowMessageEndpoint>();
  if (!endpoint->Open()) return;
  // The notifier goes with the application; the endpoint (and its socket file) at exit.
  auto* notifier = new QSocketNotifier(endpoint->Descriptor(), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    endpoint->Receive([](const platform::WindowMessage& message) {
      const HWND target = (HWND(getpid()) << 32) | message.windowNumber;
      PostLocal(target, message.message, WPARAM(message.wParam), LPARAM(message.lParam));
    });
  });
}

}  // namespace platform::ui::detail
