// Linewarden and Pinwarden beside the real main program running headless on its
// simulated instrument (channel 535 a parallel digital input, 536 a serial input): each
// program file as the desktop starts it (one copy per instance, closing with the main
// program), and each dialog, in this test's process, attached to the main program's
// instance, showing an input value sent on the local ring and looped back by the pump.

#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/inputwatch/InputWatchDlg.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/SmallInstrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::SizeIs;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

struct Watch {
  const InputWatchProgram& program;
  const char* file;     // in build/bin
  const char* caption;
  uint32_t channel;     // the simulated instrument's input it shows
  uint32_t otherInput;  // the one it does not
  uint32_t word;
  const char* hex;
  const char* bits;
};

const Watch kWatches[] = {
    {kLinewardenProgram, "Linewarden", "Serial Input Value", 536, 535, 0x0141, "41", " 0100 0001"},
    {kPinwardenProgram, "Pinwarden", "Digital Input Value", 535, 536, 0x00FF, "00FF", " 0000 0000 1111 1111"},
};

void PrintTo(const Watch& watch, std::ostream* out) { *out << watch.file; }

class WatchProgram : public ::testing::TestWithParam<Watch> {};

TEST_P(WatchProgram, RunsOncePerInstanceAndClosesWithTheMainProgram) {
  const Watch& watch = GetParam();
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(qzIsChanSerial(536) && qzIsChanDigitalIn(535));
  auto program = utilities::testing::StartProgram(watch.file);
  ASSERT_TRUE(program);
  ASSERT_TRUE(WaitFor([&] { return WorkspaceEntriesOf(watch.program.program.workspaceKind).size() == 1; }));
  EXPECT_TRUE(platform::FindTopLevelWindow(watch.caption));

  auto second = utilities::testing::StartProgram(watch.file);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_THAT(WorkspaceEntriesOf(watch.program.program.workspaceKind), SizeIs(1));
  EXPECT_TRUE(program->IsRunning());

  utilities::testing::EndMainProgram(*nexora);
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_TRUE(platform::RegistryTree::CurrentUser().QueryDword(
      std::string("Software\\Veltrane\\") + watch.program.program.name + "\\Window", "Show"));
}

TEST_P(WatchProgram, ShowsAnInputValueTheMainProgramLoopsBack) {
  const Watch& watch = GetParam();
  platform::ui::testing::TestApplication();
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  COvoApp app;
  app.SetArguments({watch.program.program.name});
  app.InitApp(watch.program.program.name);
  {
    CqzDlg dialog(watch.program);
    ASSERT_TRUE(dialog.Create());
    auto text = [&](int id) {
      CString value;
      dialog.GetDlgItemText(id, value);
      return std::string(value.c_str());
    };
    const std::string placeholder = text(IDC_HEX_TEXT);
    // The other kind of input first: it must not show.
    auto other = utilities::testing::InputValue(watch.otherInput, 0x77);
    auto value = utilities::testing::InputValue(watch.channel, watch.word);
    ASSERT_EQ(qzSendLocalPacket(instlib::testing::Header(other), 0), qzRESULT_OK);
    ASSERT_EQ(qzSendLocalPacket(instlib::testing::Header(value), 0), qzRESULT_OK);
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return text(IDC_HEX_TEXT) != placeholder; }, 30000));
    EXPECT_EQ(text(IDC_HEX_TEXT), watch.hex);
    EXPECT_EQ(text(IDC_BIT_TEXT), watch.bits);
    dialog.DestroyWindow();
  }
  utilities::testing::EndMainProgram(*nexora);
}

INSTANTIATE_TEST_SUITE_P(Watches, WatchProgram, ::testing::ValuesIn(kWatches),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace
