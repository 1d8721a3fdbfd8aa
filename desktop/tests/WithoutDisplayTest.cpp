// Every program with a window, started where it can reach no display: from a plain remote
// shell (no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM), with DISPLAY naming a server
// that is not there, and with DISPLAY naming one held still, which takes the connection and
// never answers (the program waited for it for ever). Each says in one line which display it could not open and that
// QT_QPA_PLATFORM=offscreen runs it without one, and ends by itself with the status of a start
// that could not be made; none is killed by a signal (the toolkit's abort left a core, after
// six lines of advice about reinstalling and its platform plugins).

#include "desktop/tests/PrivateDisplay.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace without_display_test {
namespace {

// CWinApp::kExitStartRefused; 128 + a signal's number is a program killed by it.
constexpr int kStartRefused = 2;
constexpr int kKilledBySignal = 128;

// Every program with a window (the console programs TavrelServer and capsulet have none).
const char* const kPrograms[] = {"Nexora",     "File",       "Single",    "NTrode",    "Oscilloscope",
                                 "Raster",     "Panel",      "Heatgrid",  "Ohmsweep",  "Crosstalk",
                                 "Clarimeter", "Modulation", "Rigtree",   "Levelgate", "Pinwriter",
                                 "Linewarden", "Pinwarden",  "TavrelGUI", "Plugrunner"};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < 50 && std::getline(file, line);) lines.push_back(line);
  return lines;
}

struct Session {
  const char* name;
  std::optional<std::string> display;  // DISPLAY; nothing: not set
  std::string named;                   // how the line names the display
};

TEST(ProgramsWithoutADisplay, EachSaysSoInOneLineAndEndsWithoutACore) {
  platform::testing::TestEnvironment env;
  desktop::testing::PrivateDisplay held;
  ASSERT_FALSE(held.Name().empty()) << "no X server started";
  ASSERT_TRUE(held.HoldStill());
  const Session sessions[] = {
      {"a plain remote shell", std::nullopt, "could not open a display (DISPLAY is not set)"},
      {"DISPLAY naming no server", ":987", "could not open the display \":987\""},
      {"DISPLAY naming a server held still", held.Name(), "could not open the display \"" + held.Name() + "\""},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.name);
    struct Started {
      std::string program;
      std::string errors;
      std::unique_ptr<platform::ChildProcess> process;
    };
    std::vector<Started> started;
    {
      const platform::testing::VariablesChanged environment({{"DISPLAY", session.display},
                                                             {"WAYLAND_DISPLAY", std::nullopt},
                                                             {"QT_QPA_PLATFORM", std::nullopt},
                                                             {"XDG_SESSION_TYPE", std::nullopt}});
      for (const char* program : kPrograms) {
        const std::string errors = env.folder() + "/" + program + ".errors";
        started.push_back({program, errors, utilities::testing::StartProgram(program, {}, errors)});
        ASSERT_TRUE(started.back().process) << program;
      }
    }
    utilities::testing::WaitFor([&] {
      for (Started& s : started)
        if (s.process->IsRunning()) return false;
      return true;
    });
    for (Started& s : started) {
      SCOPED_TRACE(s.program);
      if (s.process->IsRunning()) {
        ::kill(s.process->Pid(), SIGKILL);
        ADD_FAILURE() << "still runs after a minute";
      }
      const int status = s.process->Wait();
      EXPECT_LT(status, kKilledBySignal) << "killed by signal " << status - kKilledBySignal;
      EXPECT_EQ(status, kStartRefused);
      const std::vector<std::string> lines = Lines(s.errors);
      std::string said;
      for (const std::string& line : lines) said += line + "\n";
      ASSERT_EQ(lines.size(), 1u) << "said:\n" << said;
      EXPECT_EQ(lines[0], s.program + ": " + session.named + "; QT_QPA_PLATFORM=offscreen runs it without one");
    }
  }
}

}  // namespace
}  // namespace without_display_test
