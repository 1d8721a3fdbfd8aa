// Plugrunner on a real X display with the processor emulator on loopback, through the
// library's UDP connection: the run level, standby and run, a command echoed into the
// output window (screenshot written to the tests folder for a look); a link silent for
// seconds shown as lost and back once the emulator answers again; with nobody serving, the
// connection error and "Unknown State"; and Connect and Disconnect clicked one right after the
// other many times, with nobody serving and with the emulator.
#include "Plugrunner/PlugrunnerDlg.h"
#include "Plugrunner/core/PlugrunnerTexts.h"
#include "Plugrunner/sdk/qzsdk.h"
#include "Plugrunner/sdk/testing/EmulatorDoor.h"
#include "Plugrunner/sdk/testing/EmulatorOnLoopback.h"
#include "instlib/app/OvoApp.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <fstream>
#include <functional>
#include <QPixmap>
#include <QWidget>

namespace {

using platform::ui::testing::PumpUntil;
using platform::ui::testing::TestApplication;

class PlugrunnerEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    app.InitApp("Plugrunner");
  }
  void Click(int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  std::string Text(int id) const { return dialog.GetDlgItem(id)->GetWindowText().GetString(); }
  bool Shows(int id, const std::string& text) {
    return PumpUntil([&] { return Text(id) == text; });
  }
  bool Enabled(int id) const { return dialog.GetDlgItem(id)->IsWindowEnabled(); }
  // Connect's open answers on a thread of its own: the attempt ends with a message.
  void Connect() {
    Click(IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Connecting(); }));
  }
  // Clicks `button` once the dialog offers it, until `reached` holds. A click the library
  // refused with a time-out (a busy machine gave the emulator no time for seconds, so the
  // link had gone silent) changed nothing: as a user would, the test clicks again once the
  // dialog offers the button again. A click taken whose effect has not shown within a few
  // seconds is asked again while the button is still offered (its request may be lost);
  // each button here asks for a state, so asking twice does no harm.
  bool ClickUntil(int button, const std::function<bool()>& reached) {
    using Clock = std::chrono::steady_clock;
    bool refused = true;  // not clicked yet
    Clock::time_point clicked{};
    return PumpUntil([&] {
      if (reached()) return true;
      if (!refused && Clock::now() - clicked > std::chrono::seconds(5)) refused = true;
      if (refused && Enabled(button)) {
        Click(button);
        clicked = Clock::now();
        refused = Text(IDC_STATUS) == plugrunner::SdkResultText(QZSDK_TIMEOUT);
      }
      return false;
    });
  }
  bool ClickUntilShown(int button, const std::string& runLevel) {
    return ClickUntil(button, [&] { return Text(IDC_RUNLEVEL) == runLevel; });
  }
  std::string Shown() const { return Text(IDC_RUNLEVEL) + " / " + Text(IDC_STATUS); }

  platform::testing::TestEnvironment env;
  COvoApp app;
  CPlugrunnerDlg dialog;
};

