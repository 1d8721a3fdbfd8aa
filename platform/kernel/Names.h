#pragma once
// Where the suite's named objects and fixed folders live on this machine.
//
// Every named kernel object of the suite lives in one namespace (VELTRANE_NAMESPACE,
// default "veltrane-<uid>"), so tests and several users never meet each other's objects.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of an environment variable; `fallback` when it is unset or empty.
std::string EnvironmentOr(const char* name, const std::string& fallback);

// The namespace of every named object: $VELTRANE_NAMESPACE, else "veltrane-<uid>".
std::string ObjectNamespace();

// POSIX shared-memory name of an object: "/<namespace>.<name>".
std::string SharedMemoryName(std::string_view name);

// Private runtime folder (mode 0700): $XDG_RUNTIME_DIR/veltrane, else /tmp/veltrane-<uid>.
// Created on first use. When another user made a folder of that name first, the first
// of "<name>-1" .. "<name>-15" that is this user's (or can be made) serves instead, the
// same for every program of the user, and the first use says so on stderr. Empty when
// none can be had.
std::string RuntimeFolder();
// Why RuntimeFolder() is empty (a text for a refusal); empty when it is not.
std::string RuntimeFolderProblem();

// Lock file of a named lock: "<runtime>/<namespace>.<name>.lock".
std::string LockFilePath(std::string_view name);

// The entries of this namespace in `folder` whose names end in `suffix`: for each, what
// stands between "<namespace>." and the suffix.
std::vector<std::string> NamespaceEntries(const std::string& folder, std::string_view suffix);
// The same in the runtime folder.
std::vector<std::string> RuntimeEntries(std::string_view suffix);

// Base name with the instance suffix: "name" for instance 0, "name<N>" otherwise.
std::string InstanceName(std::string_view base, unsigned instance);

// Root under which the Windows-era fixed folders live: $VELTRANE_ROOT, else ~/Veltrane.
std::string VeltraneRoot();

// Maps a fixed Windows folder such as "C:\\Veltrane\\Log\\" or "c:\\data\\" onto this
// machine (below VeltraneRoot()), with '/' separators and a trailing '/' kept as given.
// Paths that are already Linux paths are returned unchanged.
std::string MapFixedFolder(std::string_view windowsPath);

// Folder of the running program (where its sibling programs are), with a trailing '/'.
std::string ProgramFolder();

}  // namespace platform
