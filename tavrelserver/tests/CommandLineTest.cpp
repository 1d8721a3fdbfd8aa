// The command line of the real program: what ends it, with which status and text, and the
// single-instance lock.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using tavreltest::Client;
using tavreltest::Program;
using tavreltest::RunToEnd;

// Runs the real program and judges it from outside, by its exit status and the text it prints.
// Command lines that end by themselves go through RunToEnd, which gives both at once. Servers that
// stay up are held as Program objects: a test waits for "TAVREL Startup" before it sends a
// request, raises a signal or starts a rival, and then waits for the exit status.
class CommandLine : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test shares this object with another.
  platform::testing::TestEnvironment env;
};

TEST_F(CommandLine, OptionsThatEndTheProgramGiveTheirStatusAndText) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string text;  // expected in the output
  };
  // Status 0 is for text the user asked for, 1 for a refused command line. Texts are fragments,
  // but where one spans a line end, as with "invalid option -- 'x'" and the usage after it, it
  // also fixes the order and that nothing comes between. The empty list checks that the program
  // does not start without a file or device.
  const Case cases[] = {
      {{"-v"}, 0, "NSP Firmware v7.7.0 (protocol 4.1)\n"},
      {{"--version", "-n"}, 0, "NSP Firmware v7.7.0"},
      {{"--help"}, 0, "\nUsage: TavrelServer [options] file\n"},
      {{"-?"}, 0, "  --help         Display this usage screen\n\nTavrelServer is licensed"},
      {{}, 1, "Usage: TavrelServer [options] file\n"},
      {{"-x"}, 1, "invalid option -- 'x'\nUsage: TavrelServer"},
      {{"--no-residual-time"}, 1, "unrecognized option '--no-residual-time'\nUsage:"},
      {{"-D"}, 1, "option requires an argument -- 'D'\nUsage:"},
      {{"--device"}, 1, "option '--device' requires an argument\nUsage:"},
      {{"-D", "Bogus"}, 1, "Device type Bogus not supported!\n"},
      {{"--speed", "-1"}, 1, "speed option must be a valid, positive value \nor 0 to play as-fast-as-it-can\n"},
      {{"--speed=fast"}, 1, "speed option must be a valid"},
      {{"--speed=nan"}, 1, "speed option must be a valid"},
      {{"--max-digital=-5"}, 1, "max-digital option must be a valid, positive value\nor 0 to use 32764 as default\n-5\n"},
      {{"--max-digital=70000"}, 1, "or 0 to use 32764 as default\n70000\n"},
      {{"--max-digital=12x"}, 1, "or 0 to use 32764 as default\n12x\n"},
      {{"--sleep", "4"}, 1, "Sleep interval can only be a positive integer below 3ms\n"},
      {{"--sleep", "1ms"}, 1, "Sleep interval can only be a positive integer below 3ms\n"},
      {{"--network", "inst=127.0.0.1=5"}, 1, "Invalid networking option format\n"},
      {{"--network", "client=127.0.0.1"}, 1, "Invalid networking option format\n"},
      {{"--lockfile", "../../etc/x"}, 1, "Invalid lock name '../../etc/x'"},
      {{"--lockfile", ""}, 1, "Invalid lock name ''"},
      {{"--allow-upload", "everyone"}, 1, "Invalid upload peer address 'everyone'\n"},
      {{"--allow-control", "10.0.0.300"}, 1, "Invalid control peer address '10.0.0.300'\n"},
      {{"--route", "ain17=aout1"}, 1, "Invalid route option format\n"},
      {{"--audio", "speaker"}, 1, "Invalid audio format"},
      {{"--plugins", "../evil"}, 1, "Invalid plugin name"},
      {{"-r", "file.ns5"}, 1, "Running in Halvix Direct mode.\nCannot specify file name with Halvix Direct device\n"},
      {{"-D", "skyvo", "file.ns5"}, 1, "Cannot specify file name with Skyvo device\n"},
      {{"one.ns5", "two.ns5", "three.ns5"}, 1, "Too many file names: two.ns5 three.ns5 \nUsage:"},
  };
  // The checks are EXPECT, so one wrong row does not hide the rows after it; the joined arguments
  // tell which row failed.
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const auto [status, output] = RunToEnd(env.folder(), c.arguments);
    EXPECT_EQ(status, c.status) << shown << "\n" << output;
    EXPECT_NE(output.find(c.text), std::string::npos) << shown << "\n" << output;
  }
  // The memory size alone, without a line end.
  EXPECT_EQ(RunToEnd(env.folder(), {"-M"}), std::make_pair(0, std::string("54386032")));
}