TEST_F(PlugrunnerEmulatorTest, ConnectsSwitchesRunLevelsAndShowsTheEchoedCommand) {
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.ShowWindow(SW_SHOW);
  Connect();
  // The emulator's own processor version between the brackets.
  EXPECT_EQ(Text(IDC_STATUS).rfind("Udp real-time interface to Tavrel (", 0), 0u) << Text(IDC_STATUS);
  EXPECT_NE(Text(IDC_STATUS).find(") successfully initialized\n"), std::string::npos);
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Startup");

  // Another program of the instrument brings it to standby; the dialog follows.
  ASSERT_EQ(qzSdkSystem(0, QZSDK_SYSTEM_STANDBY), QZSDK_SUCCESS);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Standby"));
  Click(IDC_RUN);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Running"));
  Click(IDC_STANDBY);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Standby"));

  dialog.GetDlgItem(IDC_COMMAND_LIST)->SetWindowText("hello extension");
  Click(IDC_COMMAND);
  EXPECT_TRUE(PumpUntil([&] { return dialog.OutputText().find("hello extension") != std::string::npos; }));

  const QImage shot = dialog.GetWidget()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(VELTRANE_TEST_DIR "/plugrunner_connected.png"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
  Click(IDC_DISCONNECT);
}

// The emulator started as its README says (uploads taken from this machine): from its
// start-up state the dialog alone brings it to standby and run and back, and uploads a
// source file to it in standby.
TEST_F(PlugrunnerEmulatorTest, FromStartUpTheDialogReachesStandbyAndRunAndUploadsInStandby) {
  qzsdk::testing::EmulatorOnLoopback emulator(env, {"--allow-upload", "127.0.0.1"});
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.ShowWindow(SW_SHOW);
  Connect();
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Startup")) << Text(IDC_STATUS);
  EXPECT_FALSE(Enabled(IDC_RUN));
  ASSERT_TRUE(Enabled(IDC_STANDBY)) << "nothing leads out of start-up";

  ASSERT_TRUE(ClickUntilShown(IDC_STANDBY, "Standby")) << Shown() << emulator.Output();
  ASSERT_TRUE(ClickUntilShown(IDC_RUN, "Running")) << Shown() << emulator.Output();
  ASSERT_TRUE(ClickUntilShown(IDC_STANDBY, "Standby")) << Shown() << emulator.Output();

  const std::string source = env.folder() + "/fir.c";
  std::ofstream(source) << "int taps[3] = {1, 2, 1};\n";
  dialog.GetDlgItem(IDC_FILE_LIST)->SetWindowText(source.c_str());
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, CBN_EDITCHANGE), 0);
  const std::string landed = env.rootFolder() + "/upload/fir.c";
  EXPECT_TRUE(ClickUntil(IDC_UPLOAD, [&] { return tavreltest::ReadFile(landed) == "int taps[3] = {1, 2, 1};\n"; }))
      << Shown() << emulator.Output();
  Click(IDC_DISCONNECT);
}

// A machine that gives the emulator no time for longer than a link may stay silent: the
// dialog shows the link as lost, and once the emulator answers again it shows its state
// again and takes clicks, with no new Connect.
TEST_F(PlugrunnerEmulatorTest, ALinkSilentForSecondsShowsAsLostAndComesBackByItself) {
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_TRUE(dialog.Create(nullptr));
  Connect();
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Startup")) << Text(IDC_STATUS);
  const std::string connected = Text(IDC_STATUS);

  emulator.HoldStill();
  const bool shownLost = Shows(IDC_RUNLEVEL, "Unknown State");
  const std::string whileHeld = Text(IDC_STATUS);
  const bool connectOffered = Enabled(IDC_CONNECT);
  const bool standbyOffered = Enabled(IDC_STANDBY);
  emulator.LetGo();
  ASSERT_TRUE(shownLost) << Shown();
  EXPECT_EQ(whileHeld, "Conection timeout error");
  EXPECT_TRUE(connectOffered);
  EXPECT_FALSE(standbyOffered);

  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Startup")) << Shown();
  EXPECT_EQ(Text(IDC_STATUS), connected);
  EXPECT_TRUE(Enabled(IDC_DISCONNECT));
  EXPECT_FALSE(Enabled(IDC_CONNECT));
  ASSERT_TRUE(ClickUntilShown(IDC_STANDBY, "Standby")) << Shown() << emulator.Output();
  Click(IDC_DISCONNECT);
}

