// The datagram queue and the two periodic control packets of the transport.

#include "tavrelserver/core/nspTransport.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspParams.h"

#include <cstring>

// Packets are copied one after another into a single buffer, stamped there, and sent as one
// datagram once the next would not fit or a flush is asked for. Packets sent alone flush that
// buffer first, so they never overtake queued ones. Both paths raise the same packet count, which
// the protocol monitor reports and restarts. The queue and its counters are plain globals without
// a lock here.
uint8_t g_PktQueue[NSP_QUEUE_BYTES];
uint32_t g_PktQueueLen = 0;
uint32_t g_PktRecentCount = 0;
uint32_t g_ProtocolMonCount = 0;
uint32_t g_nOversizePackets = 0;
uint64_t g_nQueuedBytes = 0;

namespace {

// Reads 0 while the shared memory is not there yet, so packets can be stamped before it exists.
uint64_t Clock() { return nspmem ? nspmem->clock : 0; }

void Stamp(qzPKT_HEADER* header) {
  header->time = Clock();
  header->instrument = NspInstrumentByte();
}

}  // namespace

int QueueTesPkt(const qzPKT_HEADER* packet) {
  const uint32_t size = qzPacketBytes(*packet);
  if (size > NSP_QUEUE_BYTES) {  // no datagram carries it: refused, never cut
    ++g_nOversizePackets;
    return -1;
  }
  // With 1,400 bytes queued, a 52-byte packet still fits (1,452), while a 56-byte one sends the
  // queue first and starts the next datagram.
  if (g_PktQueueLen + size > NSP_QUEUE_BYTES) FlushTesPktQueue();
  uint8_t* slot = g_PktQueue + g_PktQueueLen;
  memcpy(slot, packet, size);
  // Packets end on any multiple of 4 bytes, so the slot may be misaligned for a header; it is
  // edited in a local copy.
  qzPKT_HEADER header;
  memcpy(&header, slot, sizeof header);
  Stamp(&header);
  memcpy(slot, &header, sizeof header);
  g_PktQueueLen += size;
  g_nQueuedBytes += size;
  ++g_PktRecentCount;
  return 0;
}

void FlushTesPktQueue() {
  if (g_PktQueueLen == 0) return;
  NetSendDatagram(g_PktQueue, g_PktQueueLen);
  g_PktQueueLen = 0;
}

int SendTesPktNow(const qzPKT_HEADER* packet) {
  const uint32_t size = qzPacketBytes(*packet);
  if (size > qzMAX_INSTRUMENT_PACKET_BYTES) {
    ++g_nOversizePackets;
    return -1;
  }
  uint8_t datagram[qzMAX_INSTRUMENT_PACKET_BYTES];
  memcpy(datagram, packet, size);
  qzPKT_HEADER header;
  memcpy(&header, datagram, sizeof header);
  Stamp(&header);
  memcpy(datagram, &header, sizeof header);
  // The packet is counted there, so counting it here too would count it twice.
  return SendOldFormNow(datagram, size);
}

int SendOldFormNow(const void* bytes, uint32_t length) {
  FlushTesPktQueue();
  ++g_PktRecentCount;
  return NetSendDatagram(bytes, length);
}

void NspFillLogPacket(qzPKT_LOG* log, uint16_t mode, const char* text) {
  *log = qzPKT_LOG{};
  log->header.chid = qzCHID_CONFIG;
  log->header.type = qzTYPE_LOG_REPORT;
  log->header.dlen = qzLOG_DLEN;
  log->mode = mode;
  qzSetFieldText(log->name, "NSP");
  qzSetFieldText(log->desc, text);
}

void TransportHeartbeat(uint64_t clock, uint8_t instrument) {
  qzPKT_HEADER heartbeat{};
  heartbeat.time = clock;
  heartbeat.chid = qzCHID_CONFIG;
  heartbeat.type = qzTYPE_HEARTBEAT;
  heartbeat.instrument = instrument;
  QueueTesPkt(&heartbeat);
}

void TransportSampleGroup(NspMemory*, const qzPKT_HEADER* packet) { QueueTesPkt(packet); }

void proc_protocol_monitor(uint64_t clock) {
  if (clock % 32768 != 0) return;
  qzPKT_PROTOCOL_MONITOR monitor{};
  monitor.header.chid = qzCHID_CONFIG;
  monitor.header.type = qzTYPE_PROTOCOL_MONITOR;
  monitor.header.dlen = 2;
  monitor.sentpkts = g_PktRecentCount + 1;  // this one included
  monitor.counter = g_ProtocolMonCount;
  // Queueing raises the count, so the reset must follow it, or this packet would be counted again
  // in the next report.
  QueueTesPkt(&monitor.header);
  ++g_ProtocolMonCount;
  g_PktRecentCount = 0;
}

void TransportReset(NspMemory*, int) {}
void TransportShutdown() {}
// Empty because the spike step queues its packets itself; queueing here would send them twice.
void TransportSpike(uint64_t, const qzPKT_HEADER*) {}
