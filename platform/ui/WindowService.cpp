// Messages from other processes: the process's endpoint, read on the window thread.

#include "platform/kernel/WindowMessages.h"
#include "platform/ui/detail/Bridge.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

namespace platform::ui::detail {

// Listens where senders look now: when the namespace or runtime folder changed since the
// process began listening (a test process goes through several), it listens anew there.
void StartWindowService() {
  static std::unique_ptr<platform::WindowMessageEndpoint> endpoint;
  static QSocketNotifier* notifier = nullptr;
  if (!QCoreApplication::instance()) return;
  if (endpoint && endpoint->Path() == platform::WindowEndpointPath(getpid())) return;
  delete notifier;
  notifier = nullptr;
  endpoint = std::make_unique<platform::WindowMessageEndpoint>();
  if (!endpoint->Open()) return;
  // The notifier goes with the application; the endpoint (and its socket file) at exit.
  notifier = new QSocketNotifier(endpoint->Descriptor(), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::destroyed, [] { notifier = nullptr; });
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    endpoint->Receive([](const platform::WindowMessage& message) {
      const HWND target = (HWND(getpid()) << 32) | message.windowNumber;
      PostLocal(target, message.message, WPARAM(message.wParam), LPARAM(message.lParam));
    });
  });
}

}  // namespace platform::ui::detail
