#include "Oscilloscope/engine/ZeroedSamples.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace scope {

ZeroedSamples::ZeroedSamples(std::size_t count) : count_(count) {
  void* p =
      mmap(nullptr, std::max<std::size_t>(Bytes(), 1), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<int32_t*>(p);
}

ZeroedSamples::~ZeroedSamples() { munmap(data_, std::max<std::size_t>(Bytes(), 1)); }

void ZeroedSamples::Clear() {
  // Private anonymous pages given back read as zeros on their next touch.
  if (madvise(data_, Bytes(), MADV_DONTNEED) != 0) std::fill(data_, data_ + count_, 0);
}

}  // namespace scope
