// The dialog on the offscreen platform with the scripted library: connecting (also while
// the open waits), the enables, the command line and upload through the controls, log
// messages from the library's thread, the saved lists, and every instance closed on every
// way out.
#include "Plugrunner/PlugrunnerDlg.h"
#include "Plugrunner/sdk/testing/ScriptedSdk.h"
#include "instlib/app/OvoApp.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace {

using platform::ui::testing::MessageBoxRecorder;
using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;
using Lines = std::vector<std::string>;

class PlugrunnerDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    app.InitApp("Plugrunner");
    Open();
  }
  void Open() {
    dialog = std::make_unique<CPlugrunnerDlg>();
    ASSERT_TRUE(dialog->Create(nullptr));
  }
  void Click(int id) { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Type(int id, const char* text) { dialog->GetDlgItem(id)->SetWindowText(text); }
  std::string Text(int id) const { return dialog->GetDlgItem(id)->GetWindowText().GetString(); }
  bool Enabled(int id) const { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  Lines Entries(int id) const {
    auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
    Lines entries;
    CString text;
    for (int k = 0; k < combo->GetCount(); ++k) {
      combo->GetLBText(k, text);
      entries.push_back(text.GetString());
    }
    return entries;
  }
  // Connect's open answers on a thread of its own: the attempt ends with a message.
  void ClickConnectAndWait() {
    Click(IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return !dialog->Connecting(); }));
  }
  void Connect() {
    ClickConnectAndWait();
    ASSERT_TRUE(Enabled(IDC_DISCONNECT));
  }

  platform::testing::TestEnvironment env;
  qzsdk::testing::ScriptedSdk sdk;
  COvoApp app;
  std::unique_ptr<CPlugrunnerDlg> dialog;
};

TEST_F(PlugrunnerDlgTest, ConnectingAsksForThePlugInAndEnablesByTheRunLevel) {
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  EXPECT_FALSE(Enabled(IDC_DISCONNECT));
  Connect();
  EXPECT_EQ(sdk.Calls(), (Lines{"open 0", "type 0", "ext 0 6 "}));
  EXPECT_EQ(Text(IDC_STATUS), "Udp real-time interface to Tavrel (7.08.09.10) successfully initialized\n");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Standby");
  EXPECT_FALSE(Enabled(IDC_CONNECT));
  EXPECT_TRUE(Enabled(IDC_RUN));
  EXPECT_FALSE(Enabled(IDC_STANDBY));
  EXPECT_FALSE(Enabled(IDC_COMMAND));  // no command typed
  EXPECT_FALSE(Enabled(IDC_UPLOAD));   // no file chosen

  sdk.SetRunLevel(50);
  EXPECT_TRUE(PumpUntil([&] { return Text(IDC_RUNLEVEL) == "Running"; }));  // the half-second timer
  EXPECT_TRUE(Enabled(IDC_STANDBY));
  Click(IDC_STANDBY);
  EXPECT_EQ(sdk.Calls().back(), "system 0 2");

  Click(IDC_DISCONNECT);
  EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  sdk.SetResult("open", QZSDK_TIMEOUT);
  ClickConnectAndWait();
  EXPECT_EQ(Text(IDC_STATUS), "Conection timeout error");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  EXPECT_FALSE(Enabled(IDC_DISCONNECT));
}

