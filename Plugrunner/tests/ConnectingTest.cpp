// Plugrunner as the desktop runs it, under a window manager, while Connect waits for a
// processor that has not answered yet: the window answers the window manager, is moved and
// takes clicks meanwhile, and then connects to the real emulator as ever; Disconnect ends
// the attempt, also when it comes right after Connect, many times over; the close box,
// Escape and a termination signal end the program at once, with nothing left running or
// held.
//
// The emulator sits behind a door (sdk/testing/EmulatorDoor.h) that holds the open's asks
// back. Where a test must show that the program took something in while the open still
// waited, the door opens by itself after the open has asked for three seconds of its own
// clock: a program that took the click or the end in only once the open had returned is
// connected by then, and the door hears its plug-in information request. An attempt the
// machine let run that long before the program could take anything in is tried again.
#include "Plugrunner/PlugrunnerDlg.h"
#include "Plugrunner/sdk/testing/EmulatorDoor.h"
#include "Plugrunner/sdk/testing/EmulatorOnLoopback.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::WaitFor;
using platform::ui::testing::XWindow;

const std::string kProgram = VELTRANE_BIN_DIR "/Plugrunner";
constexpr int kLimitMs = 60000;
// The open asks every quarter second: twelve asks held are three of its five seconds.
constexpr int kAsksHeldWhileItMustAnswer = 12;
constexpr int kAttempts = 5;

class PlugrunnerConnecting : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::testing::TestApplication();  // the dialog font: where the buttons are
    ASSERT_TRUE(desktop.WindowManagerRunning());
    ASSERT_TRUE(emulator.Started()) << emulator.Output();
  }
  void TearDown() override { EndProgram(); }

  // The program takes the door's ports from this process's environment.
  void Start() {
    program = platform::SpawnProgram(kProgram, {"Plugrunner"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(WaitFor([&] {
      window = desktop.MainWindowOf(program->Pid());
      return window != 0 && desktop.Framed(window);
    }));
  }
  void EndProgram() {
    if (program && program->IsRunning()) program->Terminate();
    if (program) program->Wait();
  }

  // A click in the middle of a button, where the template puts it in the client area.
  void ClickButton(int id) {
    const auto& controls = kPlugrunnerTemplate.controls;
    const auto control = std::find_if(controls.begin(), controls.end(), [id](const auto& c) { return c.id == id; });
    ASSERT_NE(control, controls.end());
    const CRect place =
        MapDialogRect(CRect(control->x, control->y, control->x + control->cx, control->y + control->cy));
    const ScreenRect client = desktop.ClientRect(window);
    desktop.Click(client.left + (place.left + place.right) / 2, client.top + (place.top + place.bottom) / 2);
  }
  // Clicks Connect until the door hears the open ask for the processor.
  bool PressConnect() {
    const int asked = door.Asks();
    return platform::ui::testing::AskUntil([&] { ClickButton(IDC_CONNECT); }, [&] { return door.Asks() > asked; });
  }
  bool Connected(int pluginInfoBefore) {
    EXPECT_TRUE(door.CatchUp());
    return door.PluginInfoRequests() > pluginInfoBefore;
  }
  // Says that an attempt is tried again, and why.
  static void Again(int attempt, const char* why) {
    std::printf("attempt %d: %s; trying again\n", attempt + 1, why);
    std::fflush(stdout);
  }

  platform::testing::TestEnvironment env;
  qzsdk::testing::EmulatorOnLoopback emulator{env};
  qzsdk::testing::EmulatorDoor door;
  Desktop desktop;
  std::unique_ptr<platform::ChildProcess> program;
  XWindow window = 0;
};

// The window answers the window manager and takes a move while the open waits; opened once
// it has, the door lets the emulator hear the open, and the program connects to it.
TEST_F(PlugrunnerConnecting, TheWindowAnswersAndMovesWhileConnectWaitsThenConnects) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    door.Shut();
    const int pluginInfoBefore = door.PluginInfoRequests();
    ASSERT_TRUE(PressConnect());
    ScreenRect moved = desktop.OuterRect(window);
    moved.left += attempt % 2 ? -40 : 40;
    moved.top += 30;
    ASSERT_TRUE(platform::ui::testing::AskUntil([&] { desktop.MoveOuter(window, moved); },
                                                [&] { return desktop.OuterRect(window) == moved; }));
    ASSERT_TRUE(desktop.Answers(window, kLimitMs)) << "the window is frozen";
    door.Open();
    // Connected, or the open ran out (its port given back) before the window answered.
    ASSERT_TRUE(WaitFor([&] { return door.PluginInfoRequests() > pluginInfoBefore || emulator.ReceivePortFree(); }));
    if (Connected(pluginInfoBefore)) return;
    Again(attempt, "the open gave up before the window answered");
  }
  FAIL() << "the window answered only once the open had given up, " << kAttempts << " times";
}

