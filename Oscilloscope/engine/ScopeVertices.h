#pragma once
// The vertex lists a trace collects during a step and hands to the display's render
// thread. A list is owned by exactly one holder at a time (the trace's data, then the
// drawing command), so a list that is drawn, dropped or discarded is released once.

#include <cstdint>
#include <memory>

namespace scope {

struct ScopeVertex {
  int32_t x = 0;
  int32_t y = 0;
};
static_assert(sizeof(ScopeVertex) == 8);

struct VertexListDeleter {
  void operator()(ScopeVertex* list) const;
};
using VertexList = std::unique_ptr<ScopeVertex[], VertexListDeleter>;

// A new list of `count` vertices (none for a count below 1).
VertexList MakeVertexList(int count);
// Lists made and not yet released, in this process: a list that is dropped without being
// released shows here.
long LiveVertexLists();

// Float to int the way a cast truncates, but defined for every input: out-of-range
// values saturate and NaN gives 0.
int SaturatingInt(double value);

}  // namespace scope
