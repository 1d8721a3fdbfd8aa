/*
 * Isolates a test through environment variables and a temporary folder, and undoes both
 * afterwards. The constructor clears objects of dead test processes, makes the folder, derives the
 * namespace from it and then redirects the variables, saving each old value first. The destructor
 * unlinks the namespace's objects, restores the variables and deletes the folder. VariablesChanged
 * applies the same save and restore to a list given by the caller.
 */
#include "platform/kernel/testing/TestEnvironment.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {
namespace {

// Tells apart several environments made by one process, whose pid is the same.
std::atomic<unsigned> counter{0};

std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? tmp : "/tmp";
}

// Objects of test namespaces whose process is gone (a test killed by a time-out never
// ran its clean-up). Namespaces look like "vt-test-<pid>-...".
void RemoveObjectsOfDeadTests() {
  DIR* dir = opendir("/dev/shm");
  if (!dir) return;
  static constexpr std::string_view kPrefix = "vt-test-";
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    // Parsing stops at the dash after the pid: "vt-test-4321-0-abcdef" gives 4321. A name without
    // digits there gives 0 and is skipped below.
    const long pid = std::strtol(entry->d_name + kPrefix.size(), nullptr, 10);
    // Signal 0 only probes. A failure other than ESRCH, such as EPERM for another user's process,
    // means the process exists, so its objects stay.
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    shm_unlink(("/" + std::string(name)).c_str());
  }
  closedir(dir);
}

}  // namespace

TestEnvironment::TestEnvironment() {
  RemoveObjectsOfDeadTests();
  std::string pattern = TempBase() + "/veltrane-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  // mkdtemp has replaced the six X's in place, so the pattern now holds the real path.
  folder_ = pattern;
  // The folder's random part keeps namespaces unique across processes and machines' runs.
  namespace_ = "vt-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
               folder_.substr(folder_.size() - 6);
  for (const std::string& sub : {runtimeFolder(), configFolder(), rootFolder(), machineConfigFolder()})
    mkdir(sub.c_str(), 0700);
  SetVariable("VELTRANE_NAMESPACE", namespace_);
  SetVariable("XDG_RUNTIME_DIR", runtimeFolder());
  SetVariable("XDG_CONFIG_HOME", configFolder());
  SetVariable("VELTRANE_ROOT", rootFolder());
  // Machine-wide settings of the test machine itself must not leak into a test.
  SetVariable("VELTRANE_MACHINE_CONFIG", machineConfigFolder());
}

TestEnvironment::~TestEnvironment() {
  for (const std::string& name : SharedObjects()) shm_unlink(("/" + namespace_ + "." + name).c_str());
  // Newest first, so a variable saved more than once ends with its oldest value.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->had)
      setenv(it->name.c_str(), it->value.c_str(), 1);
    else
      unsetenv(it->name.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TestEnvironment::SetVariable(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  // The flag separates a variable that was unset from one set to an empty text; the stored value
  // is empty for both.
  saved_.push_back({name, old != nullptr, old ? old : ""});
  setenv(name, value.c_str(), 1);
}

std::vector<std::string> TestEnvironment::SharedObjects() const {
  std::vector<std::string> names;
  // The dot ends the namespace, so one that merely begins with the same characters does not match.
  const std::string prefix = namespace_ + ".";
  DIR* dir = opendir("/dev/shm");
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name.substr(prefix.size()));
  }
  closedir(dir);
  return names;
}

uint64_t TestEnvironment::CommittedBytes(const std::string& name) const {
  struct stat st {};
  if (stat(("/dev/shm/" + namespace_ + "." + name).c_str(), &st) != 0) return 0;
  // st_blocks counts units of 512 bytes whatever the file system's block size, so pages of a
  // sparse object that were never touched add nothing.
  return uint64_t(st.st_blocks) * 512;
}

uint64_t TestEnvironment::CommittedBytes() const {
  uint64_t bytes = 0;
  for (const std::string& name : SharedObjects()) bytes += CommittedBytes(name);
  return bytes;
}

VariablesChanged::VariablesChanged(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  for (const auto& [name, value] : changes) {
    const char* old = std::getenv(name.c_str());
    before_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

VariablesChanged::~VariablesChanged() {
  // If a name is listed twice, its second entry holds the first change's value; going backwards
  // restores that, then the original.
  for (auto it = before_.rbegin(); it != before_.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

}  // namespace platform::testing
