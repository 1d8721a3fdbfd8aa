/*
 * Multiplies the blocks open to unprivileged users by their size, as statvfs reports them.
 */
#include "platform/kernel/DiskSpace.h"

#include <sys/statvfs.h>

#include <limits>

namespace platform {

std::optional<uint64_t> FreeBytesForUser(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const uint64_t blocks = info.f_bavail, size = info.f_frsize ? info.f_frsize : info.f_bsize;
  // Dividing first detects a product beyond 64 bits, which becomes the maximum instead of
  // wrapping.
  if (size != 0 && blocks > std::numeric_limits<uint64_t>::max() / size) return std::numeric_limits<uint64_t>::max();
  return blocks * size;
}

}  // namespace platform
