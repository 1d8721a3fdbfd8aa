/*
 * Moves the calling process into a mount namespace of its own and mounts a size-limited tmpfs
 * there, then can use up the space on /dev/shm. Both public mounts go through one helper and
 * differ only in folder and options. A failing step puts its reason in `why` and ends the
 * sequence.
 */
#include "platform/kernel/testing/PrivateShm.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

namespace platform::testing {
namespace {

bool WriteFile(const char* path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  return static_cast<bool>(file.flush());
}

// Root may make a mount namespace at once; others need a user namespace around it.
bool EnterMountNamespace(std::string* why) {
  if (unshare(CLONE_NEWNS) == 0) return true;
  // Read before unshare: inside a new user namespace without a mapping these calls return the
  // overflow id, not the real one.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    *why = std::string("cannot make a mount namespace: ") + std::strerror(errno);
    return false;
  }
  // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
  WriteFile("/proc/self/setgroups", "deny");
  if (!WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
      !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
    *why = "cannot map this user into a user namespace";
    return false;
  }
  return true;
}

// A tmpfs with these options on `folder`, seen by this process alone.
bool MountPrivateTmpfs(const std::string& folder, const std::string& options, std::string* why) {
  if (!EnterMountNamespace(why)) return false;
  // Private propagation comes first, because in a shared mount tree the tmpfs could spread back to
  // the namespace this process left.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    *why = "cannot mount a tmpfs on " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool MountPrivateShm(const std::string& size, std::string* why) {
  return MountPrivateTmpfs("/dev/shm", "size=" + size + ",mode=1777", why);
}

bool MountPrivateDisk(const std::string& folder, const std::string& size, std::string* why) {
  return MountPrivateTmpfs(folder, "size=" + size, why);
}

bool FillShm() {
  struct statvfs vfs {};
  if (statvfs("/dev/shm", &vfs) != 0) return false;
  int fd = open("/dev/shm/filler", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  off_t room = off_t(vfs.f_bavail) * off_t(vfs.f_frsize);
  bool took = false;
  // Whatever is left after a large request goes with smaller ones.
  for (off_t at = 0; room >= 4096; room /= 2) {
    while (fallocate(fd, 0, at, room) == 0) {
      at += room;
      took = true;
    }
  }
  close(fd);
  return took;
}

}  // namespace platform::testing
