#pragma once
// The folder pair of a research session
// ("c:\data.archives\<patient>.<yyyy.mm.dd>\Data" and "\Documents").

#include <string>

namespace nexora {

// A patient identifier or cable serial number must pass platform::IsSafeNameComponent
// (platform/kernel/FolderPath.h) before it names a folder.

struct SessionDate {
  int year, month, day;
};
SessionDate LocalDate();

// "c:\\data.archives\\<patient>.<yyyy>.<mm>.<dd>" as the user sees it.
std::string SessionFolder(const std::string& patientId, const SessionDate& date);

// Creates the session's Data and Documents folders (below the machine's place for
// "c:\"). False, and nothing made, for an unsafe patient identifier.
bool CreateSessionFolders(const std::string& patientId, const SessionDate& date);

}  // namespace nexora
