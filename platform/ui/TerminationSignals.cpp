#include "platform/ui/TerminationSignals.h"

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakePipe[2] = {-1, -1};
std::function<void()> closeHandler;

// A box that will not go (its cancel refused) is asked again this often, this many times.
constexpr int kRetryMs = 50;
constexpr int kMaxTries = 200;

// The window the program's close box belongs to.
QWidget* MainWidget() {
  CWnd* main = AfxGetMainWnd();
  return main && main->IsWindow() ? main->GetWidget() : nullptr;
}

// Ends the topmost modal box other than the main window; false when there is none and
// no nested loop is still returning.
bool EndOneModalBox() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != MainWidget()) {
    if (CWnd* box = CWnd::FromWidget(modal))
      box->SendMessage(WM_CLOSE);
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return true;
  }
  // The main window's loop (the application's, or the main window's own when it runs
  // modally) is the first; a deeper one is a box's that has not returned yet.
  return QThread::currentThread()->loopLevel() > 1;
}

// The dialogs open beside the main window (a wizard page, say) end as their close box
// ends them, as the user would close them before the program.
void EndModelessBoxes() {
  QWidget* main = MainWidget();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == main || !window->isVisible()) continue;
    if (auto* box = dynamic_cast<CDialog*>(CWnd::FromWidget(window))) box->SendMessage(WM_CLOSE);
  }
}

void CloseWhenBoxesHaveGone(int tries) {
  if (EndOneModalBox()) {
    if (tries < kMaxTries) QTimer::singleShot(kRetryMs, [tries] { CloseWhenBoxesHaveGone(tries + 1); });
    return;
  }
  EndModelessBoxes();
  if (CWnd* main = AfxGetMainWnd(); main && main->IsWindow()) main->SendMessage(WM_CLOSE);
}

// Only what is safe in a signal handler: one byte into the pipe.
extern "C" void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(std::function<void()> close) {
  closeHandler = std::move(close);
  if (wakePipe[0] >= 0) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    // What the window system told before the signal (the move the user just gave the
    // window, say) is taken in first: the program closes with the place the user sees.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (closeHandler) closeHandler();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void CloseMainWindow() { CloseWhenBoxesHaveGone(0); }