// Disconnect clicked while the open waits ends the attempt before the open could connect,
// and gives its port back.
TEST_F(PlugrunnerConnecting, DisconnectClickedWhileConnectWaitsEndsTheAttempt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    door.Shut(kAsksHeldWhileItMustAnswer);
    const int pluginInfoBefore = door.PluginInfoRequests();
    ASSERT_TRUE(PressConnect());
    ClickButton(IDC_DISCONNECT);
    ASSERT_TRUE(WaitFor([&] { return emulator.ReceivePortFree(); })) << "the attempt keeps its socket";
    // Connected first, the click disconnected it: taken in only once the open had returned.
    if (!Connected(pluginInfoBefore)) return;
    Again(attempt, "the open connected before the click was taken in");
  }
  FAIL() << "Disconnect was taken in only once the open had connected, " << kAttempts << " times";
}

struct WayOut {
  const char* name;
  std::function<void(Desktop&, platform::ChildProcess&, XWindow)> end;
};

// Each way the program ends while the open waits ends it at once: it exits as its close box
// ends it (status 0) before the attempt could connect, and nothing of it holds the port.
TEST_F(PlugrunnerConnecting, EndingTheProgramWhileConnectWaitsEndsItAtOnce) {
  const std::vector<WayOut> waysOut{
      {"close box", [](Desktop& desktop, platform::ChildProcess&, XWindow w) { desktop.Close(w); }},
      {"SIGTERM", [](Desktop&, platform::ChildProcess& p, XWindow) { p.Terminate(); }},
      {"Escape",
       [](Desktop& desktop, platform::ChildProcess&, XWindow w) {
         ASSERT_TRUE(desktop.ActivateUntilActive(w));
         desktop.TypeKey("Escape");
       }},
  };
  for (const WayOut& way : waysOut) {
    SCOPED_TRACE(way.name);
    bool endedWhileWaiting = false;
    for (int attempt = 0; attempt < kAttempts && !endedWhileWaiting; ++attempt) {
      door.Shut(kAsksHeldWhileItMustAnswer);
      const int pluginInfoBefore = door.PluginInfoRequests();
      ASSERT_NO_FATAL_FAILURE(Start());
      ASSERT_TRUE(PressConnect());
      way.end(desktop, *program, window);
      ASSERT_TRUE(WaitFor([&] { return !program->IsRunning(); }, kLimitMs)) << "it does not end";
      EXPECT_EQ(program->ExitCode(), 0);
      EXPECT_TRUE(emulator.ReceivePortFree());
      endedWhileWaiting = !Connected(pluginInfoBefore);
      if (!endedWhileWaiting) Again(attempt, "the open connected before the program took its end in");
    }
    EXPECT_TRUE(endedWhileWaiting) << "it ended only once the open had connected, " << kAttempts << " times";
  }
}

// Connect and Disconnect clicked one right after the other, many times, as a user's quick
// second click comes while the open's thread has barely started, with nobody behind the door
// and then with the emulator: after each pair the program answers the window manager, the
// open has asked for the processor only a few times (Disconnect was taken in before it had
// waited three seconds) and the attempt gives its port back. The close box and a termination
// signal, each right after a Connect, then end the program at once with nothing held.
TEST_F(PlugrunnerConnecting, QuickConnectDisconnectPairsAreEachTakenInAtOnce) {
  constexpr int kPairs = 100;
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const bool serving : {false, true}) {
    SCOPED_TRACE(serving ? "the emulator behind the door" : "nobody behind the door");
    if (serving)
      door.Open();
    else
      door.Shut();
    for (int pair = 0; pair < kPairs; ++pair) {
      SCOPED_TRACE("pair " + std::to_string(pair + 1));
      const int asked = door.Asks();
      ClickButton(IDC_CONNECT);
      ClickButton(IDC_DISCONNECT);
      desktop.Sync();
      ASSERT_TRUE(desktop.Answers(window, kLimitMs)) << "the window is frozen";
      ASSERT_TRUE(WaitFor([&] { return emulator.ReceivePortFree(); })) << "the attempt keeps its port";
      ASSERT_TRUE(door.CatchUp());
      ASSERT_LT(door.Asks() - asked, kAsksHeldWhileItMustAnswer)
          << "Disconnect was taken in only once the open had waited";
    }
  }
  const std::vector<WayOut> waysOut{
      {"close box", [](Desktop& desktop, platform::ChildProcess&, XWindow w) { desktop.Close(w); }},
      {"SIGTERM", [](Desktop&, platform::ChildProcess& p, XWindow) { p.Terminate(); }},
  };
  for (const WayOut& way : waysOut) {
    SCOPED_TRACE(way.name);
    if (!program->IsRunning()) ASSERT_NO_FATAL_FAILURE(Start());
    ClickButton(IDC_CONNECT);
    desktop.Sync();
    way.end(desktop, *program, window);
    ASSERT_TRUE(WaitFor([&] { return !program->IsRunning(); }, kLimitMs)) << "it does not end";
    EXPECT_EQ(program->ExitCode(), 0);
    EXPECT_TRUE(emulator.ReceivePortFree());
  }
}

}  // namespace
