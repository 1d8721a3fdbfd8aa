// Console and log-file output of the emulator.

#include "tavrelserver/core/nspLog.h"

#include "tavrelserver/core/nspParams.h"

#include <cstdarg>

namespace {
// Messages go to the console, the log file or both; null here means no log is open.
FILE* m_logFile = nullptr;
}

void lprintf(bool force, const char* format, ...) {
  va_list arguments;
  if (g_params.verbose || force) {
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
  }
  if (m_logFile) {
    // Started afresh because vprintf may have consumed the list.
    va_start(arguments, format);
    vfprintf(m_logFile, format, arguments);
    va_end(arguments);
    // Flushed per message, so the log keeps it if the process dies.
    fflush(m_logFile);
  }
}

int NspOpenLogFile(const char* name) {
  m_logFile = fopen(name, "a");
  return m_logFile ? 0 : -1;
}

void NspCloseLogFile() {
  if (m_logFile) fclose(m_logFile);
  m_logFile = nullptr;
}
