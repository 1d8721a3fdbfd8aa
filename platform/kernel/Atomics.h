#pragma once
// Atomic access to aligned 32-bit words that live in shared memory, where the words are
// plain fields of fixed layouts rather than std::atomic objects.
//
// Loads also accept words of read-only views: an atomic load never writes.

#include <atomic>
#include <cstdint>

namespace platform {

inline std::atomic_ref<uint32_t> SharedWord(const uint32_t* word) {
  return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word));
}

inline uint32_t LoadAcquire(const uint32_t* word) { return SharedWord(word).load(std::memory_order_acquire); }
inline uint32_t LoadRelaxed(const uint32_t* word) { return SharedWord(word).load(std::memory_order_relaxed); }
inline void StoreRelease(uint32_t* word, uint32_t value) { SharedWord(word).store(value, std::memory_order_release); }
inline void StoreRelaxed(uint32_t* word, uint32_t value) { SharedWord(word).store(value, std::memory_order_relaxed); }

inline uint32_t FetchAdd(uint32_t* word, uint32_t delta, std::memory_order order = std::memory_order_acq_rel) {
  return SharedWord(word).fetch_add(delta, order);
}

// Replaces `expected` with `desired`; on failure `expected` receives the current value.
inline bool CompareExchange(uint32_t* word, uint32_t& expected, uint32_t desired) {
  return SharedWord(word).compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                                  std::memory_order_acquire);
}

// Word `index` of a byte area whose 32-bit words are 4-aligned.
inline uint32_t* WordAt(uint8_t* base, size_t byteOffset) {
  return reinterpret_cast<uint32_t*>(base + byteOffset);
}
inline const uint32_t* WordAt(const uint8_t* base, size_t byteOffset) {
  return reinterpret_cast<const uint32_t*>(base + byteOffset);
}

}  // namespace platform
