// Dialogs and boxes on a real desktop (X under openbox): each opens centred over the window it
// belongs to, as the user sees that window, every time it opens, also one that shows while
// that window is still on its way to the screen; a window nobody placed stays where the
// window manager put it; and a title bar offers only the buttons its window can use.

#include "platform/ui/Ui.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dialogs_over_owner_desktop_test {
namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::TestApplication;
using platform::ui::testing::ToString;
using platform::ui::testing::XWindow;

constexpr int kLimitMs = 60000;
// How far a centre may lie from the owner's: the frames' halves are rounded.
constexpr int kCentreSlack = 2;

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
bool WaitFor(const std::function<bool()>& condition) {
  return platform::ui::testing::WaitFor(condition, kLimitMs, Pump);
}

const DialogTemplate kBoxTemplate{
    612, "Centred dialog", 140, 70, {{IDCANCEL, ControlKind::PushButton, "Cancel", 50, 50, 40, 14}}};

const DialogTemplate kMainTemplate{
    613, "Main dialog", 140, 70, {{IDCANCEL, ControlKind::PushButton, "Cancel", 50, 50, 40, 14}}};

// A dialog the user can size from the start, as the sizable dialog programs make theirs.
class SizableDialog : public CDialog {
 public:
  using CDialog::CDialog;

 protected:
  BOOL OnInitDialog() override {
    GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return CDialog::OnInitDialog();
  }
};

// A dialog that lays itself out as it opens, before it is shown: it grows where it is (the
// place it reads is where it was made), or centres itself.
class SelfSizingDialog : public CDialog {
 public:
  using CDialog::CDialog;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    MoveWindow(window.left, window.top, client.Width(), client.Height() + 40);
    return TRUE;
  }
};

class SelfCentringDialog : public CDialog {
 public:
  using CDialog::CDialog;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
  }
};

XWindow Id(const CWnd& window) { return window.GetWidget()->winId(); }

// Shown framed, and its frame unchanged for a while: the window manager's and the window's
// own moves are done.
bool ComesToRest(const Desktop& desktop, XWindow window) {
  ScreenRect last = desktop.OuterRect(window);
  QElapsedTimer still;
  still.start();
  return WaitFor([&] {
    const ScreenRect now = desktop.OuterRect(window);
    if (!desktop.Framed(window) || !(now == last)) {
      last = now;
      still.restart();
      return false;
    }
    return still.elapsed() >= 800;
  });
}

// Centred over the owner's frame, as near as the screen holds it whole.
void ExpectCentredOver(const Desktop& desktop, XWindow box, XWindow owner, const std::string& what) {
  const ScreenRect frame = desktop.OuterRect(box);
  const ScreenRect over = desktop.OuterRect(owner);
  const ScreenRect centred = platform::ui::testing::CentredOver(over, frame.width, frame.height, desktop.Screen());
  EXPECT_TRUE(std::abs(frame.left - centred.left) <= kCentreSlack && std::abs(frame.top - centred.top) <= kCentreSlack)
      << what << " at " << ToString(frame) << ", the window it belongs to at " << ToString(over);
}

// The program's main window: a frame the user can size, placed where it was asked.
struct Program {
  CWinApp app{"dialogs"};
  platform::ui::testing::CloseRecordingFrame frame;

  explicit Program(const CRect& place = CRect(150, 120, 650, 520)) {
    TestApplication();
    EXPECT_TRUE(frame.CreateEx(0, "Owner", WS_OVERLAPPEDWINDOW, place, nullptr, 0));
    app.m_pMainWnd = &frame;
  }
  ~Program() { app.m_pMainWnd = nullptr; }
};

// Shows a window titled `title` with `open` (which may run the window's own loop until it is
// closed), hands it to `whileOpen` once it has come to rest, and closes it as its close box
// does.
void WhileOpen(Desktop& desktop, const std::string& title, const std::function<void()>& open,
               const std::function<void(XWindow)>& whileOpen) {
  bool looked = false;
  auto look = [&] {
    XWindow window = 0;
    const bool shown = WaitFor([&] { return (window = desktop.WindowTitled(title)) != 0; });
    if (shown && ComesToRest(desktop, window))
      whileOpen(window);
    else
      ADD_FAILURE() << title << " never came to rest";
    looked = true;
    if (!window) return;
    if (!platform::ui::testing::AskUntil([&] { desktop.Close(window); }, [&] { return !desktop.Viewable(window); },
                                         kLimitMs, Pump))
      ADD_FAILURE() << title << " did not close";
  };
  QTimer::singleShot(0, look);
  open();
  WaitFor([&] { return looked; });
}

