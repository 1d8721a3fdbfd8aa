// Boxes on a real desktop (X under openbox): a message box or a modal dialog is transient for
// its owner and comes back above it when the owner is activated after another program's
// window; a box closed under the pointer makes no X error; a box whose owner goes while it runs
// goes with it, unanswered; a termination signal that comes while a real box runs its loop ends
// the box with the answer that changes nothing, and then the program's main window.

#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

namespace boxes_desktop_test {
namespace {

using platform::ui::testing::AskUntil;
using platform::ui::testing::Desktop;
using platform::ui::testing::TestApplication;
using platform::ui::testing::WaitFor;
using platform::ui::testing::XWindow;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

const DialogTemplate kOwnedTemplate{
    610, "Owned dialog", 120, 60, {{IDCANCEL, ControlKind::PushButton, "Cancel", 40, 30, 40, 14}}};

// The program's main window: a frame that records its close, and whether the close came
// while a box it owns was still in its loop (the box, which lives in that loop's frame, would
// go with the window: the window then stays).
class MainFrame : public CWnd {
 public:
  bool closed = false;
  bool boxInItsLoop = false;
  bool closedOverABox = false;

 protected:
  void OnClose() override {
    closed = true;
    closedOverABox = closedOverABox || boxInItsLoop;
    if (!boxInItsLoop) CWnd::OnClose();
  }
};

struct Owner {
  CWinApp app{"boxes"};
  MainFrame frame;

  Owner() {
    TestApplication();
    EXPECT_TRUE(frame.CreateEx(0, "Box owner", WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400), nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &frame;
  }
  ~Owner() {
    CloseOnTerminationSignals({});
    platform::ui::testing::ForgetProgramEnding();
    app.m_pMainWnd = nullptr;
  }
  XWindow Id() const { return frame.GetWidget()->winId(); }
};

// Ends the box on top as its Escape key does.
void EndTopBox() {
  if (QWidget* box = QApplication::activeModalWidget()) box->close();
}

// Shows a box with `show` (which returns once the box has ended) and, from inside the box's
// own loop, waits for the box titled `title` on the desktop and hands its window to
// `whileOpen`, which ends it. A box that was never seen is ended here.
void WithBoxOpen(Desktop& desktop, const std::string& title, const std::function<void()>& show,
                 const std::function<void(XWindow)>& whileOpen) {
  QTimer::singleShot(0, [&] {
    XWindow box = 0;
    if (!WaitFor([&] { return (box = desktop.WindowTitled(title)) != 0 && desktop.Framed(box); }, 60000, Pump)) {
      ADD_FAILURE() << title << " never showed";
      EndTopBox();
      return;
    }
    whileOpen(box);
    if (!WaitFor([&] { return !desktop.Viewable(box); }, 60000, Pump)) {
      ADD_FAILURE() << title << " never ended";
      EndTopBox();
    }
  });
  show();
}

std::string Stack(const Desktop& desktop) {
  std::string text;
  for (XWindow window : desktop.StackingOrder())
    text += " " + std::to_string(window) + " \"" + desktop.Title(window) + "\"";
  return text;
}

// Another program's window is activated, then the owner again: the box comes back with it.
void ExpectStaysAboveItsOwner(Desktop& desktop, XWindow box, XWindow owner, XWindow other) {
  EXPECT_EQ(desktop.TransientFor(box), owner);
  // The box is shown active; only then does the user go to the other program.
  ASSERT_TRUE(WaitFor([&] { return desktop.ActiveWindow() == box; }, 60000, Pump));
  ASSERT_TRUE(AskUntil([&] { desktop.Activate(other); }, [&] { return desktop.IsAbove(other, box); }, 60000, Pump))
      << "box " << box << " owner " << owner << " other " << other << ", bottom to top:" << Stack(desktop)
      << ", active " << desktop.ActiveWindow();
  EXPECT_TRUE(AskUntil([&] { desktop.Activate(owner); },
                       [&] { return desktop.IsAbove(owner, other) && desktop.IsAbove(box, owner); }, 60000, Pump))
      << "box " << box << " owner " << owner << " other " << other << ", bottom to top:" << Stack(desktop);
}

TEST(BoxesOnTheDesktop, MessageBoxesAndModalDialogsStayAboveTheirOwner) {
  platform::testing::TestEnvironment env;
  Owner owner;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  const std::string handleFile = env.folder() + "/handle", logFile = env.folder() + "/log";
  auto other =
      platform::SpawnProgram(VELTRANE_TEST_DIR "/window_peer", {"window_peer", "Other program", handleFile, logFile});
  ASSERT_TRUE(other);
  XWindow otherWindow = 0;
  ASSERT_TRUE(WaitFor([&] { return (otherWindow = desktop.WindowTitled("Other program")) != 0; }, 60000, Pump));
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(owner.Id()); }, 60000, Pump));

