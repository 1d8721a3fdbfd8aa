#pragma once
// Helpers for widget tests of the window layer: one Qt application per test process,
// pumping events until something happened, and a responder that records message boxes.

#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TerminationSignals.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui::testing {

// After each test, the process is no longer ending: a test that ended its boxes (as when
// the main program goes) leaves the next one boxes that ask and dialogs that run.
class ProgramEndingForgetter : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ForgetProgramEnding(); }
};

// The test process's Qt application (made on first use; widget tests run offscreen).
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "ui-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramEndingForgetter);
    return qApp ? static_cast<QApplication*>(QCoreApplication::instance()) : new QApplication(argc, argv);
  }();
  return *app;
}

// Runs the event loop until the condition holds; false if it never does. The limit only
// keeps a broken test from hanging (a minute: what another process does may take that long
// on a loaded two-core machine): nothing here depends on how long things take.
inline bool PumpUntil(const std::function<bool()>& condition, int limitMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Delivers every message the windows have posted, and those these post in turn, so that a
// test reads what they lead to (a control's report of its place, a redraw it asks for) and
// none comes late to undo what the test sets. Posted events keep their order: a marker
// posted last arrives after them; rounds go on until one delivers no message.
inline void DeliverPostedMessages() {
  struct MessageCount : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() >= QEvent::User) ++seen;
      return false;
    }
    int seen = 0;
  } messages;
  QCoreApplication::instance()->installEventFilter(&messages);
  for (int round = 0; round < 100; ++round) {
    messages.seen = 0;
    bool arrived = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&arrived] { arrived = true; }, Qt::QueuedConnection);
    PumpUntil([&] { return arrived; });
    if (messages.seen == 0) break;
  }
  QCoreApplication::instance()->removeEventFilter(&messages);
}

// The picture an item of `menu` (by command) shows beside its text; null when none.
inline QImage MenuItemPicture(const CMenu& menu, UINT id) {
  for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
    if (menu.GetMenuItemID(position) != id) continue;
    const QIcon icon = menu.GetQMenu()->actions().at(position)->icon();
    return icon.isNull() ? QImage() : icon.pixmap(QSize(16, 15)).toImage();
  }
  return {};
}

// How a window is arranged, as a user sees it: its size and the place of each of its shown
// children (its bars, view and panes) in the order it holds them; a text, so that a test
// compares two and a failure shows both.
inline std::string Arrangement(const QWidget* window) {
  const auto place = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  std::string text = std::to_string(window->width()) + "x" + std::to_string(window->height());
  for (const QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || !child->isVisible()) continue;
    text += "; ";
    text += child->metaObject()->className();
    if (const QVariant id = child->property("veltraneCtrlId"); id.isValid()) text += " #" + std::to_string(id.toInt());
    text += " " + place(child->geometry());
  }
  return text;
}

// A right click at `point` of `widget` (its context-menu event), the menu the program tracks
// answered by `choose` (the id to choose, 0 for none) as the operator would. Returns the
// number of menus tracked; a menu shown past the responder is closed at once and counted in
// `shownUntracked`, so that a test of a program that shows one so fails instead of waiting.
inline int RightClick(QWidget* widget, const QPoint& point, const PopupMenuResponder& choose,
                      int* shownUntracked = nullptr) {
  int tracked = 0;
  PopupMenuResponder before = SetPopupMenuResponder([&](const CMenu& menu) {
    ++tracked;
    return choose(menu);
  });
  QObject watch;
  QTimer::singleShot(0, &watch, [shownUntracked] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      if (shownUntracked) ++*shownUntracked;
      popup->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
  QApplication::sendEvent(widget, &event);
  SetPopupMenuResponder(std::move(before));
  return tracked;
}

// Records every message box and answers each with the next prepared answer (or the
// box's default button when none is left). Removes itself when it goes.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(std::vector<int> answers = {}) : answers_(std::move(answers)) {
    previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      if (next_ < answers_.size()) return answers_[next_++];
      return DefaultMessageBoxAnswer(request.type);
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxResponder(previous_); }
  std::vector<MessageBoxRequest> boxes;

 private:
  std::vector<int> answers_;
  size_t next_ = 0;
  MessageBoxResponder previous_;
};

// A dialog that records every WM_COMMAND it gets: the control or command id and the
// notification code.
class CommandRecordingDialog : public CDialog {
 public:
  explicit CommandRecordingDialog(const DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {}
  std::vector<std::pair<UINT, WORD>> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

// A program's main window that records that it was closed (WM_CLOSE), and closes.
class CloseRecordingFrame : public CWnd {
 public:
  bool closed = false;

 protected:
  void OnClose() override {
    closed = true;
    CWnd::OnClose();
  }
};

}  // namespace platform::ui::testing