// While the open waits for the instrument the window is the user's: it says so, offers only
// Disconnect, which ends the attempt, and neither the half-second timer nor Enter asks the
// library anything. An attempt left to run connects as before.
TEST_F(PlugrunnerDlgTest, WhileConnectWaitsOnlyDisconnectIsOfferedAndEndsTheAttempt) {
  sdk.HoldOpens();
  Click(IDC_CONNECT);
  EXPECT_EQ(Text(IDC_STATUS), "Connecting...");
  ASSERT_TRUE(PumpUntil([&] { return sdk.OpensWaiting() == 1; }));
  Type(IDC_COMMAND_LIST, "run");
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(dialog->Connecting());
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  EXPECT_TRUE(Enabled(IDC_DISCONNECT));
  for (int id : {IDC_CONNECT, IDC_INSTANCE_LIST, IDC_RUN, IDC_STANDBY, IDC_REBOOT, IDC_FILE_LIST, IDC_BROWSE,
                 IDC_UPLOAD, IDC_COMMAND_LIST, IDC_COMMAND})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(sdk.Calls(), Lines{"open 0"});

  Click(IDC_DISCONNECT);
  EXPECT_FALSE(dialog->Connecting());
  EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  EXPECT_TRUE(Enabled(IDC_INSTANCE_LIST));
  EXPECT_FALSE(Enabled(IDC_DISCONNECT));
  // The attempt ends soon after, without the window waiting for it; its answer changes nothing.
  EXPECT_TRUE(PumpUntil([&] { return sdk.OpensWaiting() == 0 && dialog->AttemptsOver(); }));
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
  EXPECT_EQ(sdk.Calls(), Lines{"open 0"});

  sdk.ClearCalls();
  Click(IDC_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return sdk.OpensWaiting() == 1; }));
  sdk.ReleaseOpens();
  ASSERT_TRUE(PumpUntil([&] { return Enabled(IDC_RUN); }));
  EXPECT_EQ(sdk.Calls(), (Lines{"open 0", "type 0", "ext 0 6 "}));
  EXPECT_EQ(Text(IDC_STATUS), "Udp real-time interface to Tavrel (7.08.09.10) successfully initialized\n");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Standby");
  EXPECT_TRUE(Enabled(IDC_INSTANCE_LIST));
}

// Where a Connect's thread is held, and how the test knows it is held there and lets it go.
struct HeldConnect {
  const char* where;
  std::function<void(qzsdk::testing::ScriptedSdk&)> hold;
  std::function<bool(const qzsdk::testing::ScriptedSdk&)> held;  // null: the thread has ended
  std::function<void(qzsdk::testing::ScriptedSdk&)> letGo;
  bool endedByAClose = false;  // the hold is a wait that a close of the instance ends
};

// A thread held at one of the library's own steps hears nothing, as one the machine gives no
// time; it goes on by itself after `limit`, so a window that waits for it is not stuck for
// good (the test then fails).
HeldConnect HeldAtStep(const char* where, qzsdk::OpenStep step,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return {where, [step, limit](auto& sdk) { sdk.HoldNextOpenAt(step, limit); },
          [](const auto& sdk) { return sdk.OpenHeld(); }, [](auto& sdk) { sdk.LetOpenGo(); }};
}

// The connection waiting for an instrument that does not answer: a close ends the wait.
const HeldConnect kWaitingForTheInstrument{
    "the connection waits for the instrument", [](auto& sdk) { sdk.HoldOpens(); },
    [](const auto& sdk) { return sdk.OpensWaiting() == 1; }, [](auto& sdk) { sdk.ReleaseOpens(); }, true};

