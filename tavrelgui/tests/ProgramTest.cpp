// TavrelGUI as the desktop starts it, beside the real main program running headless on
// its simulated instrument. The simulated instrument is no player, so TavrelGUI refuses
// it; then the test makes instrument 1 a player the way a player would announce itself
// (its processor record and playback state, sent through the local ring, which the main
// program loops back and stores), holds the main program still and reads TavrelGUI's
// start-up requests from the global transmit ring before the main program takes them.

#include "instlib/qzLib.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tavrelgui::testing::Decode;
using tavrelgui::testing::Modes;
using tavrelgui::testing::Request;

constexpr uint64_t Seconds(uint64_t s) { return s * 30000; }

using utilities::testing::EndMainProgram;
using utilities::testing::WaitFor;

std::unique_ptr<platform::ChildProcess> Start(const char* program, const std::string& errorFile = "") {
  return utilities::testing::StartProgram(program, {}, errorFile);
}

// The main program, attached to, with its simulated instrument's configuration stored and
// its packets counted.
std::unique_ptr<platform::ChildProcess> StartMainProgram() {
  auto nexora = utilities::testing::StartMainProgram();
  if (!nexora || !WaitFor([] { return qzGetStatusBuffer(0)->counts.total > 0; })) return nullptr;
  return nexora;
}

std::vector<Request> PlaybackRequestsWaiting() {
  std::vector<Request> requests;
  for (const Request& request : Decode(instlib::testing::PeekGlobalRing(0)))
    if (request.type == qzTYPE_TAVREL_SET) requests.push_back(request);
  return requests;
}

TEST(TavrelProgram, EndsWithAMessageWhenTheInstrumentIsNoPlayer) {
  platform::testing::TestEnvironment env;
  auto nexora = StartMainProgram();
  ASSERT_TRUE(nexora);
  const std::string errors = env.folder() + "/tavrelgui.err";
  auto gui = Start("TavrelGUI", errors);
  ASSERT_TRUE(gui);
  EXPECT_EQ(gui->Wait(), 1);
  // Offscreen, the box goes to standard error.
  EXPECT_THAT(platform::testing::ReadWholeFile(errors), HasSubstr("The first instrument is not a file player"));
  EXPECT_TRUE(nexora->IsRunning());
  EndMainProgram(*nexora);
}

TEST(TavrelProgram, StartsOnThePlayersCurrentFileAndClosesWithTheMainProgram) {
  platform::testing::TestEnvironment env;
  auto nexora = StartMainProgram();
  ASSERT_TRUE(nexora);

  // Instrument 1 announces itself as a player with a file open.
  const qzPKT_PROCINFO stored = qzGetCfgBuffer(0)->procinfo[0];
  qzPKT_PROCINFO processor = tavrelgui::testing::MakeProcessorRecord("Tavrel file player", &stored);
  ASSERT_EQ(qzSendLocalPacket(&processor.header, 0), 0);
  const std::string folder = platform::VeltraneRoot() + "/data/demo/";
  qzPKT_TAVREL state = tavrelgui::testing::MakeReport({.mode = 3, .flags = 3, .value = 0x0302, .name = folder + "Rec01.nev",
                                                        .length = Seconds(600), .start = Seconds(60), .end = Seconds(540)});
  ASSERT_EQ(qzSendLocalPacket(&state.header, 0), 0);
  ASSERT_TRUE(WaitFor([] {
    uint32_t flags = 0;
    qzGetInstrumentType(1, &flags, 0);
    return (flags & qzINSTTYPE_PLAYER) && qzGetTavrelConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, 0) == qzRESULT_OK;
  }));

  // The main program holds still, so TavrelGUI's requests wait in the ring to be read.
  ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
  auto gui = Start("TavrelGUI");
  ASSERT_TRUE(gui);
  std::vector<Request> sent;
  const bool started = WaitFor([&] {
    sent = PlaybackRequestsWaiting();
    return sent.size() >= 3 || !gui->IsRunning();
  });
  ASSERT_EQ(kill(nexora->Pid(), SIGCONT), 0);
  ASSERT_TRUE(started);
  ASSERT_THAT(Modes(sent), ElementsAre(5, 0, 1));
  EXPECT_EQ(sent[0].name, folder);
  for (const Request& request : {sent[1], sent[2]}) {
    EXPECT_EQ(request.name, "Rec01.nev");
    EXPECT_EQ(request.start, Seconds(60));
    EXPECT_EQ(request.end, Seconds(540));
    EXPECT_EQ(request.speed, 1.0f);
    EXPECT_EQ(request.instrument, 0);
  }
  EXPECT_EQ(sent[2].value, 0u);  // play
  EXPECT_TRUE(gui->IsRunning());

  // One copy per instance: a second start ends at once and leaves the first running.
  auto second = Start("TavrelGUI");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(gui->IsRunning());

  // The main program ends: TavrelGUI closes by itself and keeps its data folder.
  EndMainProgram(*nexora);
  EXPECT_EQ(gui->Wait(), 0);
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryString("Software\\Veltrane\\TavrelGUI\\General", "LastLocation"), folder);
  EXPECT_TRUE(user.QueryDword("Software\\Veltrane\\TavrelGUI\\Window", "Show"));
}

}  // namespace
