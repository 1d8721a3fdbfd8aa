/*
 * Builds the dated folder name of a session and creates its two subfolders.
 */
#include "NexoraSim/services/SessionFolders.h"

#include "platform/kernel/FolderPath.h"
#include "platform/kernel/Names.h"

#include <cstdio>
#include <ctime>

namespace nexora {

SessionDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  // The C library counts years from 1900 and months from 0, hence the corrections in the result.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string SessionFolder(const std::string& patientId, const SessionDate& date) {
  char when[40];
  // Pads month and day to two digits: 2024, 3, 7 becomes "2024.03.07".
  std::snprintf(when, sizeof when, "%2.2i.%2.2i.%2.2i", date.year, date.month, date.day);
  return "c:\\data.archives\\" + patientId + "." + when;
}

bool CreateSessionFolders(const std::string& patientId, const SessionDate& date) {
  // Must come before the path is built, because the identifier becomes part of a folder name.
  if (!platform::IsSafeNameComponent(patientId)) return false;
  const std::string base = platform::MapFixedFolder(SessionFolder(patientId, date));
  platform::CreateDirectoryPath(base + "\\Data");
  platform::CreateDirectoryPath(base + "\\Documents");
  return true;
}

}  // namespace nexora
