#pragma once
// Free space of the disk that holds a folder, as this user may use it.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Bytes available to this user on the file system of `path` (a folder or a file), or
// nothing when the system cannot tell (the path is gone, the disk is unreachable).
std::optional<uint64_t> FreeBytesForUser(const std::string& path);

}  // namespace platform
