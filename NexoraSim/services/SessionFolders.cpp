#include "NexoraSim/services/SessionFolders.h"

#include "NexoraSim/engine/FolderPath.h"
#include "platform/kernel/Names.h"

#include <cstdio>
#include <ctime>

namespace nexora {

bool IsSafeSessionText(const std::string& text) {
  if (text.empty() || text.find("..") != std::string::npos) return false;
  for (unsigned char c : text)
    if (IsPathSeparator(char(c)) || c < 0x20 || c == 0x7F) return false;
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
  CreateDirectoryPath(base + "\\Data");
  CreateDirectoryPath(base + "\\Documents");
  return true;
}

}  // namespace nexora
