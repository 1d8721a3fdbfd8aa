#pragma once
// Packets that the simulated instrument has produced and the pump has not yet taken.
//
// Packets are stored whole and contiguously. An index that passes the wrap point
// goes back to 0, so a packet of up to 1,024 bytes always fits behind the wrap
// point. Equal indices mean empty, so a write that would make them equal is refused:
// the packet is dropped rather than every pending packet being lost.

#include <cstdint>
#include <memory>

class OutputRing {
 public:
  static constexpr uint32_t kBytes = 953600;
  static constexpr uint32_t kWrapPoint = 952576;
  static constexpr uint32_t kMaxPacket = 1024;

  OutputRing();

  // Copies the packet in; false (and nothing stored) when it is larger than
  // 1,024 bytes or does not fit.
  bool Push(const void* packet);

  // True when a packet of the given size would be stored now.
  bool HasRoom(uint32_t bytes) const;

  // Copies the oldest packet to the destination and returns its size; 0 when empty.
  uint32_t Pop(void* destination);

  bool Empty() const { return m_write == m_read; }
  void Clear() { m_write = m_read = m_packets = m_bytes = 0; }

  // What waits to be taken: packets, and the bytes they hold.
  uint32_t Packets() const { return m_packets; }
  uint32_t Bytes() const { return m_bytes; }

  uint32_t WriteIndex() const { return m_write; }
  uint32_t ReadIndex() const { return m_read; }

 private:
  static uint32_t Advance(uint32_t index, uint32_t bytes);

  std::unique_ptr<uint8_t[]> m_data;
  uint32_t m_write = 0;
  uint32_t m_read = 0;
  uint32_t m_packets = 0;
  uint32_t m_bytes = 0;
};
