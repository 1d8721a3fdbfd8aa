#include "platform/ui/TerminationSignals.h"

#include "platform/kernel/EndRequest.h"
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowThread.h"
#include "platform/ui/detail/WindowThreadWatch.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

int wakePipe[2] = {-1, -1};
std::function<void()> closeHandler;
std::atomic<bool> ending{false};

// The rest lives on the GUI thread.
bool closeOwed = false;                         // a signal whose close has not run yet
std::vector<std::function<void()>> afterBoxes;  // EndBoxesThen's work not yet run
QPointer<QTimer> watcher;
// The box last asked to end, and when: a dialog that refuses its close is asked again
// now and then, not at every look.
QPointer<QWidget> lastAsked;
QElapsedTimer lastAskedClock;

// How often an ending program looks for boxes, and asks one that stays again.
constexpr int kWatchMs = 50;
constexpr int kAskAgainMs = 1000;

// The window the program's close box belongs to.
QWidget* MainWidget() {
  CWnd* main = AfxGetMainWnd();
  return main && main->IsWindow() ? main->GetWidget() : nullptr;
}

// The depth of the main window's loop: the program's (CWinApp::Run), or the main window's own
// when it runs modally. A program still making its window has none: a question it asks then
// runs the first loop.
bool programLoopRuns = false;
int MainLoopLevel() {
  if (programLoopRuns) return 1;
  const QWidget* main = MainWidget();
  return main && main->isVisible() && main->isModal() ? 1 : 0;
}

// Asks the topmost box (a popup menu, a modal box other than the main window) to end as
// its close box or Escape ends it. True while one is up: its loop has not returned.
bool EndTopBox() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == MainWidget()) return false;
  if (modal == lastAsked && lastAskedClock.isValid() && lastAskedClock.elapsed() < kAskAgainMs) return true;
  lastAsked = modal;
  lastAskedClock.start();
  if (auto* box = qobject_cast<QMessageBox*>(modal))
    box->close();  // its Escape button: Cancel, No, or its one button
  else if (CWnd* window = CWnd::FromWidget(modal))
    window->SendMessage(WM_CLOSE);
  else if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
  return true;
}

// One look of an ending program: boxes first; once their loops have returned, what waits
// for them, and the program's close once its main window exists.
void Settle() {
  platform::ui::detail::NoteWindowThreadTurn();
  if (EndTopBox()) return;
  // A loop deeper than the main window's is a box's that has not returned yet: the box, a
  // child of its owner, would go with the main window it lives in.
  if (QThread::currentThread()->loopLevel() > MainLoopLevel()) return;
  std::vector<std::function<void()>> work;
  work.swap(afterBoxes);
  for (const std::function<void()>& then : work) then();
  // A program still making its window is closed once the window is there.
  if (closeOwed && MainWidget()) {
    closeOwed = false;
    // What the window system told before the signal (the move the user just gave the
    // window, say) is taken in first: the program closes with the place the user sees.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (closeHandler) closeHandler();
  }
}

// From the first signal on, the program looks for boxes until it has ended.
void WatchWhileEnding() {
  ending.store(true);
  if (!watcher) {
    watcher = new QTimer(QCoreApplication::instance());
    QObject::connect(watcher, &QTimer::timeout, [] { Settle(); });
    watcher->start(kWatchMs);
  }
  Settle();
}

// Only what is safe in a signal handler: the request noted (so that a box asked before
// the event loop hears the signal answers at once, and a wait that blocks the window
// thread gives up), one byte into the pipe, and the window thread's watch told.
extern "C" void OnSignal(int) {
  platform::NoteEndRequested();
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  platform::ui::detail::WakeTheWatch();
}

// SIGHUP (the terminal or the session it was started from has ended) ends it as SIGTERM
// does, unless it was started to ignore it (nohup).
void CatchHangUp(const struct sigaction& action) {
  struct sigaction before {};
  if (sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals() {
  if (wakePipe[0] >= 0) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  CatchHangUp(action);
}

void CloseOnTerminationSignals(std::function<void()> close) {
  closeHandler = std::move(close);
  static QPointer<QSocketNotifier> notifier;
  if (notifier) return;
  CatchTerminationSignals();
  if (wakePipe[0] < 0) return;
  // A signal that came before (as the program started) has left its byte: the notifier hears it.
  notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    platform::ui::detail::NoteWindowThreadTurn();
    closeOwed = true;
    WatchWhileEnding();
  });
}

void CloseMainWindow() {
  QWidget* main = MainWidget();
  // The dialogs open beside the main window (a wizard page, say) end as their close box
  // ends them, as the user would close them before the program.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == main || !window->isVisible()) continue;
    if (auto* box = dynamic_cast<CDialog*>(CWnd::FromWidget(window))) box->SendMessage(WM_CLOSE);
  }
  if (CWnd* mainWindow = AfxGetMainWnd(); mainWindow && mainWindow->IsWindow()) mainWindow->SendMessage(WM_CLOSE);
}

bool ProgramEnding() { return ending.load() || platform::EndRequested(); }

void EndBoxesThen(std::function<void()> then) {
  ending.store(true);
  RunOnWindowThread([then = std::move(then)]() mutable {
    afterBoxes.push_back(std::move(then));
    WatchWhileEnding();
  });
}

namespace platform::ui::detail {

void ProgramLoopRuns(bool running) { programLoopRuns = running; }

bool ProgramLoopRunning() { return programLoopRuns; }

}  // namespace platform::ui::detail

namespace platform::ui::testing {

void ForgetProgramEnding() {
  ending.store(false);
  platform::testing::ForgetEndRequested();
  closeOwed = false;
  afterBoxes.clear();
  lastAsked = nullptr;
  delete watcher.data();
}

}  // namespace platform::ui::testing