// Disconnect pressed while a Connect's thread is held at each point of its start, or once it
// has ended with its answer posted but not taken in by the window: the window answers at once
// (the thread is still held when the click returns), shows the instance closed with Connect
// offered, and the attempt ends once the thread goes on, leaving nothing open and changing
// nothing on the screen; the next Connect connects as ever.
TEST_F(PlugrunnerDlgTest, DisconnectAtEachPointOfAConnectsStartAnswersAtOnceAndEndsIt) {
  const std::vector<HeldConnect> points{
      HeldAtStep("the open is called, the instance not taken up yet", qzsdk::OpenStep::Called),
      HeldAtStep("the instance is taken up, its connection not asked yet", qzsdk::OpenStep::TakenUp),
      kWaitingForTheInstrument,
      HeldAtStep("the instrument has answered, the instance not updated yet", qzsdk::OpenStep::Answered),
      HeldAtStep("the instance is open, the open not returned yet", qzsdk::OpenStep::Returning),
      {"the attempt has answered, the window not taken the answer in yet", [](auto&) {}, nullptr, [](auto&) {}},
  };
  const auto expectClosed = [&] {
    EXPECT_FALSE(dialog->Connecting());
    EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
    EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
    EXPECT_TRUE(Enabled(IDC_CONNECT));
    EXPECT_TRUE(Enabled(IDC_INSTANCE_LIST));
    for (int id : {IDC_DISCONNECT, IDC_RUN, IDC_STANDBY, IDC_COMMAND_LIST, IDC_UPLOAD}) EXPECT_FALSE(Enabled(id)) << id;
  };
  for (const HeldConnect& point : points) {
    SCOPED_TRACE(point.where);
    sdk.ClearCalls();
    point.hold(sdk);
    Click(IDC_CONNECT);
    if (point.held) {
      ASSERT_TRUE(PumpUntil([&] { return point.held(sdk); }));
    } else {
      // Not pumping: the answer stays posted.
      for (int waited = 0; !dialog->AttemptsOver() && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(dialog->AttemptsOver() && dialog->Connecting());
    }
    Click(IDC_DISCONNECT);
    if (point.held && !point.endedByAClose) {
      EXPECT_TRUE(point.held(sdk)) << "Disconnect waited for the Connect's thread";
    }
    expectClosed();

    point.letGo(sdk);
    ASSERT_TRUE(PumpUntil([&] { return dialog->AttemptsOver() && sdk.OpensWaiting() == 0; }))
        << "the attempt does not end";
    EXPECT_EQ(sdk.Connections(), 0) << "the attempt left its instance open";
    PumpUntil([] { return false; }, 200);  // the attempt's own answer, had it posted one
    expectClosed();
    for (const std::string& call : sdk.Calls()) EXPECT_TRUE(call == "open 0" || call == "close 0") << call;

    sdk.ClearCalls();
    Connect();
    EXPECT_EQ(sdk.Calls(), (Lines{"open 0", "type 0", "ext 0 6 "}));
    Click(IDC_DISCONNECT);
  }
}

// Connect pressed again while a cancelled attempt still holds the instance: the new attempt
// waits for it to end and never meets its close; cancelled before that, it opens nothing.
TEST_F(PlugrunnerDlgTest, AConnectAfterACancelledOneWaitsForItsEnd) {
  sdk.HoldNextOpenAt(qzsdk::OpenStep::TakenUp, std::chrono::seconds(20));
  Click(IDC_CONNECT);
  ASSERT_TRUE(PumpUntil([&] { return sdk.OpenHeld(); }));
  Click(IDC_DISCONNECT);
  Click(IDC_CONNECT);  // cancelled before it could begin
  EXPECT_EQ(Text(IDC_STATUS), "Connecting...");
  Click(IDC_DISCONNECT);
  EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
  Click(IDC_CONNECT);  // the one to connect
  EXPECT_TRUE(dialog->Connecting());
  EXPECT_TRUE(sdk.OpenHeld());
  sdk.LetOpenGo();
  ASSERT_TRUE(PumpUntil([&] { return !dialog->Connecting(); }));
  EXPECT_EQ(Text(IDC_STATUS), "Udp real-time interface to Tavrel (7.08.09.10) successfully initialized\n");
  EXPECT_TRUE(Enabled(IDC_DISCONNECT));
  // The first open, ended by its close or closed once it had connected; none of the second;
  // the third, which connected.
  Lines calls = sdk.Calls();
  if (calls.size() > 1 && calls[1] == "close 0") calls.erase(calls.begin() + 1);
  EXPECT_EQ(calls, (Lines{"open 0", "open 0", "type 0", "ext 0 6 "})) << ::testing::PrintToString(sdk.Calls());
  EXPECT_EQ(sdk.Connections(), 1);
}

// The library answers a time-out once the instrument has been silent for seconds: the
// dialog shows the link as lost but keeps the instance, so an instrument that answers again
// is shown again with no new Connect; Connect gives a lost link up and opens anew.
TEST_F(PlugrunnerDlgTest, ALostLinkIsKeptAndShownAgainWhenTheInstrumentAnswers) {
  Connect();
  const std::string connected = Text(IDC_STATUS);
  const auto closed = [&] {
    const Lines calls = sdk.Calls();
    return std::find(calls.begin(), calls.end(), "close 0") != calls.end();
  };
  sdk.ClearCalls();
  sdk.SetResult("version", QZSDK_TIMEOUT);
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  EXPECT_EQ(Text(IDC_STATUS), "Conection timeout error");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  for (int id : {IDC_DISCONNECT, IDC_RUN, IDC_STANDBY, IDC_REBOOT, IDC_UPLOAD, IDC_COMMAND_LIST, IDC_COMMAND})
    EXPECT_FALSE(Enabled(id)) << id;
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  EXPECT_FALSE(closed()) << "the lost link is kept";

  sdk.SetResult("version", QZSDK_SUCCESS);
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Standby");
  EXPECT_EQ(Text(IDC_STATUS), connected);
  EXPECT_TRUE(Enabled(IDC_DISCONNECT));
  EXPECT_TRUE(Enabled(IDC_RUN));
  EXPECT_FALSE(Enabled(IDC_CONNECT));
  EXPECT_FALSE(closed());

  sdk.SetResult("version", QZSDK_TIMEOUT);
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  sdk.SetResult("version", QZSDK_SUCCESS);
  sdk.ClearCalls();
  ClickConnectAndWait();
  EXPECT_EQ(sdk.Calls(), (Lines{"close 0", "open 0", "type 0", "ext 0 6 "}));
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Standby");
  EXPECT_EQ(Text(IDC_STATUS), connected);
}

// Escape, the close box and the dialog's end each end a Connect's attempt before they
// return, while its connection waits for the instrument and while its thread has called the
// open but is given no time before the open takes the instance up (it goes on after a
// while): no open left waiting, nothing open, no thread of the dialog's left running.
TEST_F(PlugrunnerDlgTest, EveryWayOutEndsAConnectsAttempt) {
  const std::vector<std::pair<const char*, std::function<void()>>> waysOut{
      {"Escape", [&] { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"close box", [&] { dialog->SendMessage(WM_CLOSE); }},
      {"end of the dialog", [&] { dialog.reset(); }},
  };
  const std::vector<HeldConnect> points{
      kWaitingForTheInstrument,
      HeldAtStep("the open is called, the instance not taken up yet", qzsdk::OpenStep::Called,
                 std::chrono::milliseconds(300)),
  };
  sdk.HoldOpens();  // an open that gets as far waits for the instrument
  for (const HeldConnect& point : points) {
    for (const auto& [way, end] : waysOut) {
      SCOPED_TRACE(std::string(way) + ", " + point.where);
      if (!dialog) Open();
      point.hold(sdk);
      Click(IDC_CONNECT);
      ASSERT_TRUE(PumpUntil([&] { return point.held(sdk); }));
      end();
      EXPECT_EQ(sdk.OpensWaiting(), 0);
      EXPECT_EQ(sdk.Connections(), 0);
      if (dialog) {
        EXPECT_FALSE(dialog->Connecting());
        EXPECT_TRUE(dialog->AttemptsOver());
      }
      dialog.reset();
      EXPECT_EQ(qzSdkClose(0), QZSDK_ALREADY_CLOSED) << "an open is left under way";
    }
  }
  EXPECT_EQ(sdk.Calls(), Lines(6, "open 0"));
}

TEST_F(PlugrunnerDlgTest, TheCommandLineAndUploadGoThroughTheControls) {
  MessageBoxRecorder boxes;
  Connect();
  sdk.ClearCalls();
  Type(IDC_COMMAND_LIST, "instance,0,run");
  Click(IDC_COMMAND);
  EXPECT_EQ(sdk.Calls(), Lines{"ext 0 0 run"});
  EXPECT_EQ(Entries(IDC_COMMAND_LIST), Lines{"instance,0,run"});
  EXPECT_EQ(Text(IDC_COMMAND_LIST), "");  // emptied for the next line

  // An input error keeps the line for correcting it.
  Type(IDC_COMMAND_LIST, "instance,7");
  Click(IDC_COMMAND);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Parameter/Value 7 is invalid");
  EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(Text(IDC_COMMAND_LIST), "instance,7");

  sdk.ClearCalls();
  Type(IDC_FILE_LIST, "/src/fir.c lowpass.c");
  dialog->SendMessage(WM_TIMER, kStateTimer, 0);
  ASSERT_TRUE(Enabled(IDC_UPLOAD));
  Click(IDC_UPLOAD);
  EXPECT_EQ(sdk.Calls(), (Lines{"ext 0 1 /src/fir.c", "ext 0 0 mv fir.c lowpass.c"}));
  EXPECT_EQ(Entries(IDC_FILE_LIST)[0], "/src/fir.c lowpass.c");
}

// The history keeps lines that were sent: one that stopped on an input error (a text too
// long for the library after a command that went out) stays in the edit for correcting
// and out of the history, also when the dialog is opened again.
TEST_F(PlugrunnerDlgTest, ALineStoppedByAnInputErrorStaysOutOfTheHistory) {
  MessageBoxRecorder boxes;
  Connect();
  Type(IDC_COMMAND_LIST, "stop");
  Click(IDC_COMMAND);
  ASSERT_EQ(Entries(IDC_COMMAND_LIST), Lines{"stop"});
  sdk.ClearCalls();
  const std::string line = "run," + std::string(200, 'x');
  Type(IDC_COMMAND_LIST, line.c_str());
  Click(IDC_COMMAND);
  EXPECT_EQ(sdk.Calls(), Lines{"ext 0 0 run"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
  EXPECT_EQ(Entries(IDC_COMMAND_LIST), Lines{"stop"});
  EXPECT_EQ(Text(IDC_COMMAND_LIST), line);
  dialog->SendMessage(WM_CLOSE);
  dialog.reset();
  Open();
  EXPECT_EQ(Entries(IDC_COMMAND_LIST), Lines{"stop"});
}

// The title bar and the task bar show the program's picture.
TEST_F(PlugrunnerDlgTest, TheWindowHasTheProgramsIcon) {
  EXPECT_FALSE(dialog->GetWidget()->windowIcon().isNull());
  EXPECT_EQ(IconResourceId(LoadIcon(IDR_MAINFRAME)), UINT(IDR_MAINFRAME));
}

TEST_F(PlugrunnerDlgTest, AThousandMessagesFromTheLibrarysThreadArriveInOrderCutTo250Lines) {
  Connect();
  Lines texts;
  for (int k = 0; k < 1000; ++k) texts.push_back("line " + std::to_string(k));
  ASSERT_TRUE(sdk.FireLogs(0, 2, texts));
  ASSERT_TRUE(sdk.FireLogs(0, 6, {"hidden"}));  // after the others, on the same thread
  sdk.WaitFired(0);
  ASSERT_TRUE(PumpUntil([&] { return dialog->OutputText().find("line 999") != std::string::npos; }));
  const std::string output = dialog->OutputText();
  Lines expected(texts.end() - 251, texts.end());
  std::string joined;
  for (const std::string& line : expected) joined += (joined.empty() ? "" : "\n") + line;
  EXPECT_EQ(output, joined);
  std::string shown;  // the edit control's lines end in CR LF
  for (char c : joined) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Text(IDC_OUTPUT), shown);

  // "clear" empties the window.
  Type(IDC_COMMAND_LIST, "command,clear");
  Click(IDC_COMMAND);
  EXPECT_EQ(Text(IDC_OUTPUT), "");
}

TEST_F(PlugrunnerDlgTest, DisconnectingDuringABurstNeitherWaitsForeverNorDeliversLater) {
  Connect();
  ASSERT_TRUE(sdk.FireLogs(0, 2, Lines(200000, "burst")));
  ASSERT_TRUE(PumpUntil([&] { return dialog->OutputText().find("burst") != std::string::npos; }));
  Click(IDC_DISCONNECT);
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  // What was queued before the close still shows; nothing comes after it.
  PumpUntil([] { return false; }, 200);
  const std::string settled = dialog->OutputText();
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(dialog->OutputText(), settled);
}

TEST_F(PlugrunnerDlgTest, EscapeClosesEveryInstanceTheDialogOpened) {
  Connect();
  auto* instances = static_cast<CComboBox*>(dialog->GetDlgItem(IDC_INSTANCE_LIST));
  instances->SetCurSel(2);
  ClickConnectAndWait();
  EXPECT_EQ(dialog->SdkInstance(), 2u);
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  const Lines calls = sdk.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "close 0"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "close 2"), calls.end());
}

TEST_F(PlugrunnerDlgTest, TheFileListAndTheCommandHistoryComeBackAtTheNextStart) {
  Connect();
  for (const char* line : {"first", "second", "third"}) {
    Type(IDC_COMMAND_LIST, line);
    Click(IDC_COMMAND);
  }
  sdk.SetRunLevel(30);
  for (const char* file : {"/src/b.c", "/src/a.c"}) {
    Type(IDC_FILE_LIST, file);
    Click(IDC_UPLOAD);
  }
  const Lines commands = Entries(IDC_COMMAND_LIST), files = Entries(IDC_FILE_LIST);
  EXPECT_EQ(commands, (Lines{"third", "second", "first"}));
  EXPECT_EQ(files, (Lines{"/src/a.c", "/src/b.c"}));
  dialog->SendMessage(WM_CLOSE);
  EXPECT_NE(sdk.Calls().back().find("close 0"), std::string::npos);

  dialog.reset();
  Open();
  EXPECT_EQ(Entries(IDC_COMMAND_LIST), commands);
  EXPECT_EQ(Entries(IDC_FILE_LIST), files);  // the list sorts them
  EXPECT_EQ(Text(IDC_FILE_LIST), "/src/a.c");
}

}  // namespace
