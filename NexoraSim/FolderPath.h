#pragma once
// Creating the folder of a path with all its parents.

#include <string>

namespace nexora {

// Error codes left by CreateDirectoryPath.
constexpr int kFolderErrorNotAFolder = 80;  // the path exists and is not a folder
constexpr int kFolderErrorCannotCreate = 82;

// Creates the folder a path names, parents first. A path that ends in "\" or "/" names a
// folder; otherwise, when its last component contains a ".", that one component is the
// name of a file and is left out (a folder such as "logs.old" above it is still made).
// 0 when the folder exists afterwards, 1 otherwise (see LastFolderError).
int CreateDirectoryPath(const std::string& path);

// The error of this thread's last failed CreateDirectoryPath.
int LastFolderError();

}  // namespace nexora