  {
    SCOPED_TRACE("message box");
    WithBoxOpen(
        desktop, "Owned box", [&] { ShowMessageBox(&owner.frame, "Sure?", "Owned box", MB_YESNO); },
        [&](XWindow box) {
          ExpectStaysAboveItsOwner(desktop, box, owner.Id(), otherWindow);
          EndTopBox();
        });
  }
  {
    SCOPED_TRACE("message box of the program");
    WithBoxOpen(
        desktop, "boxes", [&] { AfxMessageBox("Really?", MB_OKCANCEL); },
        [&](XWindow box) {
          ExpectStaysAboveItsOwner(desktop, box, owner.Id(), otherWindow);
          EndTopBox();
        });
  }
  {
    SCOPED_TRACE("modal dialog without a parent");
    CDialog dialog(kOwnedTemplate);
    WithBoxOpen(
        desktop, "Owned dialog", [&] { dialog.DoModal(); },
        [&](XWindow box) {
          ExpectStaysAboveItsOwner(desktop, box, owner.Id(), otherWindow);
          EndTopBox();
        });
  }
  {
    // A program whose main window is a dialog run modally asks from it.
    SCOPED_TRACE("message box over a modal main dialog");
    CDialog mainDialog(kOwnedTemplate);
    owner.app.m_pMainWnd = &mainDialog;
    WithBoxOpen(
        desktop, "Owned dialog", [&] { mainDialog.DoModal(); },
        [&](XWindow dialogWindow) {
          WithBoxOpen(
              desktop, "Really?", [&] { ShowMessageBox(&mainDialog, "All channels?", "Really?", MB_YESNO); },
              [&](XWindow box) {
                ExpectStaysAboveItsOwner(desktop, box, dialogWindow, otherWindow);
                EndTopBox();
              });
          mainDialog.EndDialog(IDCANCEL);
        });
    owner.app.m_pMainWnd = &owner.frame;
  }
  other->Terminate();
  EXPECT_EQ(other->Wait(), 0);
}

// A box whose owner goes while the box runs its loop (a message the loop takes in closes the
// window, as a program that closes itself after a run does): the box goes with the window, and
// the code that asked goes on with the answer that changes nothing.
struct GoneOwnerCase {
  const char* what;
  const char* title;
  // Asks over `owner`; whether the answer was the one that changes nothing.
  std::function<bool(CWnd& owner)> askAndAnswerNothing;
};

TEST(BoxesOnTheDesktop, ABoxWhoseOwnerGoesWhileItRunsEndsUnansweredWithIt) {
  platform::testing::TestEnvironment env;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  const GoneOwnerCase cases[] = {
      {"message box", "Gone owner",
       [](CWnd& owner) { return ShowMessageBox(&owner, "Sure?", "Gone owner", MB_YESNOCANCEL) == IDCANCEL; }},
      {"save dialog", "Save values",
       [&](CWnd& owner) {
         CFileDialog dialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt||", &owner);
         dialog.m_request.title = "Save values";
         dialog.m_request.initialFolder = env.folder();
         return dialog.DoModal() == IDCANCEL;
       }},
      {"dialog of several files", "Open files",
       [&](CWnd& owner) {
         FileDialogRequest request;
         request.title = "Open files";
         request.initialFolder = env.folder();
         return ShowFilesDialog(&owner, request).empty();
       }},
      {"folder dialog", "Choose a folder",
       [&](CWnd& owner) {
         return CFolderDialog("Choose a folder", env.folder().c_str(), &owner, 0).DoModal() == IDCANCEL;
       }},
      {"modal dialog", "Owned dialog",
       [](CWnd& owner) {
         CDialog dialog(kOwnedTemplate, &owner);
         return dialog.DoModal() == IDCANCEL;
       }},
  };
  for (const GoneOwnerCase& one : cases) {
    SCOPED_TRACE(one.what);
    Owner owner;
    bool answeredNothing = false;
    WithBoxOpen(
        desktop, one.title, [&] { answeredNothing = one.askAndAnswerNothing(owner.frame); },
        [&](XWindow) { owner.frame.DestroyWindow(); });
    EXPECT_TRUE(answeredNothing);
    EXPECT_FALSE(owner.frame.IsWindow());
  }
}

// The X protocol errors the toolkit reports while it lives.
class XErrorsSeen {
 public:
  XErrorsSeen() {
    seen_ = this;
    previous_ = qInstallMessageHandler(&XErrorsSeen::Note);
  }
  ~XErrorsSeen() {
    qInstallMessageHandler(previous_);
    seen_ = nullptr;
  }
  const QStringList& Errors() const { return errors_; }

