#pragma once
// A shared-memory file system of its own for a test process: a mount namespace private
// to the calling process with a small tmpfs on /dev/shm, so that a test can fill it up
// (or make it too small) without touching the machine's. Call it in a child process:
// the namespace stays with the caller and the programs it starts.

#include <string>

namespace platform::testing {

// Mounts a tmpfs of `size` (as tmpfs takes it, e.g. "1000m") on /dev/shm in a new mount
// namespace of this process. False, with the reason in `why`, where the system does not
// allow it (no privilege, no user namespaces).
bool MountPrivateShm(const std::string& size, std::string* why);

// Takes the room left on /dev/shm with a file of its own; false when nothing could be
// taken.
bool FillShm();

}  // namespace platform::testing
