#pragma once
// The real program playing recorded sets of its data folder as fast as it can, steered by a
// controller on loopback as a user's would: the program started with the processor running,
// the playback-control requests, and the reports that answer them.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tavreltest {

class PlaybackSession : public ::testing::Test {
 protected:
  // The sets a test plays, written into the data folder before the program starts.
  virtual void WriteSets() {}

  void SetUp() override {
    folder = env.folder() + "/recordings";
    mkdir(folder.c_str(), 0700);
    WriteSets();
    std::vector<std::string> arguments = client.NetworkOptions();
    arguments.insert(arguments.end(), {"--lockfile", "tavrel_playback_program", "--audio", "none", "-n", "-s",
                                       "--speed", "0", "--data-folder", folder});
    program = std::make_unique<Program>(env.folder(), arguments);
    ASSERT_TRUE(program->WaitForOutput("TAVREL Startup")) << program->Output();
    client.Take();
    ASSERT_TRUE(client.BringToRunning()) << program->Output();
  }
  void TearDown() override {
    if (!program || !program->running()) return;
    client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
  }

  void Control(uint16_t mode, uint64_t value = 0, const std::string& name = "") {
    qzPKT_TAVREL request{};
    request.mode = mode;
    request.value = value;
    request.speed = speed;
    snprintf(request.filename, sizeof request.filename, "%s", name.c_str());
    client.Send(request, qzTYPE_TAVREL_SET);
  }
  // Plays the range `start` to `end` (0: to the recording's end) at the speed the requests name.
  void SetRange(uint64_t start, uint64_t end) {
    qzPKT_TAVREL request{};
    request.mode = 0;
    request.startTime = start;
    request.endTime = end;
    request.speed = speed;
    client.Send(request, qzTYPE_TAVREL_SET);
  }
  // The packets up to the next playback report of that mode and kind (empty when none came).
  std::vector<Packet> UntilReport(uint16_t mode, uint16_t kind, int ms = 20000) {
    return client.CollectUntil(
        [&](const Packet& p) {
          if (p.header.chid != qzCHID_CONFIG || p.header.type != qzTYPE_TAVREL_REPORT) return false;
          const auto report = p.As<qzPKT_TAVREL>();
          return report.mode == mode && report.flags == kind;
        },
        ms);
  }
  // Opens a set of the data folder: the reports of the set closed and of the new one, then
  // the soft reset that starts it paused.
  void Open(const std::string& name) {
    Control(4, 0, name);
    ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    ASSERT_FALSE(UntilReport(3, 3).empty()) << program->Output();
    ASSERT_EQ(client.WaitForSystemReport().runlevel, qzRUNLEVEL_RUNNING) << program->Output();
  }
  // Channels 1 to `count` send their samples as they are, without the offset removal or a
  // filter, in the 30 kS/s group.
  void UnfilteredGroup(uint32_t count) {
    for (uint32_t chan = 1; chan <= count; ++chan) ASSERT_TRUE(SendUnfiltered(client, chan)) << program->Output();
  }

  // The speed each request names: 0 plays as fast as it can, as the program was started.
  float speed = 0;
  platform::testing::TestEnvironment env;
  Client client;
  std::unique_ptr<Program> program;
  std::string folder;
};

}  // namespace tavreltest
