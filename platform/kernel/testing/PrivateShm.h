#pragma once
// Small file systems of its own for a test process: a mount namespace private to the
// calling process with a small tmpfs on /dev/shm or on any folder, so that a test can
// fill it up (or make it too small) without touching the machine's. Call it in a
// single-threaded child process: the namespace stays with the caller and the programs it
// starts, and nothing needs cleaning up.

#include <string>

namespace platform::testing {

// Mounts a tmpfs of `size` (as tmpfs takes it, e.g. "1000m") on /dev/shm in a new mount
// namespace of this process. False, with the reason in `why`, where the system does not
// allow it (no privilege, no user namespaces).
bool MountPrivateShm(const std::string& size, std::string* why);

// Mounts a tmpfs of `size` on `folder` in a new mount namespace of this process (a small
// disk that fills up); false, with the reason in `why`, where the system does not allow it.
bool MountPrivateDisk(const std::string& folder, const std::string& size, std::string* why);

// The exit status of a child that could not have its private file system (its test skips).
constexpr int kNoPrivateMount = 77;

// Takes the room left on /dev/shm with a file of its own; false when nothing could be
// taken.
bool FillShm();

}  // namespace platform::testing
