/*
 * Builds paths under /proc in fixed buffers, reads the small files behind them and picks the state
 * letter and processor times out of their text. The thread and the process reader differ only in
 * the paths they build; both end in Read, which touches the caller's RunState only on success.
 * EveryThreadStopped takes the same route for each listed thread, but also opens a folder, which
 * allocates memory.
 */
#include "platform/kernel/RunState.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// A path of a few parts, numbers written out by hand (no formatting function is safe in a
// signal handler).
class Path {
 public:
  // Text that does not fit in 63 characters is dropped without a sign. The longest form built
  // here, a task's schedstat with two ten-digit ids, takes 42.
  Path& operator<<(const char* text) {
    while (*text && length_ + 1 < sizeof text_) text_[length_++] = *text++;
    text_[length_] = '\0';
    return *this;
  }
  Path& operator<<(pid_t number) {
    char digits[16];
    int count = 0;
    unsigned long value = static_cast<unsigned long>(number);
    // Digits come out lowest first and are copied back in reverse: 407 is gathered as 7, 0, 4. The
    // body runs before the test, so that 0 still gives one digit.
    do {
      digits[count++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < int(sizeof digits));
    while (count > 0 && length_ + 1 < sizeof text_) text_[length_++] = digits[--count];
    text_[length_] = '\0';
    return *this;
  }
  const char* c_str() const { return text_; }

 private:
  char text_[64] = {};
  size_t length_ = 0;
};

// The file's first bytes, NUL-terminated: its length, or -1.
ssize_t ReadSmallFile(const char* path, char* buffer, size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0;
  // One byte stays free for the NUL. A failed read ends the loop as the end of the file does, so
  // the result may be 0 or a shortened length.
  while (size_t(total) + 1 < size) {
    const ssize_t n = ::read(fd, buffer + total, size - 1 - size_t(total));
    if (n <= 0) break;
    total += n;
  }
  ::close(fd);
  buffer[total] = '\0';
  return total;
}

uint64_t ReadNumber(const char*& at) {
  while (*at == ' ') ++at;
  uint64_t value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + uint64_t(*at++ - '0');
  return value;
}

void SkipField(const char*& at) {
  while (*at == ' ') ++at;
  while (*at && *at != ' ') ++at;
}

// "pid (name) S ppid ... utime stime ...": the name may hold spaces and parentheses, so the
// fields are counted from its last closing parenthesis.
bool ParseStat(const char* text, RunState& out) {
  const char* close = nullptr;
  for (const char* at = text; *at; ++at)
    if (*at == ')') close = at;
  if (!close || close[1] != ' ' || !close[2]) return false;
  out.state = close[2];
  const char* at = close + 3;
  // Ten fields, 4 to 13, are passed over, which leaves the cursor before field 14 (utime), with
  // field 15 (stime) next.
  for (int field = 4; field < 14; ++field) SkipField(at);  // ppid .. cmajflt
  const uint64_t user = ReadNumber(at);
  const uint64_t system = ReadNumber(at);
  out.ticks = user + system;
  return true;
}

bool Read(const Path& stat, const Path& schedstat, RunState& out) {
  char text[1024];
  if (ReadSmallFile(stat.c_str(), text, sizeof text) <= 0) return false;
  RunState state;
  if (!ParseStat(text, state)) return false;
  // The time on a processor in nanoseconds, where the system keeps it.
  if (ReadSmallFile(schedstat.c_str(), text, sizeof text) > 0) {
    const char* at = text;
    // Only the first number is taken. When the file cannot be read, runNs stays 0 and the ticks
    // alone show progress.
    state.runNs = ReadNumber(at);
  }
  out = state;
  return true;
}

}  // namespace

bool ReadThreadRunState(pid_t thread, RunState& out) {
  Path stat, schedstat;
  stat << "/proc/self/task/" << thread << "/stat";
  schedstat << "/proc/self/task/" << thread << "/schedstat";
  return Read(stat, schedstat, out);
}

bool ReadProcessRunState(pid_t process, RunState& out) {
  Path stat, schedstat;
  stat << "/proc/" << process << "/stat";
  schedstat << "/proc/" << process << "/schedstat";
  return Read(stat, schedstat, out);
}

bool EveryThreadStopped(pid_t process) {
  Path tasks;
  tasks << "/proc/" << process << "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (!folder) return false;
  bool any = false, all = true;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    Path stat, schedstat;
    stat << tasks.c_str() << "/" << entry->d_name << "/stat";
    schedstat << tasks.c_str() << "/" << entry->d_name << "/schedstat";
    RunState state;
    any = true;
    // A thread that ends between the listing and this read counts as not stopped, so the answer is
    // then false. After the first such thread the rest are no longer read.
    all = all && Read(stat, schedstat, state) && state.Stopped();
  }
  ::closedir(folder);
  // Without `any`, an empty listing would pass as all stopped.
  return any && all;
}

pid_t ThisThreadId() { return pid_t(::syscall(SYS_gettid)); }

}  // namespace platform
