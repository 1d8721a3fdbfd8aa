// Writes one line per argument, then "fd <n>" for every open descriptor above 2,
// to the file named by $ARGV_RECORD_FILE.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>

int main(int argc, char** argv) {
  const char* path = std::getenv("ARGV_RECORD_FILE");
  if (!path) return 2;
  FILE* out = std::fopen(path, "we");
  if (!out) return 3;
  for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  DIR* fds = opendir("/proc/self/fd");
  const int own = fds ? dirfd(fds) : -1;
  while (dirent* entry = fds ? readdir(fds) : nullptr) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own && fd != fileno(out)) std::fprintf(out, "fd %d\n", fd);
  }
  if (fds) closedir(fds);
  std::fclose(out);
  return argc;
}
