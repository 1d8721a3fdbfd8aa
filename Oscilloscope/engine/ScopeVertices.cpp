/*
 * Keeps a process-wide count of vertex lists, raised on making and lowered by the deleter, and
 * converts doubles to int with every input defined.
 */
#include "Oscilloscope/engine/ScopeVertices.h"

#include <atomic>
#include <climits>
#include <cmath>

namespace scope {

namespace {
std::atomic<long> liveLists{0};
}

void VertexListDeleter::operator()(ScopeVertex* list) const {
  if (!list) return;
  delete[] list;
  liveLists.fetch_sub(1, std::memory_order_relaxed);
}

VertexList MakeVertexList(int count) {
  if (count < 1) return VertexList();
  VertexList list(new ScopeVertex[size_t(count)]);
  liveLists.fetch_add(1, std::memory_order_relaxed);
  return list;
}

long LiveVertexLists() { return liveLists.load(std::memory_order_relaxed); }

int SaturatingInt(double value) {
  // NaN fails both range comparisons below, so without this line it would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

}  // namespace scope
