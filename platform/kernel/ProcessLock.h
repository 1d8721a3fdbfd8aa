#pragma once
// Locks held for a program's life (the creator of an instance, single-instance guards):
// a lock file in the runtime folder held with flock. The kernel drops the lock when the
// holder dies, so "is it running?" is never answered by a stale file.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LockResult { Acquired, HeldElsewhere, Failed };

// The lock `name` in this namespace, held exclusively by this process while the object
// lives. Move-only; releasing removes the lock file.
class ProcessLock {
 public:
  ProcessLock() = default;
  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock();

  // Takes the lock without waiting. `result` tells a lock held by someone else apart
  // from a failure (no runtime folder, ...).
  static ProcessLock Acquire(std::string_view name, LockResult* result = nullptr);

  bool held() const { return fd_ >= 0; }
  // Replaces the text of the lock file: what a holder tells the programs that find the
  // lock (only this user can read the runtime folder).
  bool WriteContent(std::string_view text);
  explicit operator bool() const { return held(); }
  void Release();

 private:
  ProcessLock(int fd, std::string path);
  int fd_ = -1;
  int owner_ = 0;  // a forked child that inherited the object must not remove the file
  std::string path_;
};

// Whether some process (this one included) holds the lock `name`.
bool IsLockHeld(std::string_view name);

// The text its holder wrote into the lock file `name` (at most 4 KiB); empty when there
// is none.
std::string ReadLockContent(std::string_view name);

// The names of this namespace's lock files.
std::vector<std::string> LockNames();

// Removes the lock file `name` when nobody holds the lock (its holder ended without
// releasing it, killed): takes the lock for a moment, runs `whileHeld` (to remove what
// belongs with the lock) and removes the file. False, changing nothing, while someone
// holds it. A program that asks for the lock meanwhile gets it a moment later.
bool RemoveLockIfUnheld(std::string_view name, const std::function<void()>& whileHeld = {});

}  // namespace platform
