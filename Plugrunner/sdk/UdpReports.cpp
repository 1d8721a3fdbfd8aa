/*
 * Walks a datagram packet by packet and stores what the known configuration reports carry. Values
 * for which no report came stay untouched, so the receive thread can merge just what arrived. A
 * later report replaces an earlier one, while log records go to the callback at once, in order.
 */
#include "Plugrunner/sdk/UdpReports.h"

#include <algorithm>
#include <cstring>

namespace qzsdk {
namespace {

// The record at `packet`, zero past the packet's own bytes.
template <typename Record>
Record Read(const uint8_t* packet, size_t bytes) {
  Record record{};
  // Copied because a packet may lie unaligned in the datagram; bytes beyond the record are
  // dropped.
  std::memcpy(&record, packet, std::min(sizeof record, bytes));
  return record;
}

constexpr uint16_t kUploadAck = 0x71;

}  // namespace

void DigestDatagram(const uint8_t* data, size_t length, DatagramReports& reports) {
  size_t at = 0;
  while (at + qzPKT_HEADER_SIZE <= length) {
    qzPKT_HEADER header;
    std::memcpy(&header, data + at, sizeof header);
    const size_t bytes = qzPacketBytes(header);
    // The loop condition keeps `at` below `length`, so the subtraction cannot wrap.
    if (bytes > length - at) return;  // a cut packet ends the datagram
    const uint8_t* packet = data + at;
    // Advanced before the channel check, so `continue` moves past foreign packets.
    at += bytes;
    if (header.chid != qzCHID_CONFIG) continue;
    switch (header.type) {
      case qzTYPE_SYSINFO_REPORT:
      case qzTYPE_SYSINFO_SPKLEN_REPORT:
      case qzTYPE_SYSINFO_RUNLEVEL_REPORT:
        if (bytes >= offsetof(qzPKT_SYSINFO, runlevel) + 4) reports.runLevel = Read<qzPKT_SYSINFO>(packet, bytes).runlevel;
        break;
      case qzTYPE_PROCINFO_REPORT:
        if (bytes >= sizeof(qzPKT_PROCINFO)) {
          const auto proc = Read<qzPKT_PROCINFO>(packet, bytes);
          if (proc.proc <= 1) reports.processor = ProcessorVersion{proc.idcode, proc.version};
        }
        break;
      case qzTYPE_LOG_REPORT:
        // A packet ending right before `desc` still counts, with empty text.
        if (reports.onLog && bytes >= offsetof(qzPKT_LOG, desc)) reports.onLog(Read<qzPKT_LOG>(packet, bytes));
        break;
      case kUploadAck:
        if (bytes >= offsetof(qzPKT_UPDATE, blockseq) + 4) reports.uploadAck = Read<qzPKT_UPDATE>(packet, bytes).blockseq;
        break;
      default: break;
    }
  }
}

}  // namespace qzsdk
