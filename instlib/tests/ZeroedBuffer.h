#pragma once
// A zeroed buffer of one of the shared layouts, as a fresh shared object would be.

#include <cstdlib>
#include <memory>

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <class Layout>
std::unique_ptr<Layout, FreeDeleter> ZeroedBuffer() {
  return std::unique_ptr<Layout, FreeDeleter>(static_cast<Layout*>(std::calloc(1, sizeof(Layout))));
}
