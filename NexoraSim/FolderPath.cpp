/*
 * Makes a folder by recursion: a missing one first has its parent made, up to a folder that exists
 * or an empty path, then creates itself on the way back. The first failure stops the climb back
 * and leaves its code in a variable of the calling thread.
 */
#include "NexoraSim/FolderPath.h"

#include <sys/stat.h>

#include <cerrno>

namespace nexora {

namespace {

thread_local int lastError = 0;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// "C:\\a\\b" keeps its Windows separators for the user's eyes, but the file system
// only knows "/".
std::string Native(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int CreateFolder(std::string path) {
  if (!path.empty() && IsSeparator(path.back())) path.pop_back();
  if (path.empty()) return 0;  // the root
  struct stat info {};
  if (stat(Native(path).c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return 0;
    lastError = kFolderErrorNotAFolder;
    return 1;
  }
  const size_t separator = LastSeparator(path);
  if (separator != std::string::npos && CreateFolder(path.substr(0, separator)) != 0) return 1;
  // EEXIST counts as success because another process may make the folder between stat and mkdir.
  if (mkdir(Native(path).c_str(), 0700) != 0 && errno != EEXIST) {
    lastError = kFolderErrorCannotCreate;
    return 1;
  }
  return 0;
}

}  // namespace

int CreateDirectoryPath(const std::string& path) {
  std::string folder = path;
  if (!folder.empty() && IsSeparator(folder.back())) {
    folder.pop_back();
  } else {
    const size_t separator = LastSeparator(folder);
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    // For "logs.old/run.txt" the search starts at 9, behind the separator, so the result is
    // "logs.old"; a lone "run.txt" leaves an empty path, which succeeds.
    if (folder.find('.', nameStart) != std::string::npos) folder.erase(separator == std::string::npos ? 0 : separator);
  }
  return CreateFolder(folder);
}

int LastFolderError() { return lastError; }

}  // namespace nexora
