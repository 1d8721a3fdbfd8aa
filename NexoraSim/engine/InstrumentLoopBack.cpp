// Loop-back of packets that programs of the PC queued for each other.

#include "NexoraSim/engine/Instrument.h"

#include "instlib/qzRings.h"

#include <cstring>

namespace {

uint32_t CopyOut(void* destination, const qzPKT_HEADER* packet) {
  if (!packet) return 0;
  const uint32_t bytes = qzPacketBytes(*packet);
  std::memcpy(destination, packet, bytes);
  return bytes;
}

}  // namespace

uint32_t Instrument::LoopBackLocal(void* destination, uint8_t* ring, size_t ringBytes, qzXmtConsumer& consumer) {
  return CopyOut(destination, qzXmtTake(ring, ringBytes, &consumer));
}

uint32_t Instrument::LoopBackLocal(void* destination, unsigned instance) {
  return CopyOut(destination, qzTakeLocalPacket(instance));
}
