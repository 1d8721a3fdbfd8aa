/*
 * Prepares a run's folders and environment, starts programs confined to them, and ends whatever
 * processes are left. The Scratch constructor must run before any Start, because Start copies this
 * process's environment for the child. Start hands back a pid that the caller polls with Ended,
 * which also reaps it. EndEveryDescendant closes a run by ending the remaining children, and it
 * meets orphans too only if AdoptOrphans was called earlier.
 */
#include "desktop/randomuser/Scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace randomuser {

namespace {

namespace fs = std::filesystem;

// The kernel's interface for confining writes (Landlock), as its ABI fixes it.
struct RulesetAttributes {
  uint64_t handledAccess;
};
// Packed because the kernel reads twelve bytes here, with no padding after the descriptor.
struct __attribute__((packed)) PathBeneath {
  uint64_t allowedAccess;
  int32_t parentFd;
};
// With this flag, a null pointer and size 0, the create call answers with the ABI's number and
// makes no ruleset.
constexpr unsigned kRulesetVersion = 1;
constexpr int kRulePathBeneath = 1;
// Every kind of write: to a file, a new or removed entry of any kind, a link between
// folders (ABI 2), a file made shorter (ABI 3). Reading and running stay free.
constexpr uint64_t kWritesOfAbi1 = (1ull << 1) | (1ull << 4) | (1ull << 5) | (1ull << 6) | (1ull << 7) |
                                   (1ull << 8) | (1ull << 9) | (1ull << 10) | (1ull << 11) | (1ull << 12);
constexpr uint64_t kRefer = 1ull << 13;
constexpr uint64_t kTruncate = 1ull << 14;

// Gives 0 where the call fails, as on a kernel without Landlock or with it turned off.
int LandlockAbi() {
  const long abi = syscall(__NR_landlock_create_ruleset, nullptr, 0, kRulesetVersion);
  return abi < 0 ? 0 : int(abi);
}

// A kernel refuses a ruleset naming rights it does not know, so the newer rights are added only
// from the ABI that brought them.
uint64_t HandledWrites(int abi) {
  uint64_t writes = kWritesOfAbi1;
  if (abi >= 2) writes |= kRefer;
  if (abi >= 3) writes |= kTruncate;
  return writes;
}

// A ruleset allowing writes below `writable` alone; -1 where the kernel has none.
int MakeRuleset(const std::vector<std::string>& writable) {
  // An empty list means unconfined, not confined to nothing; Session starts gdb that way.
  if (writable.empty()) return -1;
  const int abi = LandlockAbi();
  if (abi <= 0) return -1;
  RulesetAttributes attributes{HandledWrites(abi)};
  const int ruleset = int(syscall(__NR_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset < 0) return -1;
  for (const std::string& folder : writable) {
    const int fd = open(folder.c_str(), O_PATH | O_CLOEXEC);
    // A folder that cannot be opened gets no rule, so writes below it stay refused while the other
    // folders still work.
    if (fd < 0) continue;
    PathBeneath rule{HandledWrites(abi), fd};
    syscall(__NR_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
    close(fd);
  }
  return ruleset;
}

// Both calls throw on failure, so a scratch folder that cannot be made stops the run at
// construction.
void MakeFolder(const std::string& path, fs::perms perms = fs::perms::owner_all) {
  fs::create_directories(path);
  fs::permissions(path, perms);
}

void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// Drops an existing entry of that name before adding the new one, so the child sees a single value
// for it.
std::vector<std::string> EnvironmentWith(const std::string& name, const std::string& value) {
  std::vector<std::string> entries;
  const std::string prefix = name + "=";
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind(prefix, 0) != 0) entries.emplace_back(*entry);
  entries.push_back(prefix + value);
  return entries;
}

// The pointers lead into the strings themselves: `strings` must outlive the result and stay
// unchanged until execve. The null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string CommandName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// This process's children, as the kernel lists them for each of its threads.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) children.push_back(child);
  }
  return children;
}

// Reaps the child if it has ended and throws its status away, so a pid whose status matters must
// go through Ended first. ECHILD counts as gone, since there is nothing left to wait for.
bool Gone(pid_t pid) {
  int status = 0;
  const pid_t reaped = waitpid(pid, &status, WNOHANG);
  return reaped == pid || (reaped < 0 && errno == ECHILD);
}

}  // namespace

