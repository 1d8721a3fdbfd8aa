#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string report;
};

// The random user run whole on this test's desktop over the stand-in in `mode`.
Outcome RunRandomUser(const std::string& scratch, const std::string& mode, const std::vector<std::string>& extra) {
  std::string command = std::string(RANDOM_USER) + " --without-main-program --bin " STANDIN_FOLDER " --scratch " +
                        scratch + " --seed 3 --rising 6";
  for (const std::string& option : extra) command += " " + option;
  command += " random-user-standin -- " + mode + " >/dev/null 2>&1";
  Outcome outcome;
  const int status = std::system(command.c_str());
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(scratch + "/report.txt");
  std::ostringstream text;
  text << in.rdbuf();
  outcome.report = text.str();
  return outcome;
}

struct FaultCase {
  const char* mode;
  std::vector<std::string> options;
  const char* found;  // in the report's findings; empty for nothing found
};

// Each fault the random user is there to see is reported, with the step it came after; a
// program that does nothing wrong leaves a report with nothing found, and the stand-in's
// ends (by the random user's SIGTERM at the run's end) with status 0.
TEST(RandomUserOnTheDesktop, ReportsEachFaultItSees) {
  const std::vector<FaultCase> cases = {
      // A loaded machine may keep even a calm program from answering within seconds.
      {"calm", {"--steps 20", "--ping-seconds 60"}, ""},
      {"crash", {"--steps 2"}, "ended by SIGSEGV"},
      {"stderr", {"--steps 10"}, "standard error of random-user-standin.1.txt: stand-in: something went wrong"},
      {"hang", {"--steps 1", "--hung-seconds 10"}, "did not answer a ping for 10 s"},
      {"grow", {"--idle", "--minutes 0.4", "--sample-seconds 2"}, "rises at every sample"},
  };
  for (const FaultCase& c : cases) {
    platform::testing::TestEnvironment env;
    const Outcome outcome = RunRandomUser(env.folder() + "/scratch", c.mode, c.options);
    const std::string found = c.found;
    if (found.empty()) {
      EXPECT_EQ(outcome.status, 0) << c.mode << "\n" << outcome.report;
      EXPECT_NE(outcome.report.find("nothing found"), std::string::npos) << c.mode << "\n" << outcome.report;
    } else {
      EXPECT_EQ(outcome.status, 1) << c.mode << "\n" << outcome.report;
      EXPECT_NE(outcome.report.find("FOUND step "), std::string::npos) << c.mode << "\n" << outcome.report;
      EXPECT_NE(outcome.report.find(found), std::string::npos) << c.mode << "\n" << outcome.report;
    }
  }
}

}  // namespace
