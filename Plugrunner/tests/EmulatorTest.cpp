// Plugrunner on a real X display with the processor emulator on loopback, through the
// library's UDP connection: the run level, standby and run, a command echoed into the
// output window (screenshot written to the tests folder for a look); and with nobody
// serving, the connection error and "Unknown State".
#include "Plugrunner/PlugrunnerDlg.h"
#include "Plugrunner/sdk/qzsdk.h"
#include "Plugrunner/sdk/testing/EmulatorOnLoopback.h"
#include "instlib/app/OvoApp.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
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
  // Connect's open answers on a thread of its own: the attempt ends with a message.
  void Connect() {
    Click(IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Connecting(); }));
  }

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
  EXPECT_FALSE(dialog.GetDlgItem(IDC_RUN)->IsWindowEnabled());
  ASSERT_TRUE(dialog.GetDlgItem(IDC_STANDBY)->IsWindowEnabled()) << "nothing leads out of start-up";

  Click(IDC_STANDBY);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Standby"));
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItem(IDC_RUN)->IsWindowEnabled(); }));
  Click(IDC_RUN);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Running"));
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItem(IDC_STANDBY)->IsWindowEnabled(); }));
  Click(IDC_STANDBY);
  ASSERT_TRUE(Shows(IDC_RUNLEVEL, "Standby"));

  const std::string source = env.folder() + "/fir.c";
  std::ofstream(source) << "int taps[3] = {1, 2, 1};\n";
  dialog.GetDlgItem(IDC_FILE_LIST)->SetWindowText(source.c_str());
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, CBN_EDITCHANGE), 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItem(IDC_UPLOAD)->IsWindowEnabled(); }));
  Click(IDC_UPLOAD);
  const std::string landed = env.rootFolder() + "/upload/fir.c";
  EXPECT_TRUE(PumpUntil([&] { return tavreltest::ReadFile(landed) == "int taps[3] = {1, 2, 1};\n"; }))
      << Text(IDC_STATUS) << emulator.Output();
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

}  // namespace
