#pragma once
// Starting the helper program through the layer under test and reading what it says.

#include "tavrelserver/host/os/osUtilities.h"

#include <string>
#include <vector>

namespace ostest {

inline const std::string kHelper = VELTRANE_TEST_DIR "/tavrel_os_helper";

// Starts the helper with `arguments`, its standard output (and with `input` its standard
// input) on pipes to this process.
inline bool StartHelper(UtilProcess* process, const std::vector<std::string>& arguments, bool input = false) {
  UtilProcessInit(process);
  if (UtilProcessStdRedirect(process, 1, -1) != 0) return false;
  if (input && UtilProcessStdRedirect(process, 0, -1) != 0) return false;
  std::vector<const char*> argv{kHelper.c_str()};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return UtilProcessCreateWithArgs(process, kHelper.c_str(), argv.data(), nullptr) == 0;
}

// What the helper wrote until it wrote `until` (or ended, or 20 s passed).
inline std::string ReadOutput(UtilProcess* process, const std::string& until = "\n") {
  std::string text;
  for (int k = 0; k < 20000 && text.find(until) == std::string::npos; ++k) {
    char buffer[256];
    uint32_t count = sizeof buffer;
    const int result = UtilProcessStdRead(process, 1, buffer, &count);
    if (result < 0) break;
    if (result == 0) text.append(buffer, count);
    else UtilSleep(1);
  }
  return text;
}

// The helper's exit code once it has ended (-1000 when it did not end within 20 s).
inline int WaitForExit(UtilProcess* process) {
  for (int k = 0; k < 20000; ++k) {
    int code = 0;
    const int result = UtilProcessCheck(process, &code);
    if (result == -2) return code;
    if (result == -1) return -1001;
    UtilSleep(1);
  }
  return -1000;
}

}  // namespace ostest
