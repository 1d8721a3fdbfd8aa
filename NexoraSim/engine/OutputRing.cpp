/*
 * Queues packets of varying size in one byte array: Push copies in at the write index, Pop copies
 * out at the read index, and both step through Advance, so they wrap at the same places.
 */
#include "NexoraSim/engine/OutputRing.h"

#include "instlib/qzPacket.h"

#include <cstring>

OutputRing::OutputRing() : m_data(new uint8_t[kBytes]()) {}

uint32_t OutputRing::Advance(uint32_t index, uint32_t bytes) {
  index += bytes;
  // An index may rest exactly on 952576, since 1024 bytes more end at 953600, the array's size.
  return index > kWrapPoint ? 0 : index;
}

bool OutputRing::HasRoom(uint32_t bytes) const {
  if (bytes < qzPKT_HEADER_SIZE || bytes > kMaxPacket) return false;
  if (m_write < m_read) return m_write + bytes < m_read;
  // Behind the read index the ring may wrap; landing on the read index would read as empty.
  return Advance(m_write, bytes) != m_read;
}

bool OutputRing::Push(const void* packet) {
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  const uint32_t bytes = qzPacketBytes(header);
  if (!HasRoom(bytes)) return false;
  std::memcpy(m_data.get() + m_write, packet, bytes);
  m_write = Advance(m_write, bytes);
  ++m_packets;
  m_bytes += bytes;
  return true;
}

// The destination needs room for kMaxPacket bytes, as the size comes only from the stored header.
uint32_t OutputRing::Pop(void* destination) {
  if (Empty()) return 0;
  qzPKT_HEADER header;
  std::memcpy(&header, m_data.get() + m_read, sizeof header);
  const uint32_t bytes = qzPacketBytes(header);
  std::memcpy(destination, m_data.get() + m_read, bytes);
  m_read = Advance(m_read, bytes);
  --m_packets;
  m_bytes -= bytes;
  return bytes;
}
