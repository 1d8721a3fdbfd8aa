#include "NexoraSim/services/SessionFolders.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace nexora {

namespace {

thread_local int lastError = 0;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

int Fail(int code) {
  lastError = code;
  return 1;
}

std::string Native(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int CreateFolder(const std::string& path) {
  if (path.empty()) return 0;  // the root above an absolute path
  struct stat info {};
  if (stat(Native(path).c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : Fail(kFolderPathExists);
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos && CreateFolder(path.substr(0, separator)) != 0) return 1;
  if (mkdir(Native(path).c_str(), 0777) != 0 && errno != EEXIST) return Fail(kFolderPathCannotMake);
  return 0;
}

}  // namespace

int CreateFolderPath(std::string path, bool isFolder) {
  if (!path.empty() && IsSeparator(path.back())) path.pop_back();
  if (!isFolder) {
    while (true) {
      const size_t separator = path.find_last_of("\\/");
      const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
      if (path.find('.', nameStart) == std::string::npos) break;
      if (separator == std::string::npos) return Fail(kFolderPathCannotMake);  // no folder left
      path.erase(separator);
    }
  }
  if (path.empty()) return Fail(kFolderPathCannotMake);
  return CreateFolder(path);
}

int LastFolderPathError() { return lastError; }

bool IsSafeSessionText(const std::string& text) {
  if (text.empty() || text.find("..") != std::string::npos) return false;
  for (unsigned char c : text)
    if (IsSeparator(char(c)) || c < 0x20 || c == 0x7F) return false;
  return true;
}

SessionDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string SessionFolder(const std::string& patientId, const SessionDate& date) {
  char when[40];
  std::snprintf(when, sizeof when, "%2.2i.%2.2i.%2.2i", date.year, date.month, date.day);
  return "c:\\data.archives\\" + patientId + "." + when;
}

bool CreateSessionFolders(const std::string& patientId, const SessionDate& date) {
  if (!IsSafeSessionText(patientId)) return false;
  const std::string base = platform::MapFixedFolder(SessionFolder(patientId, date));
  CreateFolderPath(base + "\\Data", false);
  CreateFolderPath(base + "\\Documents", false);
  return true;
}

}  // namespace nexora
