/*
 * Builds the names and folders under which shared objects and files are found, from environment
 * variables with defaults. Names and folders are worked out afresh on each call, so a changed
 * variable takes effect at once; only the notice about an alternative folder is remembered. Asking
 * for the runtime folder may create it or narrow its mode, and lock paths and runtime listings go
 * through it.
 */
#include "platform/kernel/Names.h"

#include "platform/kernel/Log.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace platform {
namespace {

std::string HomeFolder() {
  return EnvironmentOr("HOME", "/tmp");
}

enum class FolderState { Private, Missing, Foreign };

// Whether `path` is a folder of this user that nobody else may enter (one of ours
// with a wider mode is narrowed first).
FolderState Inspect(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a symbolic link counts as Foreign even when it leads to a
  // folder of this user. An error other than ENOENT is Foreign too, so nothing is created there.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FolderState::Missing : FolderState::Foreign;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return FolderState::Foreign;
  // Mode 0755 leaves 055 under this mask and is narrowed to 0700; 0700 leaves 0 and needs no
  // chmod.
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return FolderState::Foreign;
  return FolderState::Private;
}

// Where the runtime folder would be; another user can create a folder there first
// (in /tmp), so the alternatives "<base>-1" .. "<base>-15" follow, tried by every
// program of this user in the same order.
std::string RuntimeFolderBase() {
  const std::string xdg = EnvironmentOr("XDG_RUNTIME_DIR", "");
  return !xdg.empty() ? xdg + "/veltrane" : "/tmp/veltrane-" + std::to_string(getuid());
}
constexpr int kRuntimeAlternatives = 15;

std::string Candidate(const std::string& base, int n) { return n == 0 ? base : base + "-" + std::to_string(n); }

// The first candidate that is already ours; else the first we can create.
std::string ChooseRuntimeFolder(const std::string& base) {
  // A full pass over existing folders comes before any creation: once "<base>-1" is in use, it
  // stays the choice even if "<base>" becomes free later, and programs started at different times
  // still agree.
  for (int n = 0; n <= kRuntimeAlternatives; ++n)
    if (Inspect(Candidate(base, n)) == FolderState::Private) return Candidate(base, n);
  for (int n = 0; n <= kRuntimeAlternatives; ++n) {
    const std::string path = Candidate(base, n);
    if (Inspect(path) != FolderState::Missing) continue;
    // EEXIST means that someone made the folder since the check above. Inspecting again accepts it
    // if it was another program of this user and moves on if it was not.
    if ((mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && Inspect(path) == FolderState::Private) return path;
  }
  return {};
}

void TellAlternative(const std::string& base, const std::string& chosen) {
  static std::atomic<bool> told{false};
  // The exchange comes last, so only a real alternative uses up the single message of this
  // process.
  if (chosen.empty() || chosen == base || told.exchange(true)) return;
  LogWarning("veltrane", "%s is not a private folder of this user (another user made it); using %s", base.c_str(),
             chosen.c_str());
}

}  // namespace

std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::string(value) : fallback;
}

std::string ObjectNamespace() {
  return EnvironmentOr("VELTRANE_NAMESPACE", "veltrane-" + std::to_string(getuid()));
}

std::string SharedMemoryName(std::string_view name) {
  return "/" + ObjectNamespace() + "." + std::string(name);
}

std::string RuntimeFolder() {
  const std::string base = RuntimeFolderBase();
  const std::string chosen = ChooseRuntimeFolder(base);
  TellAlternative(base, chosen);
  return chosen;
}

std::string RuntimeFolderProblem() {
  // This call has the full effect of RuntimeFolder(), including creating the folder.
  if (!RuntimeFolder().empty()) return {};
  const std::string base = RuntimeFolderBase();
  return "no private runtime folder for this user: " + base + " and " + Candidate(base, 1) + " .. " +
         Candidate(base, kRuntimeAlternatives) + " belong to other users or cannot be created";
}

std::string LockFilePath(std::string_view name) {
  return RuntimeFolder() + "/" + ObjectNamespace() + "." + std::string(name) + ".lock";
}

std::vector<std::string> NamespaceEntries(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = ObjectNamespace() + ".";
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The strict size test rejects an empty middle part and keeps prefix and suffix from
    // overlapping. With prefix "veltrane-1000." (14) and suffix ".lock" (5),
    // "veltrane-1000.ring.lock" (23) yields the 4 characters "ring".
    if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
      names.emplace_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
  }
  closedir(dir);
  return names;
}

std::vector<std::string> RuntimeEntries(std::string_view suffix) { return NamespaceEntries(RuntimeFolder(), suffix); }

std::string InstanceName(std::string_view base, unsigned instance) {
  std::string name(base);
  if (instance != 0) name += std::to_string(instance);
  return name;
}

std::string VeltraneRoot() {
  return EnvironmentOr("VELTRANE_ROOT", HomeFolder() + "/Veltrane");
}

std::string MapFixedFolder(std::string_view windowsPath) {
  std::string path(windowsPath);
  const bool hasDrive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!hasDrive) return path;
  path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  // "C:\Veltrane\Log\" keeps its sub-folders below the root; other drives' folders
  // ("c:\data\") go below the root as they are.
  static constexpr std::string_view kPrefix = "/veltrane";
  // substr stops at the end of a shorter path. Only this copy is lowered; the path keeps its case.
  std::string lowered = path.substr(0, kPrefix.size());
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The prefix must end at a separator or at the end of the path: "C:\Veltrane\Log\" becomes
  // "<root>/Log/", while "C:\Veltrane2\Log\" stays whole as "<root>/Veltrane2/Log/".
  if (lowered == kPrefix && (path.size() == kPrefix.size() || path[kPrefix.size()] == '/'))
    path.erase(0, kPrefix.size());
  return VeltraneRoot() + path;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  // readlink writes no terminator, so the string is built from the returned length.
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace platform
