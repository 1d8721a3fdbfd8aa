/*
 * Composes the log line, resolves the file it goes to and appends it. The three steps share no
 * state: the first two only build strings, and the append alone touches the disk.
 */
#include "instlib/client/CriticalLoadLog.h"

#include <cstdio>
#include <filesystem>

namespace instlib::client {

std::string CriticalLoadLine(const std::string& program, const std::tm& local) {
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%m/%d/%Y\t%H:%M:%S\t", &local);
  return std::string(stamp) + program + ": Load Level became critical!\r\n";
}

std::string CriticalLoadLogPath(const std::string& setting, const std::string& fileName) {
  std::string path = setting;
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  const size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // With fileName "x.log", "logs\day" becomes "logs/day/x.log", while "logs/day.txt" stays as it
  // is. An empty setting gives the bare file name, without a leading slash.
  if (path.empty() || path.back() == '/' || last.find('.') == std::string::npos) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += fileName;
  }
  return path;
}

bool AppendCriticalLoad(const std::string& path, const std::string& line) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return false;
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // Closing flushes the buffered bytes, so its result counts too; it comes first so that a short
  // write still closes the file.
  return std::fclose(file) == 0 && written;
}

}  // namespace instlib::client
