// The front-panel display emulated on the console.

#include "tavrelserver/core/vfd.h"

#include <cstdio>
#include <cstring>

namespace {

// Composes the two lines in one 40-character buffer and compares it with the text last printed, so
// unchanged writes print nothing; the carriage return makes the next text overwrite the same
// console line.
constexpr size_t kLine = 20;
char m_szDisplay[2 * kLine + 1] = "                                        ";
// Empty, not blank, so the first write prints even if it fills neither half.
char m_szShown[2 * kLine + 1] = "";

void SetHalf(int half, const char* line) {
  if (!line) return;
  const size_t length = strlen(line);
  if (length == 0 || length > kLine) return;
  char* target = m_szDisplay + half * kLine;
  memcpy(target, line, length);
  memset(target + length, ' ', kLine - length);
}

}  // namespace

int VfdInitialize() { return 1; }

void VfdWrite(const char* line1, const char* line2) {
  SetHalf(0, line1);
  SetHalf(1, line2);
  if (strcmp(m_szDisplay, m_szShown) == 0) return;
  printf("%s\r", m_szDisplay);
  fflush(stdout);
  memcpy(m_szShown, m_szDisplay, sizeof m_szShown);
}

void VfdShutdown() {}

const char* VfdText() { return m_szShown; }
