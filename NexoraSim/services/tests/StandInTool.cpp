// A stand-in for the test programs the main window starts (Clarimeter, Crosstalk,
// Ohmsweep, ...): it appends its command line to $STANDIN_RECORD, waits while
// $STANDIN_GATE names a file that does not exist yet, and in a "--background" run leaves
// its result in the shared "Summary" section of its instance, as the real programs do.
// The result is $STANDIN_TEXT_<program> or "<program> result". With
// $STANDIN_REFUSE_<program> set it refuses its start instead, as a real program does: it
// writes that line on standard error and ends with status 2.
#include "platform/kernel/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string ProgramName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

const char* SummaryEntry(const std::string& program) {
  if (program == "Clarimeter") return "Signal To Noise";
  if (program == "Crosstalk") return "Crosstalk";
  if (program == "Ohmsweep") return "Impedance";
  return nullptr;
}

void Record(int argc, char** argv) {
  const char* path = std::getenv("STANDIN_RECORD");
  if (!path) return;
  std::string line = ProgramName(argv[0]);
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  if (FILE* out = std::fopen(path, "ae")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

// Bounded, so a test that forgets to open the gate still ends.
void WaitForGate() {
  const char* gate = std::getenv("STANDIN_GATE");
  for (int i = 0; gate && access(gate, F_OK) != 0 && i < 6000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = ProgramName(argv[0]);
  Record(argc, argv);
  WaitForGate();
  if (const char* refusal = std::getenv(("STANDIN_REFUSE_" + program).c_str())) {
    std::fprintf(stderr, "%s\n", refusal);
    return 2;
  }
  bool background = false;
  int instance = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--background") == 0) background = true;
    if (std::strcmp(argv[i], "--instance") == 0 && i + 1 < argc) instance = std::atoi(argv[i + 1]);
  }
  const char* entry = SummaryEntry(program);
  if (!background || !entry) return 0;
  const char* preset = std::getenv(("STANDIN_TEXT_" + program).c_str());
  const std::string text = preset ? preset : program + " result";
  std::string key = "Software\\Veltrane\\GlobalSettings\\Summary";
  if (instance > 0) key += "\\Instance" + std::to_string(instance);
  return platform::RegistryTree::CurrentUser().SetString(key, entry, text) ? 0 : 1;
}
