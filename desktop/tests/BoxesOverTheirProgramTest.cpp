// The boxes, file dialogs, wizards and progress windows of the suite's programs, beside the
// real main program under openbox: each opens centred over the window it belongs to, as the
// user sees that window, every time it opens, whole on the screen and active with the focus,
// and Escape closes it and nothing else; a window that cannot change size offers no maximise,
// and a box that waits for an answer offers neither maximise nor minimise.

#include "NexoraSim/NexoraResource.h"
#include "desktop/tests/ProgramsOnTheDesktop.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/Desktop.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace boxes_over_their_program_test {
namespace {

using desktop::testing::Program;
using desktop::testing::ProgramsOnTheDesktop;
using platform::ui::testing::Desktop;
using platform::ui::testing::Inside;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::ToString;
using platform::ui::testing::XWindow;

// The Help menu's About command of the programs with a frame.
constexpr WPARAM kAppAbout = 57664;

bool WaitFor(const std::function<bool()>& condition) { return desktop::testing::WaitForBox(condition); }

// Opens the program's about box `times` times (each by posting `message`), and expects it
// centred over the program's window each time.
void ExpectAboutBoxOverItsProgram(ProgramsOnTheDesktop& desktop, const Program& program, UINT message, WPARAM command,
                                  int times) {
  for (int open = 1; open <= times; ++open) {
    ASSERT_TRUE(PostMessage(program.handle, message, command, 0));
    const XWindow box = desktop.ShownBox(program, "About Nexora Suite");
    ASSERT_NE(box, 0u) << "open " << open << ": the about box did not show";
    desktop.ExpectCentredOver(box, program.window, "open " + std::to_string(open) + ": the about box");
    ASSERT_TRUE(desktop.CloseBox(box)) << "open " << open << ": the about box did not close";
  }
}

TEST(BoxesOverTheirProgram, TheAboutBoxOpensOverItsProgramEveryTime) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  struct Row {
    std::string program;
    UINT message;
    WPARAM command;
    int times;
  };
  const Row rows[] = {
      {"Nexora", WM_COMMAND, nexora::ID_ABOUT_NEXORA, 20},
      {"Levelgate", WM_SYSCOMMAND, IDM_ABOUT_ENTRY, 5},
      {"Raster", WM_COMMAND, kAppAbout, 5},
      {"Oscilloscope", WM_COMMAND, kAppAbout, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const Program* program = desktop.Open(row.program);
    ASSERT_NE(program, nullptr) << row.program << " showed no window";
    ExpectAboutBoxOverItsProgram(desktop, *program, row.message, row.command, row.times);
  }
}

// The file dialogs the programs open from their menus: each opens centred over its program's
// window every time, as the other boxes do.
TEST(BoxesOverTheirProgram, FileDialogsOpenOverTheirProgramEveryTime) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  // The programs' "Open" and "Load Mapfile" commands.
  constexpr WPARAM kFileOpen = 57601, kLoadMapFile = 32771;
  struct Row {
    std::string program;
    WPARAM command;
    const char* dialog;
  };
  const Row rows[] = {
      {"Raster", kFileOpen, "the open dialog"},
      {"Oscilloscope", kFileOpen, "the open dialog"},
      {"Panel", kLoadMapFile, "the map file dialog"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const Program* program = desktop.Open(row.program);
    ASSERT_NE(program, nullptr) << row.program << " showed no window";
    for (int open = 1; open <= 3; ++open) {
      const std::string what = std::string(row.dialog) + ", open " + std::to_string(open);
      ASSERT_TRUE(PostMessage(program->handle, WM_COMMAND, row.command, 0));
      const XWindow dialog = desktop.ShownOwnedBox(*program);
      ASSERT_NE(dialog, 0u) << what << ": it did not show";
      desktop.ExpectCentredOver(dialog, program->window, what);
      ASSERT_TRUE(desktop.CloseBox(dialog)) << what << ": it did not close";
    }
  }
}

// Boxes whose program lays them out again as they open: one that sizes itself to what it shows
// (where it is, before it is shown), one that centres itself. Each opens centred over its
// program's window all the same, whole on the screen.
TEST(BoxesOverTheirProgram, BoxesThatSizeOrCentreThemselvesOpenOverTheirProgram) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  Desktop& screen = desktop.desktop();
  constexpr const char kBrowserWindowKey[] = "Software\\Veltrane\\Rigtree\\Window";
  constexpr WPARAM kFileTypeHelp = 1049;  // the recording program's "?" button
  // The browser's Ctrl+A and Alt+Enter: the properties of every channel of its list.
  const auto propertiesOfAll = [&](const Program&) {
    screen.TypeKey("a", {"Control_L"});
    screen.TypeKey("Return", {"Alt_L"});
  };
  const auto fileTypeHelp = [](const Program& program) {
    ASSERT_TRUE(PostMessage(program.handle, WM_COMMAND, MAKEWPARAM(kFileTypeHelp, BN_CLICKED), 0));
  };
  struct Row {
    const char* program;
    const char* listShown;  // the browser's list as it starts
    std::function<void(const Program&)> open;
    const char* title;
  };
  const Row rows[] = {
      {"Rigtree", "Analog Out", propertiesOfAll, "Analog Output Properties"},
      {"Rigtree", "Audio", propertiesOfAll, "Audio Output Properties"},
      {"File", nullptr, fileTypeHelp, "File Type Information"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    if (row.listShown) platform::RegistryTree::CurrentUser().SetString(kBrowserWindowKey, "Selection", row.listShown);
    Program* program = desktop.Open(row.program);
    ASSERT_NE(program, nullptr) << row.program << " showed no window";
    // Away from the screen's corner, where a box placed nowhere would be.
    const ScreenRect at = screen.OuterRect(program->window);
    ASSERT_TRUE(screen.MoveOuterUntilThere(program->window, {150, 100, at.width, at.height},
                                           desktop::testing::kBoxLimitMs));
    for (int open = 1; open <= 2; ++open) {
      const std::string what = std::string(row.title) + ", open " + std::to_string(open);
      ASSERT_TRUE(screen.ActivateUntilActive(program->window, desktop::testing::kBoxLimitMs));
      ASSERT_NO_FATAL_FAILURE(row.open(*program));
      const XWindow box = desktop.ShownBox(*program, row.title);
      ASSERT_NE(box, 0u) << what << ": it did not show";
      desktop.ExpectCentredOver(box, program->window, what);
      EXPECT_TRUE(Inside(screen.OuterRect(box), screen.Screen())) << what << ": " << ToString(screen.OuterRect(box));
      ASSERT_TRUE(desktop.CloseBox(box)) << what << ": it did not close";
    }
    desktop.End(*program);
  }
}

// The instrument records while it lives, as the recording program tells the main program
// (again and again: an announcement that stops is taken for a recording program gone).
class RecordingAnnounced {
 public:
  RecordingAnnounced() {
    announcer_ = std::thread([this] {
      while (!stop_) {
        instlib::testing::SendFileConfig(qzFILECFG_RECORDING, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    });
  }
  ~RecordingAnnounced() {
    stop_ = true;
    announcer_.join();
    instlib::testing::SendFileConfig(qzFILECFG_STOPPED);
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread announcer_;
};

// Each electrode test opens its wizard as it starts, while its window is still on its way to
// the screen: the wizard's first page waits while the instrument records.
TEST(BoxesOverTheirProgram, TheWizardsOpenOverTheirProgram) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  RecordingAnnounced recording;
  ASSERT_TRUE(WaitFor([] { return qzIsRecording(0); })) << "the main program never took the recording";
  for (const char* name : {"Ohmsweep", "Crosstalk"}) {
    SCOPED_TRACE(name);
    const Program* program = desktop.Open(name);
    ASSERT_NE(program, nullptr) << name << " showed no window";
    const XWindow wizard = desktop.ShownBox(*program, name);
    ASSERT_NE(wizard, 0u) << name << "'s wizard did not show";
    desktop.ExpectCentredOver(wizard, program->window, std::string(name) + "'s wizard");
  }
}

// The cart type is the machine's: the programs read it from the machine-wide settings.
void SetCartType(const char* cartType) {
  platform::RegistryTree(platform::RegistryTree::LocalMachine().Folder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", cartType);
}

// Every kind of box a program raises over its window, as a user meets it: the program's window
// active, the box opened by the program's command (or as it starts). Each opens centred over
// the window, whole on the screen, and becomes the active window with the focus, so that the
// keys typed go to it; Escape closes it, and the program goes on as the box's Cancel leaves it.
// Single's progress window opened in the screen's corner, never active, and an Escape then
// ended Single.
TEST(BoxesOverTheirProgram, EveryKindOfBoxOpensOverItsProgramActiveAndEscapeClosesOnlyIt) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  Desktop& screen = desktop.desktop();
  SetCartType("Research");  // Single's layout with the RMS estimate
  // What Escape leaves besides the box closed.
  enum class After {
    kProgramGoesOn,
    kCancelOptions,  // the sorting phase cancelled: the main program asks what to do instead
    kProgramEnds,    // the wizard's Cancel ends the test, and the program with it
  };
  constexpr WPARAM kThresholdRms = 1173;  // Single's "Threshhold RMS x"
  constexpr WPARAM kFileOpen = 57601;
  // How the user opens the box, the program's window active (none: it opens as the program
  // starts).
  using Open = std::function<void(const Program&)>;
  const auto command = [](WPARAM id) {
    return Open([id](const Program& program) { ASSERT_TRUE(PostMessage(program.handle, WM_COMMAND, id, 0)); });
  };
  const Open typed = [&](const Program&) { screen.TypeKey("c"); };
  struct Kind {
    const char* kind;
    const char* program;
    std::vector<std::string> arguments;
    bool recording;  // the instrument records meanwhile
    Open open;
    const char* title;  // the box's title, or its start
    bool titleStart;
    After after;
  };
  // clang-format off
  const Kind kinds[] = {
      {"a modal dialog (the about box)", "Nexora", {}, false, command(nexora::ID_ABOUT_NEXORA),
       "About Nexora Suite", false, After::kProgramGoesOn},
      {"a dialog that keeps its owner waiting (a comment typed)", "Nexora", {}, false, typed,
       "Comment", false, After::kProgramGoesOn},
      {"a message box", "Nexora", {}, true, command(nexora::ID_REBUILD_SORTING_MODEL),
       "Restart Spike Sorting", false, After::kProgramGoesOn},
      {"a progress window (the sorting phase)", "Nexora", {}, false, command(nexora::ID_REBUILD_SORTING_MODEL),
       "Spike Sorting Progress...", true, After::kCancelOptions},
      {"a file dialog", "Raster", {}, false, command(kFileOpen),
       "Open", false, After::kProgramGoesOn},
      {"a progress window (the RMS estimate)", "Single", {"7"}, false, command(kThresholdRms),
       "Thresholding Current Channel", true, After::kProgramGoesOn},
      {"a wizard page", "Ohmsweep", {}, true, nullptr,
       "Ohmsweep", false, After::kProgramEnds},
  };
  // clang-format on
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    std::optional<RecordingAnnounced> recording;
    if (kind.recording) {
      recording.emplace();
      ASSERT_TRUE(WaitFor([] { return qzIsRecording(0); })) << "the main program never took the recording";
    } else {
      // The recording of the kind before is over only once the main program has taken its
      // stop: a command sent before would ask first whether to stop the recording.
      ASSERT_TRUE(WaitFor([] { return !qzIsRecording(0); })) << "the main program never took the stop";
    }
    const Program* program = desktop.Open(kind.program, kind.arguments);
    ASSERT_NE(program, nullptr) << kind.program << " showed no window";
    if (kind.open) {
      ASSERT_TRUE(screen.ActivateUntilActive(program->window, desktop::testing::kBoxLimitMs));
      ASSERT_NO_FATAL_FAILURE(kind.open(*program));
    }
    const XWindow box = desktop.ShownBox(*program, kind.title, kind.titleStart);
    ASSERT_NE(box, 0u) << "it did not show";
    desktop.ExpectCentredOver(box, program->window, kind.kind);
    EXPECT_TRUE(Inside(screen.OuterRect(box), screen.Screen())) << ToString(screen.OuterRect(box));
    EXPECT_TRUE(WaitFor([&] { return screen.ActiveWindow() == box && screen.FocusWindow() == box; }))
        << "active " << screen.ActiveWindow() << ", focus " << screen.FocusWindow() << ", the box " << box
        << ", its program's window " << program->window;

    screen.TypeKey("Escape");
    ASSERT_TRUE(WaitFor([&] { return !screen.Viewable(box); })) << "Escape left it open";
    switch (kind.after) {
      case After::kProgramGoesOn:
        EXPECT_TRUE(desktop.Settled(program->window)) << "Escape closed the program's window";
        EXPECT_TRUE(desktop.Runs(*program)) << "Escape ended the program";
        break;
      case After::kCancelOptions: {
        const XWindow options = desktop.ShownBox(*program, "Dialog");
        ASSERT_NE(options, 0u) << "no choice of what to do instead";
        desktop.ExpectCentredOver(options, program->window, "the choice after the cancel");
        EXPECT_TRUE(WaitFor([&] { return screen.ActiveWindow() == options; }));
        screen.TypeKey("Escape");
        EXPECT_TRUE(WaitFor([&] { return !screen.Viewable(options); })) << "Escape left the choice open";
        EXPECT_TRUE(desktop.Settled(program->window)) << "Escape closed the program's window";
        EXPECT_TRUE(desktop.Runs(*program)) << "Escape ended the program";
        break;
      }
      case After::kProgramEnds:
        EXPECT_TRUE(WaitFor([&] { return !desktop.Runs(*program); })) << "the test went on after its Cancel";
        break;
    }
  }
}

// What each window asks of the window manager for its title bar, and what the manager allows
// it: the programs' own windows, which their programs run as modal dialogs, of fixed size or
// sizable, and the about box, which waits for its OK.
TEST(BoxesOverTheirProgram, TitleBarsOfferOnlyWhatTheirWindowCanDo) {
  ProgramsOnTheDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  Desktop& screen = desktop.desktop();
  struct Row {
    const char* name;
    bool sizable;
  };
  const Program* nexora = nullptr;
  for (const Row& row : {Row{"Nexora", false}, Row{"Levelgate", false}, Row{"Heatgrid", true}}) {
    const Program* program = desktop.Open(row.name);
    ASSERT_NE(program, nullptr) << row.name << " showed no window";
    const Desktop::Buttons asked = screen.AskedButtons(program->window);
    EXPECT_TRUE(asked.minimise) << row.name << " asks for no minimise button";
    EXPECT_EQ(asked.maximise, row.sizable)
        << row.name << (row.sizable ? " asks for no" : " asks for a") << " maximise button";
    EXPECT_EQ(screen.Allows(program->window, "_NET_WM_ACTION_MAXIMIZE_HORZ"), row.sizable)
        << row.name << (row.sizable ? " cannot" : " can") << " be maximised";
    if (!nexora) nexora = program;
  }
  ASSERT_TRUE(PostMessage(nexora->handle, WM_COMMAND, nexora::ID_ABOUT_NEXORA, 0));
  const XWindow box = desktop.ShownBox(*nexora, "About Nexora Suite");
  ASSERT_NE(box, 0u) << "the about box did not show";
  const Desktop::Buttons asked = screen.AskedButtons(box);
  EXPECT_FALSE(asked.minimise) << "the about box asks for a minimise button";
  EXPECT_FALSE(asked.maximise) << "the about box asks for a maximise button";
  EXPECT_FALSE(screen.Allows(box, "_NET_WM_ACTION_MAXIMIZE_HORZ")) << "the about box can be maximised";
  EXPECT_TRUE(desktop.CloseBox(box));
}

// A program started with no main program shows its attach box and waits for the user:
// SIGTERM and SIGINT end it as the box's Cancel does, with the status of a start that was
// refused, and so does the box's close box.
TEST(BoxesOverTheirProgram, TheAttachBoxEndsItsProgramOnASignalAsOnItsCancel) {
  platform::testing::TestEnvironment env;  // no main program there
  Desktop screen;
  ASSERT_TRUE(screen.Connected());
  constexpr int kStartRefused = 2;  // COvoApp::kExitStartRefused
  struct Row {
    const char* program;
    const char* caption;
    int signal;  // 0: the box's close box
  };
  for (const Row& row : {Row{"Raster", "Tolvane Error", SIGTERM}, Row{"Single", "Tolvane Error", SIGINT},
                         Row{"Heatgrid", "Error", 0}}) {
    SCOPED_TRACE(row.program);
    auto program = utilities::testing::StartProgram(row.program, std::string(row.program) == "Single"
                                                                     ? std::vector<std::string>{"5"}
                                                                     : std::vector<std::string>{});
    ASSERT_TRUE(program);
    XWindow box = 0;
    ASSERT_TRUE(WaitFor([&] {
      for (const XWindow window : screen.WindowsOf(program->Pid()))
        if (screen.Title(window) == row.caption && screen.Viewable(window)) box = window;
      return box != 0;
    })) << "no attach box";
    if (row.signal)
      ASSERT_EQ(kill(program->Pid(), row.signal), 0);
    else
      screen.Close(box);
    if (!WaitFor([&] { return !program->IsRunning(); })) {
      kill(program->Pid(), SIGKILL);
      FAIL() << "it did not end";
    }
    EXPECT_EQ(program->Wait(), kStartRefused);
  }
}

}  // namespace
}  // namespace boxes_over_their_program_test
