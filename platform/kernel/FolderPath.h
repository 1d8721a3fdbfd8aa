#pragma once
// Creating the folder of a path with all its parents (the one helper behind the log
// files, the report folders and the session folders), and the test a name must pass to
// become one component of such a path.

#include <string>

namespace platform {

// Error codes left by CreateDirectoryPath (see LastFolderError).
constexpr int kFolderErrorNotAFolder = 80;    // the path exists and is not a folder
constexpr int kFolderErrorCannotCreate = 82;  // the folder could not be made

// Creates the folder a path names, parents first ("\" and "/" both separate). A path
// that ends in a separator, or isFolder, names a folder; otherwise, when its last
// component contains a ".", that one component is the name of a file and is left out
// (a folder such as "logs.old" above it is still made). 0 when the folder exists
// afterwards, 1 otherwise; a path that leaves no folder to create (empty, or a bare
// file name) fails with kFolderErrorCannotCreate.
int CreateDirectoryPath(std::string path, bool isFolder = false);

// The error of this thread's last failed CreateDirectoryPath.
int LastFolderError();

// "\" and "/" both separate the components of a path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A name fit to be one component of a folder or file name (a patient identifier, a
// cable serial number): not empty, and no path separator, "..", or control character.
bool IsSafeNameComponent(const std::string& text);

}  // namespace platform
