#pragma once
// Named shared memory of the suite: POSIX shared-memory objects in the caller's namespace
// (see Names.h), private to this user.
//
// A freshly created object reads as zero. Never clear it by hand: the big ones are
// sparse, and touching every page would commit all of their memory at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One mapped view. Move-only; unmaps when destroyed. The object's name stays until
// RemoveSharedMemory. A writable view keeps the object's descriptor, so that ReservePages
// can ask the object itself for room.
class SharedMapping {
 public:
  SharedMapping() = default;
  SharedMapping(SharedMapping&& other) noexcept;
  SharedMapping& operator=(SharedMapping&& other) noexcept;
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;
  ~SharedMapping();

  // Creates the object `name` (in this namespace) of `size` bytes and maps it read/write.
  // Fails when the object already exists. On failure the mapping is empty and nothing is
  // left behind.
  static SharedMapping Create(std::string_view name, size_t size);

  // Maps an existing object whole. Refused when the object belongs to another user or
  // when `expectedSize` is not 0 and differs from the object's size.
  static SharedMapping Open(std::string_view name, bool readOnly, size_t expectedSize = 0);

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool readOnly() const { return readOnly_; }
  explicit operator bool() const { return data_ != nullptr; }
  bool Contains(const void* p) const;
  void Unmap();

 private:
  SharedMapping(uint8_t* data, size_t size, bool readOnly, int fd);
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool readOnly_ = false;
  int fd_ = -1;
};

// Removes the object's name; existing mappings stay valid. True when it was there.
bool RemoveSharedMemory(std::string_view name);

// Whether an object of that name exists in this namespace.
bool SharedMemoryExists(std::string_view name);

// The objects of this namespace whose names end in `suffix`: their names without the
// namespace and without the suffix.
std::vector<std::string> SharedObjectNames(std::string_view suffix);

// Whether an object of that name exists and belongs to another user (who made it first
// to stand in this user's way: it can be neither used nor removed).
bool SharedMemoryOwnedByOther(std::string_view name);

// Makes the system give the pages of [begin, begin + bytes) of a writable shared mapping
// now (whole pages around the range), so that touching them later can never fail.
// False when it cannot (the shared-memory file system is full): writing there would
// kill the program with SIGBUS.
bool ReservePages(void* begin, size_t bytes);

// Bytes the shared-memory file system can still give (running out of it shows up as
// SIGBUS on first touch, not as an error, so creators check first).
uint64_t SharedMemoryRoom();

}  // namespace platform
