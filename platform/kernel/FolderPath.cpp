#include "platform/kernel/FolderPath.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

thread_local int lastError = 0;

int Fail(int code) {
  lastError = code;
  return 1;
}

// "C:\\a\\b" keeps its Windows separators for the user's eyes, but the file system
// only knows "/".
std::string Native(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int CreateFolder(const std::string& path) {
  if (path.empty()) return 0;  // the root above an absolute path
  struct stat info {};
  if (stat(Native(path).c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : Fail(kFolderErrorNotAFolder);
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos && CreateFolder(path.substr(0, separator)) != 0) return 1;
  if (mkdir(Native(path).c_str(), 0777) != 0 && errno != EEXIST) return Fail(kFolderErrorCannotCreate);
  return 0;
}

}  // namespace

int CreateDirectoryPath(std::string path, bool isFolder) {
  if (path.empty()) return Fail(kFolderErrorCannotCreate);
  if (IsPathSeparator(path.back())) {
    path.pop_back();
    return CreateFolder(path);  // empty now only for the root itself
  }
  if (!isFolder) {
    const size_t separator = path.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    if (path.find('.', nameStart) != std::string::npos) {
      if (separator == std::string::npos) return Fail(kFolderErrorCannotCreate);  // a bare file name
      path.erase(separator);
    }
  }
  return CreateFolder(path);
}

int LastFolderError() { return lastError; }

bool IsSafeNameComponent(const std::string& text) {
  if (text.empty() || text.find("..") != std::string::npos) return false;
  for (unsigned char c : text)
    if (IsPathSeparator(char(c)) || c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace platform
