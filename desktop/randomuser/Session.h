#pragma once
// One program driven by the random user beside the main program, from its start to the end
// of the run: every step drawn from the seed and done on its windows, its process watched
// (an end by a signal or with a failing status, a window that does not answer the window
// manager's ping, new lines on standard error, sanitizer reports, anonymous memory rising at
// every sample), and what was seen reported at the end.

#include "desktop/randomuser/Hands.h"
#include "desktop/randomuser/MemoryTrend.h"
#include "desktop/randomuser/Scratch.h"
#include "platform/ui/testing/Desktop.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace randomuser {

struct Options {
  std::string program;                 // its file in `bin`; "Nexora" is the main program itself
  std::vector<std::string> arguments;  // for the program, where it needs them
  std::string bin;                     // the programs' folder
  std::string scratch;                 // the run's scratch folder
  std::string suppressions;            // the leak sanitizer's suppressions file
  uint64_t seed = 1;
  double minutes = 3;
  std::optional<uint64_t> steps;  // a replay stops after as many steps as the run it replays
  bool idle = false;              // no step at all: only watched
  bool withoutMainProgram = false;
  std::string build = "plain";  // for the report and the replay
  std::string screen;           // for the report and the replay
  int sampleSeconds = 10;
  int risingSamples = 12;
  int pingLimitMs = 5000;
  int hungLimitMs = 120000;  // a window still not answering, or a program still running after SIGTERM
  bool debugger = false;     // each start watched by the debugger, its stacks taken at a fault's signal
};

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs until the time or the steps are up (or `stop` is set by a signal); 0 when nothing was
  // found, 1 when something was, 2 when the run could not be made.
  int Run(const volatile bool& stop);

 private:
  struct Process {
    std::string name;
    pid_t pid = -1;
    int start = 0;
    std::chrono::steady_clock::time_point started;
    MemoryTrend memory{12};
    bool memoryReported = false;
    int stepsDone = 0;  // since this start
  };

  bool StartMainProgram();
  bool StartProgram();
  bool Done() const;
  double Seconds() const;
  void Note(const std::string& what);
  void Find(const std::string& what);
  void Log(const std::string& line);

  // The program's windows: the top-level ones the window manager shows, and its open menus
  // and lists (windows the manager does not manage).
  std::vector<unsigned long> ShownWindows() const;
  std::vector<unsigned long> OpenPopups() const;
  unsigned long MainWindow() const;
  bool AwaitWindow();

  void Step(const struct Action& action);
  void Perform(const struct Action& action, unsigned long window);
  void FocusOn(unsigned long window);
  void Terminate(const std::string& why);
  void PauseWatching(int ms);

  bool CheckEnded(Process& process, bool asked);
  void CheckAnswers(const std::string& after);
  void Watch();
  void WatchErrors();
  void WatchSanitizers();
  void SampleMemory(Process& process);
  // An idle run keeps the process's mappings as they were at its first sample and at the end.
  void KeepMappings(const Process& process, const std::string& when);
  void TakeStacks(const Process& process, const std::string& why);
  void WatchUnderDebugger(const Process& process);
  void Finish();
  void Report() const;

  Options options_;
  Scratch scratch_;
  platform::ui::testing::Desktop desktop_;
  Hands hands_;
  std::ofstream log_;
  std::chrono::steady_clock::time_point begun_;
  std::chrono::steady_clock::time_point lastSample_;
  uint64_t step_ = 0;
  std::string lastAction_;
  Process program_;
  std::optional<Process> nexora_;
  std::vector<std::string> writable_;
  std::map<std::string, std::streamoff> errorsRead_;
  std::map<std::string, int> errorLines_;
  std::set<std::string> sanitizerFiles_;
  std::vector<std::string> findings_;
  std::vector<std::string> memory_;
  std::vector<std::string> stacks_;
  int quickEnds_ = 0;
  int stacksTaken_ = 0;
  bool gaveUp_ = false;
};

}  // namespace randomuser
