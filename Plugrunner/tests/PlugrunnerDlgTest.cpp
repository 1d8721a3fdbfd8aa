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
#include <functional>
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
  EXPECT_EQ(sdk.OpensWaiting(), 0);
  EXPECT_FALSE(dialog->Connecting());
  EXPECT_EQ(Text(IDC_STATUS), "Interface closed successfully");
  EXPECT_TRUE(Enabled(IDC_CONNECT));
  EXPECT_TRUE(Enabled(IDC_INSTANCE_LIST));
  EXPECT_FALSE(Enabled(IDC_DISCONNECT));
  // The ended attempt's answer, already posted, changes nothing.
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

// Escape, the close box and the dialog's end each end a waiting attempt before they return:
// no open left waiting, no thread of the dialog's left running.
TEST_F(PlugrunnerDlgTest, EveryWayOutEndsAWaitingConnect) {
  const std::vector<std::pair<const char*, std::function<void()>>> waysOut{
      {"Escape", [&] { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"close box", [&] { dialog->SendMessage(WM_CLOSE); }},
      {"end of the dialog", [&] { dialog.reset(); }},
  };
  sdk.HoldOpens();
  for (const auto& [way, end] : waysOut) {
    SCOPED_TRACE(way);
    if (!dialog) Open();
    Click(IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return sdk.OpensWaiting() == 1; }));
    end();
    EXPECT_EQ(sdk.OpensWaiting(), 0);
    if (dialog) EXPECT_FALSE(dialog->Connecting());
    dialog.reset();
  }
  EXPECT_EQ(sdk.Calls(), (Lines{"open 0", "open 0", "open 0"}));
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
