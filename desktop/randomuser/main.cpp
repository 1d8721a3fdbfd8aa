// The random user: one program of the suite, beside the main program running headless, driven
// with a seeded random sequence on the X display it is given (scripts/random-user.sh makes
// one under openbox), and what it did reported.

#include "desktop/randomuser/Session.h"

#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Written by the signal handler and read by Session::Run through a const volatile reference, so
// the run reads it from memory each time it looks. Nothing sets it back to false: one signal ends
// the run for good.
volatile bool stopAsked = false;
// Little may be done inside a signal handler, so this one only leaves a mark; the stopping itself
// happens in Run, in ordinary code.
void AskToStop(int) { stopAsked = true; }

constexpr const char* kUsage = R"(usage: random-user --bin <folder> --scratch <folder> [options] <program>
  Drives <program> of <folder> (for Nexora: the main program's own window) on $DISPLAY
  beside the main program running headless, with steps drawn from the seed, and reports an
  end by a signal or with a failing status, a sanitizer report, a window not answering the
  window manager's ping, lines on standard error, anonymous memory rising at every sample.
  Every folder the programs write below is in <scratch> (writes elsewhere are refused where
  the kernel can confine them); the log of every step is <scratch>/actions.log.
options:
  --seed N            the run's seed (default 1): the same seed does the same steps
  --minutes M         how long to drive it (default 3)
  --steps N           stop after N steps (a replay of a run of N steps)
  --idle              no step: only watch the program
  --sample-seconds S  memory sampled every S seconds (default 10)
  --rising N          memory rising at N samples on end is reported (default 12; not on the
                      sanitizer build, whose allocator holds what is freed in quarantine)
  --ping-seconds S    a window not answering the ping within S seconds is reported (default 5)
  --hung-seconds S    a window not answering for S seconds, or a program still running S
                      seconds after SIGTERM, is reported and killed, its stacks kept (default 120)
  --debugger          each start of the program watched by gdb: its stacks at a fault's signal
  --without-main-program  no main program (a program that needs none)
  --suppressions F    the leak sanitizer's suppressions
  --build NAME        plain or sanitizer, for the report and its replay line
  --screen WxH        the display's size, for the report and its replay line
  -- ARGUMENTS        for the program (Single and NTrode get channel 1 without)
status: 0 nothing found, 1 something found, 2 the run could not be made)";

// Returns false so that Parse can explain and give up in a single return, which main turns into
// status 2. Asking for --help takes the same way with an empty reason, so it too prints to
// standard error and ends with 2.
bool Fail(const std::string& why) {
  std::cerr << "random-user: " << why << "\n" << kUsage << std::endl;
  return false;
}

// Writes over the defaults in Options, the last value winning where an option is repeated. Text
// that is no number reads as 0; the whole-second options and --rising are then raised to their
// least value, so "--rising x" gives 2, while --seed, --minutes and --steps keep the 0.
bool Parse(int argc, char** argv, randomuser::Options& options) {
  bool argumentsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on by reference, so the loop does not meet the value again as an option: with
    // "--seed 7 Single", i goes from 1 to 2 here and the loop continues at "Single". The next word
    // is taken even if it starts with "--"; at the end of the line the result is empty and i
    // stays.
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--bin") options.bin = value();
    else if (arg == "--scratch") options.scratch = value();
    else if (arg == "--seed") options.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--minutes") options.minutes = std::atof(value().c_str());
    else if (arg == "--steps") options.steps = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--idle") options.idle = true;
    else if (arg == "--sample-seconds") options.sampleSeconds = std::max(1, std::atoi(value().c_str()));
    else if (arg == "--rising") options.risingSamples = std::max(2, std::atoi(value().c_str()));
    else if (arg == "--ping-seconds") options.pingLimitMs = 1000 * std::max(1, std::atoi(value().c_str()));
    else if (arg == "--hung-seconds") options.hungLimitMs = 1000 * std::max(1, std::atoi(value().c_str()));
    else if (arg == "--debugger") options.debugger = true;
    else if (arg == "--without-main-program") options.withoutMainProgram = true;
    else if (arg == "--suppressions") options.suppressions = value();
    else if (arg == "--build") options.build = value();
    else if (arg == "--screen") options.screen = value();
    else if (arg == "--help" || arg == "-h") return Fail("");
    else if (arg == "--") {
      // Here i stands on the "--" itself, so all that follows goes to the program unread, even
      // words that look like options of this one.
      options.arguments.assign(argv + i + 1, argv + argc);
      // Kept apart from the list, because a "--" with nothing after it must still count as given
      // and hold back the default below.
      argumentsGiven = true;
      break;
    } else if (arg.rfind("--", 0) == 0) return Fail("unknown option " + arg);
    else if (options.program.empty()) options.program = arg;
    else return Fail("one program at a time");
  }
  // Checked only after the loop, as options and program may come in any order. A --bin or
  // --scratch left without its value at the end of the line is caught here too.
  if (options.program.empty() || options.bin.empty() || options.scratch.empty())
    return Fail("a program, --bin and --scratch are needed");
  if (!argumentsGiven && (options.program == "Single" || options.program == "NTrode")) options.arguments = {"1"};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  randomuser::Options options;
  // Comes before the session exists, so a wrong command line ends without one being made.
  if (!Parse(argc, argv, options)) return 2;
  // The braces zero the flags and the mask: without SA_RESTART, a blocking wait can be cut short
  // by the signal instead of being resumed.
  struct sigaction action{};
  action.sa_handler = AskToStop;
  // Installed before the session is built, so a signal arriving during its construction is
  // remembered until Run looks, rather than killing the process and skipping the session's
  // destructor.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  randomuser::Session session(options);
  return session.Run(stopAsked);
}
