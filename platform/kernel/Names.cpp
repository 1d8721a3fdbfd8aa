#include "platform/kernel/Names.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace platform {
namespace {

std::string HomeFolder() {
  return EnvironmentOr("HOME", "/tmp");
}

// A folder we own with mode 0700, created if missing.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid();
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
  const std::string xdg = EnvironmentOr("XDG_RUNTIME_DIR", "");
  const std::string folder = !xdg.empty() ? xdg + "/veltrane" : "/tmp/veltrane-" + std::to_string(getuid());
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string LockFilePath(std::string_view name) {
  return RuntimeFolder() + "/" + ObjectNamespace() + "." + std::string(name) + ".lock";
}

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
  std::string lowered = path.substr(0, kPrefix.size());
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered == kPrefix && (path.size() == kPrefix.size() || path[kPrefix.size()] == '/'))
    path.erase(0, kPrefix.size());
  return VeltraneRoot() + path;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace platform
