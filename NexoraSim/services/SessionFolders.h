#pragma once
// Folders: creating a folder path with its parents, and the folder pair of a research
// session ("c:\data.archives\<patient>.<yyyy.mm.dd>\Data" and "\Documents").

#include <string>

namespace nexora {

// Last-error codes of CreateFolderPath.
constexpr int kFolderPathExists = 80;      // the path exists and is not a folder
constexpr int kFolderPathCannotMake = 82;  // the folder could not be made

// Creates the folder a path names, parents first ("\" and "/" both separate). Unless
// isFolder, every trailing component that contains a "." is taken as a file name and
// left out. 0 on success, 1 on failure with LastFolderPathError set; a path that leaves
// no folder to create (empty, or nothing but names with a ".") fails with 82.
int CreateFolderPath(std::string path, bool isFolder);
int LastFolderPathError();

// A patient identifier or cable serial number fit to name a folder: not empty, and no
// path separator, "..", or control character.
bool IsSafeSessionText(const std::string& text);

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