Scratch::Scratch(const std::string& folder, const std::string& name, const std::string& suppressions)
    : folder_(fs::absolute(folder).lexically_normal().string()) {
  // A namespace of the run's own: the scratch folder's name and this process.
  namespace_ = "randomuser-" + std::to_string(getpid()) + "-" + name;
  for (const char* sub : {"home", "config", "root", "tmp", "cache", "data", "state", "machine", "sanitizer", "stderr"})
    MakeFolder(folder_ + "/" + sub);
  MakeFolder(folder_ + "/runtime", fs::perms::owner_all);
  Set("HOME", folder_ + "/home");
  Set("XDG_CONFIG_HOME", folder_ + "/config");
  Set("XDG_RUNTIME_DIR", folder_ + "/runtime");
  Set("XDG_CACHE_HOME", folder_ + "/cache");
  Set("XDG_DATA_HOME", folder_ + "/data");
  Set("XDG_STATE_HOME", folder_ + "/state");
  Set("VELTRANE_ROOT", folder_ + "/root");
  Set("VELTRANE_MACHINE_CONFIG", folder_ + "/machine");
  Set("VELTRANE_NAMESPACE", namespace_);
  Set("TMPDIR", folder_ + "/tmp");
  // The sanitizers write their reports here, one file for each process; what the system
  // libraries keep for the life of the process is no leak of the program's.
  // Options the run was given come first (fast_unwind_on_malloc=0 for whole stacks, say).
  const std::string given = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
  Set("ASAN_OPTIONS", given + "log_path=" + SanitizerFolder() + "/report:detect_leaks=1");
  Set("UBSAN_OPTIONS", "log_path=" + SanitizerFolder() + "/report:print_stacktrace=1");
  Set("LSAN_OPTIONS", "print_suppressions=0" + (suppressions.empty() ? "" : ":suppressions=" + suppressions));
}

// The start's number is in the name, so a program started again gets a file of its own.
std::string Scratch::ErrorFile(const std::string& program, int start) const {
  return folder_ + "/stderr/" + program + "." + std::to_string(start) + ".txt";
}

std::vector<std::string> Scratch::SharedObjects() const {
  std::vector<std::string> objects;
  std::error_code error;
  // The dot closes the name, so that a namespace ending in "-a" does not also match the objects of
  // one ending in "-ab".
  const std::string prefix = namespace_ + ".";
  for (const auto& entry : fs::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) objects.push_back(name);
  }
  return objects;
}

void Scratch::RemoveSharedObjects() const {
  for (const std::string& name : SharedObjects()) {
    // Failures are dropped: an object that has gone in the meantime is what was wanted.
    std::error_code error;
    fs::remove("/dev/shm/" + name, error);
  }
}

bool CanConfineWrites() { return LandlockAbi() > 0; }

std::optional<pid_t> Start(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& errorFile, const std::string& platform,
                           const std::vector<std::string>& writable, bool outputToo) {
  // All that allocates memory, the arguments, environment, error file and ruleset, is made before
  // the fork, since another thread might hold the allocator's lock at that moment and the child
  // would wait for it without end.
  std::vector<std::string> argv{fs::path(path).filename().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = EnvironmentWith("QT_QPA_PLATFORM", platform);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  // Close-on-exec keeps this descriptor out of the program, while the copies dup2 makes stay open.
  // Append mode lets several writers share the file without overwriting each other.
  const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int ruleset = MakeRuleset(writable);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec.
    if (error >= 0) dup2(error, STDERR_FILENO);
    if (error >= 0 && outputToo) dup2(error, STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    // A process group of its own, so that a Ctrl+C at the runner's terminal does not reach the
    // program directly.
    setpgid(0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Landlock refuses to confine an unprivileged process that has not given up gaining privileges
    // first, so this comes before the restriction.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (ruleset >= 0) syscall(__NR_landlock_restrict_self, ruleset, 0);
    // The signal mask survives execve; a signal blocked in the runner would otherwise stay blocked
    // in the program, SIGTERM included.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path.c_str(), argvPointers.data(), envpPointers.data());
    // Reached only when execve failed. The parent has a pid by then, so such a failure shows up
    // later as an end with status 127 and not as an empty result of Start.
    _exit(127);
  }
  if (error >= 0) close(error);
  if (ruleset >= 0) close(ruleset);
  if (pid < 0) return std::nullopt;
  return pid;
}

// An answer comes once: it reaps the process, and asking again gives nothing, just as for one
// still running. Callers therefore set their stored pid to -1 after it.
std::optional<int> Ended(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// The reverse of what Ended adds: 139 gives 11 and an ordinary status such as 1 gives 0.
int SignalOf(int status) { return status > 128 ? status - 128 : 0; }

void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

std::vector<std::string> EndEveryDescendant(int graceMs) {
  std::vector<std::string> names;
  std::set<pid_t> asked;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  // Orphans of the children come over to this process as their parents end: looked for
  // again until none is left.
  for (;;) {
    bool any = false;
    for (pid_t child : Children()) {
      if (Gone(child)) continue;
      any = true;
      // The first sight of a process gets SIGTERM and a place in the list, even after the
      // deadline. An orphan that turns up late is thus still asked before a later round kills it.
      if (asked.insert(child).second) {
        names.push_back(CommandName(child) + " (" + std::to_string(child) + ")");
        kill(child, SIGTERM);
      } else if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
      }
    }
    if (!any) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Collects children that ended without having been met in the loop.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return names;
}

}  // namespace randomuser
