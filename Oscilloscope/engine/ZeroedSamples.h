#pragma once
// A fixed run of samples that reads as zeros until written, costing nothing until then:
// anonymous pages the kernel maps on first touch. Clearing hands the touched pages back,
// so they read as zeros again without being written. A trace history of 300 s is 36 MB;
// filling it with zeros at start and on every clear cost more than the rest of the start.

#include <cstddef>
#include <cstdint>

namespace scope {

class ZeroedSamples {
 public:
  // Throws std::bad_alloc when the room cannot be had.
  explicit ZeroedSamples(std::size_t count);
  ~ZeroedSamples();
  ZeroedSamples(const ZeroedSamples&) = delete;
  ZeroedSamples& operator=(const ZeroedSamples&) = delete;

  int32_t& operator[](std::size_t index) { return data_[index]; }
  int32_t operator[](std::size_t index) const { return data_[index]; }
  std::size_t size() const { return count_; }
  // Every sample reads 0 again.
  void Clear();

 private:
  std::size_t Bytes() const { return count_ * sizeof(int32_t); }
  int32_t* data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace scope