TEST(DialogsOverTheirOwner, EveryKindOfBoxOpensCentredOverItsWindowEveryTime) {
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  Program program;
  program.frame.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ComesToRest(desktop, Id(program.frame)));
  const XWindow owner = Id(program.frame);
  struct Case {
    const char* what;
    const char* title;
    std::function<void()> open;
  };
  std::unique_ptr<CDialog> beside;
  const Case cases[] = {
      {"a modal dialog of the window", "Centred dialog", [&] { CDialog(kBoxTemplate, &program.frame).DoModal(); }},
      {"a modal dialog of the program", "Centred dialog", [&] { CDialog(kBoxTemplate).DoModal(); }},
      {"a message box", "Centred box", [&] { ShowMessageBox(&program.frame, "Sure?", "Centred box", MB_YESNO); }},
      {"a dialog beside the window", "Centred dialog",
       [&] {
         beside = std::make_unique<CDialog>(kBoxTemplate);
         beside->Create(&program.frame);
       }},
      {"a dialog beside the program, given no window", "Centred dialog",
       [&] {
         beside = std::make_unique<CDialog>(kBoxTemplate);
         beside->Create(nullptr);
       }},
      {"a modal dialog that sizes itself as it opens", "Centred dialog",
       [&] { SelfSizingDialog(kBoxTemplate, &program.frame).DoModal(); }},
      {"a modal dialog that centres itself as it opens", "Centred dialog",
       [&] { SelfCentringDialog(kBoxTemplate, &program.frame).DoModal(); }},
      {"a file dialog", "Centred file dialog",
       [&] {
         ShowFileDialog(&program.frame, FileDialogRequest{true, "Centred file dialog"});
       }},
      {"a folder dialog", "Centred folder dialog",
       [&] {
         FileDialogRequest request{true, "Centred folder dialog"};
         request.folder = true;
         ShowFileDialog(&program.frame, request);
       }},
  };
  for (const Case& box : cases) {
    for (int open = 1; open <= 4; ++open) {
      WhileOpen(desktop, box.title, box.open, [&](XWindow window) {
        ExpectCentredOver(desktop, window, owner, std::string(box.what) + ", open " + std::to_string(open));
      });
      beside.reset();
    }
  }
}

// A program that opens a box as it starts: its window is shown, and the box at once, before
// the window manager has framed and placed the window.
TEST(DialogsOverTheirOwner, ABoxShownAsItsWindowOpensIsCentredOverWhereTheWindowGoes) {
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  Program program(CRect(520, 380, 1120, 880));
  program.frame.ShowWindow(SW_SHOW);
  CDialog dialog(kBoxTemplate, &program.frame);
  dialog.Create(&program.frame);
  ASSERT_TRUE(ComesToRest(desktop, Id(program.frame)));
  ASSERT_TRUE(ComesToRest(desktop, Id(dialog)));
  ExpectCentredOver(desktop, Id(dialog), Id(program.frame), "the box");
}

// Nobody places a box that belongs to no window: it opens where the toolkit and the window
// manager put it, the same place every time, however soon the window is looked at.
TEST(DialogsOverTheirOwner, ABoxNobodyPlacedStaysWhereTheWindowManagerPutsIt) {
  TestApplication();
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  std::optional<ScreenRect> first;
  for (int open = 1; open <= 12; ++open) {
    CDialog dialog(kBoxTemplate);
    dialog.Create(nullptr);
    ASSERT_TRUE(ComesToRest(desktop, Id(dialog))) << "open " << open;
    const ScreenRect frame = desktop.OuterRect(Id(dialog));
    if (!first) first = frame;
    EXPECT_EQ(frame, *first) << "open " << open;
    dialog.EndDialog(IDCANCEL);
  }
  EXPECT_NE(first->left + first->top, 0) << "it opened in the screen's corner";
}

// Read while each window is shown: what it asks of the window manager, and what the manager
// allows it.
TEST(TitleButtons, OnlyTheButtonsAWindowCanUseAreOffered) {
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  Program program;
  program.frame.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ComesToRest(desktop, Id(program.frame)));
  struct Case {
    const char* what;
    const char* title;
    std::function<void()> open;
    bool minimise;
    bool maximise;
  };
  std::unique_ptr<CWnd> window;
  // As a dialog program runs its window: modal, and its program's main window.
  auto runAsMainWindow = [&](CDialog&& dialog) {
    program.app.m_pMainWnd = &dialog;
    dialog.DoModal();
    program.app.m_pMainWnd = &program.frame;
  };
  const Case cases[] = {
      {"a frame the user can size", "Sized frame",
       [&] {
         window = std::make_unique<CWnd>();
         window->CreateEx(0, "Sized frame", WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400), nullptr, 0);
         window->ShowWindow(SW_SHOW);
       },
       true, true},
      {"a frame of fixed size", "Fixed frame",
       [&] {
         window = std::make_unique<CWnd>();
         window->CreateEx(0, "Fixed frame", WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400), nullptr, 0);
         window->GetWidget()->setFixedSize(400, 280);
         window->ShowWindow(SW_SHOW);
       },
       true, false},
      {"a dialog beside the window", "Centred dialog",
       [&] {
         auto dialog = std::make_unique<CDialog>(kBoxTemplate);
         dialog->Create(&program.frame);
         window = std::move(dialog);
       },
       true, false},
      {"a program's main dialog of fixed size", "Main dialog", [&] { runAsMainWindow(CDialog(kMainTemplate)); }, true,
       false},
      {"a program's main dialog the user can size", "Main dialog",
       [&] { runAsMainWindow(SizableDialog(kMainTemplate)); }, true, true},
      {"a modal dialog", "Centred dialog", [&] { CDialog(kBoxTemplate, &program.frame).DoModal(); }, false, false},
      {"a message box", "Button box", [&] { ShowMessageBox(&program.frame, "Sure?", "Button box", MB_OKCANCEL); },
       false, false},
  };
  for (const Case& shown : cases) {
    WhileOpen(desktop, shown.title, shown.open, [&](XWindow id) {
      const Desktop::Buttons asked = desktop.AskedButtons(id);
      EXPECT_EQ(asked.minimise, shown.minimise) << shown.what << " asks for a minimise button";
      EXPECT_EQ(asked.maximise, shown.maximise) << shown.what << " asks for a maximise button";
      EXPECT_EQ(desktop.Allows(id, "_NET_WM_ACTION_MAXIMIZE_HORZ"), shown.maximise)
          << shown.what << ": the window manager lets it be maximised";
    });
    window.reset();
  }
}

}  // namespace
}  // namespace dialogs_over_owner_desktop_test