TEST_F(CommandLine, ASecondServerWithTheSameLockEndsAndAnotherLockRunsBeside) {
  Client client;
  std::vector<std::string> arguments = client.NetworkOptions();
  arguments.insert(arguments.end(), {"-n", "--lockfile", "tavrel_lock_a", "--audio", "none"});
  Program first(env.folder(), arguments);
  // The rival may start only now: before this text the first server might not hold the lock yet,
  // and the two would race for it.
  ASSERT_TRUE(first.WaitForOutput("TAVREL Startup"));

  // A client of its own gives the second server its own network options, and lets the test end
  // each server separately below.
  Client other;
  std::vector<std::string> same = other.NetworkOptions();
  same.insert(same.end(), {"-n", "--lockfile", "tavrel_lock_a", "--audio", "none"});
  // RunToEnd fits here because this server must give up by itself, without any request to stop.
  const auto [status, output] = RunToEnd(env.folder(), same);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("Cannot run multiple instances of application, try --lockfile with a different lock!\n"),
            std::string::npos)
      << output;

  std::vector<std::string> different = other.NetworkOptions();
  different.insert(different.end(), {"-n", "--lockfile", "tavrel_lock_b", "-R", "--audio", "none"});
  Program second(env.folder(), different);
  ASSERT_TRUE(second.WaitForOutput("TAVREL Startup")) << second.Output();
  // 0122 is octal: 64 + 16 + 2 = 82, the character code of 'R'. Unlike -x, which ends the program
  // with the usage text, -R is only reported and the start-up goes on.
  EXPECT_NE(second.Output().find("?? getopt returned character code 0122 ??\n"), std::string::npos);
  // Neither the refused rival nor the one beside it may have brought the first server down.
  EXPECT_TRUE(first.running());

  // Both end on a run-level request for 80, with status 0.
  client.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  other.SendSystem(qzTYPE_SYSINFO_RUNLEVEL_SET, 80);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(first.Output().find(".   .  . ...We are now exiting... .  .   .\n"), std::string::npos);
}

TEST_F(CommandLine, TheInterruptEndsTheLoopInOrderWithStatusOne) {
  Client client;
  std::vector<std::string> arguments = client.NetworkOptions();
  // No --lockfile is given, so this program and the next one, started with the same arguments,
  // compete for the same lock.
  arguments.insert(arguments.end(), {"-n", "-V", "--audio", "none"});
  Program program(env.folder(), arguments);
  ASSERT_TRUE(program.WaitForOutput("TAVREL Startup"));
  program.Signal(SIGINT);
  // An interrupted run ends with 1, whereas a run-level request for 80 ends with 0, so a caller
  // can tell the two apart.
  EXPECT_EQ(program.Wait(), 1);
  const std::string output = program.Output();
  EXPECT_NE(output.find("CTRL+C detected...stopping....\n"), std::string::npos) << output;
  EXPECT_NE(output.find("...We are now exiting..."), std::string::npos) << output;
  EXPECT_NE(output.find("##### Timing Statistics #####\n"), std::string::npos) << output;
  EXPECT_NE(output.find("done\n"), std::string::npos) << output;

  // The lock died with it: the next one starts at once; a termination signal ends it too.
  Program next(env.folder(), arguments);
  // Reaching start-up is the proof that the lock is free; a lock still held would end this program
  // with the multiple-instances message instead.
  ASSERT_TRUE(next.WaitForOutput("TAVREL Startup")) << next.Output();
  next.Signal(SIGTERM);
  EXPECT_EQ(next.Wait(), 1);
}

}  // namespace
