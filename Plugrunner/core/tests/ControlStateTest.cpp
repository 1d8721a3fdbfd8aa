// The texts and enables the dialog shows, and how the library's answers become them.
#include "Plugrunner/core/ControlState.h"
#include "Plugrunner/core/PlugrunnerTexts.h"
#include "Plugrunner/sdk/testing/ScriptedSdk.h"

#include <gtest/gtest.h>

namespace {

// Checks both ends of the result tables: 2 and -29 are the last codes with a text of their own, 3
// and -30 the first beyond them. The codes between guard against a shifted table, where one
// missing entry would move all later texts.
TEST(Texts, EveryResultHasItsStatusText) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Success"},
      {1, "Library is already opened"},
      {2, "Library is already closed"},
      {3, "Unexpected error"},
      {-1, "Not implemented"},
      {-4, "Interface is closed cannot do this operation"},
      {-7, "NUnable to open Nexora interface"},
      {-9, "Unable to open UDP port"},
      {-14, "Comment too long or invalid"},
      {-21, "Cannot open file"},
      {-28, "Conection timeout error"},
      {-29, "Resource is busy"},
      {-30, "Unexpected error"},
  };
  for (const auto& [code, text] : cases) EXPECT_STREQ(plugrunner::SdkResultText(code), text) << code;
  EXPECT_STREQ(plugrunner::RunLevelText(10), "Startup");
  EXPECT_STREQ(plugrunner::RunLevelText(30), "Standby");
  EXPECT_STREQ(plugrunner::RunLevelText(50), "Running");
  // -1 is the level of an instrument that is not connected; 20 lies between two known levels and
  // must not be rounded to either.
  EXPECT_STREQ(plugrunner::RunLevelText(-1), "Unknown State");
  EXPECT_STREQ(plugrunner::RunLevelText(20), "Unknown State");
  EXPECT_EQ(plugrunner::ConnectedText(2, 1, 7, 8, 9, 10),
            "Udp real-time interface to Tavrel (7.08.09.10) successfully initialized\n");
  // Both types are beyond the tables and print as empty, which leaves the leading blank and the
  // two blanks before the bracket.
  EXPECT_EQ(plugrunner::ConnectedText(9, 9, 1, 0, 0, 0), " real-time interface to  (1.00.00.00) successfully initialized\n");
}

// The expected sets are built up from the plain connected one, so each names just what its run
// level or texts add.
TEST(Enables, FollowTheConnectionTheRunLevelAndTheTexts) {
  using plugrunner::Enables;
  struct Case {
    bool connected;
    int64_t level;
    std::string command, file;
    Enables expected;
  };
  // Used with both texts filled in: without a connection they enable nothing.
  Enables closed;
  closed.connect = true;
  Enables connected;
  connected.disconnect = connected.reboot = connected.browse = connected.fileList = connected.commandList = true;
  Enables standbyWithTexts = connected;
  standbyWithTexts.command = standbyWithTexts.run = standbyWithTexts.upload = true;
  // A file is typed in this case and upload still stays off, since the level is 50 and not 30.
  Enables running = connected;
  running.standby = true;
  Enables startupWithFile = connected;
  startupWithFile.standby = true;  // the way out of start-up
  const Case cases[] = {
      {false, -1, "run", "/src/fir.c", closed},
      {true, 30, "", "", [&] { Enables e = connected; e.run = true; return e; }()},
      {true, 30, "run", "/src/fir.c", standbyWithTexts},
      {true, 50, "", "/src/fir.c", running},  // upload only in standby
      {true, 10, "", "/src/fir.c", startupWithFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_TRUE(plugrunner::ComputeEnables(c.connected, c.level, c.command, c.file) == c.expected);
  }
}

TEST(InstrumentState, AClosedInstanceIsNotConnectedAndOtherFailuresAreErrors) {
  qzsdk::testing::ScriptedSdk sdk;
  // Read before any open: the closed instance must give the default state, with no error.
  plugrunner::InstrumentState state = plugrunner::ReadInstrumentState(0);
  EXPECT_FALSE(state.connected);
  EXPECT_EQ(state.runLevel, -1);
  EXPECT_FALSE(state.error);

  const qzSdkConnection where{};
  ASSERT_EQ(qzSdkOpen(0, 0, &where), QZSDK_SUCCESS);
  sdk.SetRunLevel(50);
  state = plugrunner::ReadInstrumentState(0);
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.runLevel, 50);

  // The version still succeeds, so this error comes from the second question, the run level.
  sdk.SetResult("runlevel", QZSDK_BUSY);
  state = plugrunner::ReadInstrumentState(0);
  EXPECT_EQ(state.error, QZSDK_BUSY);
  // The run level is still set to fail, yet the version's error is the one reported: it is asked
  // first and its failure ends the reading.
  sdk.SetResult("version", QZSDK_UNKNOWN_ERROR);
  EXPECT_EQ(plugrunner::ReadInstrumentState(0).error, QZSDK_UNKNOWN_ERROR);
}

}  // namespace
