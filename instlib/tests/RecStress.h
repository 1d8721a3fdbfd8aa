#pragma once
// One receive-ring writer, readers that keep taking up its position: packet number k
// (counting from the ring's first packet) carries k and words derived from it, so a
// reader can tell a packet that is torn, out of order, or not the one its count says.

#include "instlib/qzPacket.h"

#include <cstdint>

namespace recstress {

inline uint16_t DlenOf(uint32_t seq) { return static_cast<uint16_t>(2 + seq % 15); }

inline uint32_t Mix(uint32_t seq, uint32_t i) {
  uint32_t x = seq * 0x9E3779B1u ^ (i + 1) * 0x85EBCA6Bu;
  return x ^ (x >> 13);
}

// Packet number `seq` into `words` (room for the header and 16 payload words).
inline void Fill(uint32_t* words, uint32_t seq) {
  auto* header = reinterpret_cast<qzPKT_HEADER*>(words);
  header->time = 1000 + uint64_t(seq);
  header->chid = 0x8000;
  header->type = 0xE7;
  header->dlen = DlenOf(seq);
  words[4] = seq;
  for (uint32_t i = 1; i < header->dlen; ++i) words[4 + i] = Mix(seq, i);
}

// Whether `p` is packet number `seq`, whole.
inline bool IsPacket(const qzPKT_HEADER* p, uint32_t seq) {
  const auto* words = reinterpret_cast<const uint32_t*>(p);
  if (p->chid != 0x8000 || p->type != 0xE7 || p->dlen != DlenOf(seq) || words[4] != seq || p->time != 1000 + uint64_t(seq))
    return false;
  for (uint32_t i = 1; i < p->dlen; ++i)
    if (words[4 + i] != Mix(seq, i)) return false;
  return true;
}

}  // namespace recstress
