#include "platform/ui/WindowThread.h"

#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

void RunOnWindowThread(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void RunOnWindowThread(CWnd& window, std::function<void()> work, unsigned delayMs) {
  // The widget is the context: Qt drops the call when the widget goes first.
  if (QWidget* widget = window.GetWidget()) QTimer::singleShot(int(delayMs), widget, std::move(work));
}

WindowThreadQueue::WindowThreadQueue() : context_(std::make_unique<QObject>()) {}

WindowThreadQueue::~WindowThreadQueue() = default;

void WindowThreadQueue::Post(std::function<void()> work) {
  // The context lives on the window thread and takes the calls still queued with it.
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}