// A processor quiet in its start-up state keeps the link; once it has ended, the dialog
// shows the link as lost within seconds: no run level, nothing to send, Connect again.
TEST_F(PlugrunnerEmulatorTest, WhenTheEmulatorEndsTheLinkShowsAsLost) {
  qzsdk::testing::EmulatorOnLoopback emulator(env);
  ASSERT_TRUE(emulator.Started()) << emulator.Output();
  ASSERT_TRUE(dialog.Create(nullptr));
  Connect();
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Startup")) << Text(IDC_STATUS);
  const std::string connected = Text(IDC_STATUS);
  // Quiet for longer than the link may be silent: still connected.
  PumpUntil([] { return false; }, 7000);
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Startup");
  EXPECT_EQ(Text(IDC_STATUS), connected);
  dialog.GetDlgItem(IDC_COMMAND_LIST)->SetWindowText("hello");
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMMAND_LIST, CBN_EDITCHANGE), 0);
  ASSERT_TRUE(dialog.GetDlgItem(IDC_COMMAND)->IsWindowEnabled());

  ASSERT_EQ(emulator.End(), 1);  // SIGTERM ends it as CTRL+C does
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Unknown State")) << Text(IDC_STATUS);
  EXPECT_EQ(Text(IDC_STATUS), "Conection timeout error");
  EXPECT_TRUE(dialog.GetDlgItem(IDC_CONNECT)->IsWindowEnabled());
  for (int id : {IDC_DISCONNECT, IDC_RUN, IDC_STANDBY, IDC_COMMAND, IDC_COMMAND_LIST, IDC_UPLOAD})
    EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
  // Connecting finds nobody.
  Connect();
  EXPECT_EQ(Text(IDC_STATUS), "Conection timeout error");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
}

TEST_F(PlugrunnerEmulatorTest, WithNobodyServingItSaysSoAndKnowsNoState) {
  qzsdk::testing::EmulatorOnLoopback nobody(env, {}, false);
  ASSERT_TRUE(dialog.Create(nullptr));
  Connect();
  EXPECT_EQ(Text(IDC_STATUS), "Conection timeout error");
  EXPECT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
  EXPECT_FALSE(dialog.GetDlgItem(IDC_DISCONNECT)->IsWindowEnabled());
}

// Connect and Disconnect clicked one right after the other, as a user's quick second click
// comes while the open's thread has barely started: each Disconnect is taken in at once (the
// open has asked for the processor only a few times of the twenty its wait would take) and
// leaves the instance closed, as the status and buttons say; the attempt gives its port back
// soon after, connected to nobody. With nobody serving and with the emulator, which the
// instance then still connects to.
TEST_F(PlugrunnerEmulatorTest, QuickConnectDisconnectPairsEndEachAttemptAtOnce) {
  constexpr int kPairs = 40;
  constexpr int kAsksInThreeSeconds = 12;  // the open asks every quarter second of its own clock
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.ShowWindow(SW_SHOW);
  for (const bool serving : {false, true}) {
    SCOPED_TRACE(serving ? "the emulator serving" : "nobody serving");
    qzsdk::testing::EmulatorOnLoopback emulator(env, {}, serving);
    ASSERT_TRUE(!serving || emulator.Started()) << emulator.Output();
    qzsdk::testing::EmulatorDoor door;  // counts the asks; nobody behind it until opened
    if (serving) door.Open();
    for (int pair = 0; pair < kPairs; ++pair) {
      SCOPED_TRACE("pair " + std::to_string(pair + 1));
      const int asked = door.Asks();
      Click(IDC_CONNECT);
      Click(IDC_DISCONNECT);
      ASSERT_EQ(Text(IDC_STATUS), plugrunner::kClosedText);
      ASSERT_FALSE(dialog.Connecting());
      ASSERT_TRUE(Enabled(IDC_CONNECT));
      ASSERT_FALSE(Enabled(IDC_DISCONNECT));
      ASSERT_TRUE(PumpUntil([&] { return dialog.AttemptsOver() && emulator.ReceivePortFree(); }))
          << "the attempt keeps its port";
      ASSERT_TRUE(door.CatchUp());
      ASSERT_LT(door.Asks() - asked, kAsksInThreeSeconds) << "Disconnect was taken in only once the open had waited";
      ASSERT_EQ(Text(IDC_STATUS), plugrunner::kClosedText);
      ASSERT_EQ(Text(IDC_RUNLEVEL), "Unknown State");
      ASSERT_TRUE(Enabled(IDC_CONNECT));
    }
    EXPECT_EQ(door.PluginInfoRequests(), 0) << "a cancelled attempt connected";
    if (!serving) continue;
    Connect();
    EXPECT_TRUE(Shows(IDC_RUNLEVEL, "Startup")) << Shown();
    Click(IDC_DISCONNECT);
  }
}

}  // namespace
