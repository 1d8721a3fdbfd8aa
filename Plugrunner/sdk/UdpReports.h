#pragma once
// What the UDP connection keeps of the emulator's datagrams: the run level, the
// processor's versions, upload acknowledgements, and the log records for the callback.
// Every packet's length is checked against the datagram and its record before use.

#include "instlib/qzRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace qzsdk {

struct ProcessorVersion {
  uint32_t idcode = 0;    // byte 0 major, 1 minor, 2 release, 3 beta
  uint32_t protocol = 0;  // major in the high 16 bits, minor in the low 16 bits
};

struct DatagramReports {
  std::optional<uint32_t> runLevel;          // the last system report's
  std::optional<ProcessorVersion> processor;  // processor 1's report
  std::optional<uint32_t> uploadAck;         // the last acknowledged block
  // Every log report, whole and zero-filled past what arrived.
  std::function<void(const qzPKT_LOG&)> onLog;
};

// Digests the packets of one datagram into `reports`.
void DigestDatagram(const uint8_t* data, size_t length, DatagramReports& reports);

}  // namespace qzsdk