 private:
  static void Note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("XCB error")) seen_->errors_ << message;
    seen_->previous_(type, context, message);
  }
  static inline XErrorsSeen* seen_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  QStringList errors_;
};

// Boxes closed with the pointer resting on them, as it does after a click on their button:
// once a modal box is gone the toolkit looks what lies under the pointer, down through the
// box's frame that the window manager takes down at the same time. No request touches a
// window that is gone.
TEST(BoxesOnTheDesktop, ABoxClosedUnderThePointerTouchesNoWindowThatIsGone) {
  platform::testing::TestEnvironment env;
  Owner owner;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  ASSERT_TRUE(WaitFor([&] { return desktop.Framed(owner.Id()); }, 60000, Pump));
  const XErrorsSeen seen;
  const auto pointAtAndEnd = [&](XWindow box) {
    const platform::ui::testing::ScreenRect client = desktop.ClientRect(box);
    desktop.Click(client.left + 4, client.top + 4);
    EndTopBox();
  };
  for (int round = 0; round < 15; ++round) {
    WithBoxOpen(
        desktop, "Pointed box", [&] { ShowMessageBox(&owner.frame, "Sure?", "Pointed box", MB_OKCANCEL); },
        pointAtAndEnd);
    CDialog dialog(kOwnedTemplate);
    WithBoxOpen(
        desktop, "Owned dialog", [&] { dialog.DoModal(); }, pointAtAndEnd);
  }
  // The server's answers come in order: once a window shown after the boxes is exposed,
  // every error the boxes' going caused has been read.
  QWidget probe;
  probe.setWindowTitle("After the boxes");
  probe.resize(100, 50);
  probe.show();
  EXPECT_TRUE(WaitFor([&] { return probe.windowHandle() && probe.windowHandle()->isExposed(); }, 60000, Pump));
  EXPECT_TRUE(seen.Errors().isEmpty()) << seen.Errors().join("\n").toStdString();
}

struct SignalCase {
  int signal;
  UINT type;
  int answer;
};

class SignalWithABoxOpen : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalWithABoxOpen, EndsTheBoxWithItsNoChangeAnswerAndThenTheProgram) {
  Owner owner;
  Desktop desktop;
  CloseOnTerminationSignals(CloseMainWindow);
  int answer = 0;
  WithBoxOpen(
      desktop, "Question", [&] { answer = ShowMessageBox(&owner.frame, "Go on?", "Question", GetParam().type); },
      [&](XWindow) { raise(GetParam().signal); });
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_TRUE(WaitFor([&] { return owner.frame.closed; }, 60000, Pump));
  // Asked while the program ends: answered at once, the same way.
  EXPECT_EQ(ShowMessageBox(&owner.frame, "And now?", "Question", GetParam().type), GetParam().answer);
}

// A box run before the program's loop (a question as the program makes its window), whose loop
// is kept from returning after the signal ended it (the code that was running when the signal
// came goes on taking events in, as a wait does): the program's close waits for the box's loop,
// through many looks of the ending program.
TEST(SignalWithABoxStillInItsLoop, ClosesTheProgramOnlyOnceTheLoopHasReturned) {
  Owner owner;
  Desktop desktop;
  CloseOnTerminationSignals(CloseMainWindow);
  WithBoxOpen(
      desktop, "Question",
      [&] {
        owner.frame.boxInItsLoop = true;
        EXPECT_EQ(ShowMessageBox(&owner.frame, "Go on?", "Question", MB_YESNO), IDNO);
        owner.frame.boxInItsLoop = false;
      },
      [&](XWindow) {
        raise(SIGTERM);
        // A timer as frequent as the ending program's looks, started before them: by its
        // twentieth turn the program has looked many times.
        int turns = 0;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
        turn.start(50);
        EXPECT_TRUE(WaitFor([&] { return turns >= 20 || owner.frame.closed; }, 60000, Pump));
        EXPECT_FALSE(owner.frame.closed) << "closed while the box's loop had not returned";
      });
  EXPECT_TRUE(WaitFor([&] { return owner.frame.closed; }, 60000, Pump));
  EXPECT_FALSE(owner.frame.closedOverABox);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SignalWithABoxOpen,
    ::testing::Values(SignalCase{SIGTERM, MB_YESNO | MB_ICONQUESTION, IDNO}, SignalCase{SIGINT, MB_YESNO, IDNO},
                      SignalCase{SIGTERM, MB_OKCANCEL, IDCANCEL}, SignalCase{SIGINT, MB_YESNOCANCEL, IDCANCEL},
                      SignalCase{SIGTERM, MB_RETRYCANCEL, IDCANCEL}, SignalCase{SIGTERM, MB_OK, IDOK}));

}  // namespace
}  // namespace boxes_desktop_test
