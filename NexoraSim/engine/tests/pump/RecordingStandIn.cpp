// Stands in for the recording program in the pump's tests: writes the arguments it was
// started with, each followed by a NUL, to the file named by PUMP_STANDIN_OUTPUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* path = std::getenv("PUMP_STANDIN_OUTPUT");
  if (!path) return 2;
  FILE* out = std::fopen(path, "wb");
  if (!out) return 3;
  for (int k = 1; k < argc; ++k) std::fwrite(argv[k], 1, std::strlen(argv[k]) + 1, out);
  return std::fclose(out) == 0 ? 0 : 4;
}
