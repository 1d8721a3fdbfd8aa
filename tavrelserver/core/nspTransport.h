#pragma once
// The datagram queue: outgoing packets are laid end to end into datagrams of at most
// 1,452 bytes and sent when the next packet would not fit or when the loop flushes.

#include "instlib/qzRecords.h"

#include <cstdint>

struct NspMemory;

constexpr uint32_t NSP_QUEUE_BYTES = 1452;

extern uint8_t g_PktQueue[NSP_QUEUE_BYTES];
extern uint32_t g_PktQueueLen;
extern uint32_t g_PktRecentCount;    // packets sent since the last protocol-monitor packet
extern uint32_t g_ProtocolMonCount;  // protocol-monitor packets sent so far
extern uint32_t g_nOversizePackets;  // packets refused because no datagram could carry them
extern uint64_t g_nQueuedBytes;      // bytes of every packet queued so far

// Queues one packet (16 + 4 x dlen bytes) stamped with the sample clock and the instrument
// byte; the caller's packet is not changed. -1 (and nothing queued) for a packet longer
// than a datagram.
int QueueTesPkt(const qzPKT_HEADER* packet);
// Sends what the queue holds as one datagram and empties it.
void FlushTesPktQueue();
// Sends the queue, then this packet alone as its own datagram, stamped like a queued one.
int SendTesPktNow(const qzPKT_HEADER* packet);
// Sends the queue, then these bytes (a packet of the old header form) alone.
int SendOldFormNow(const void* bytes, uint32_t length);

// A log packet from source "NSP" (whole record, dlen 36) with its mode and text.
void NspFillLogPacket(qzPKT_LOG* log, uint16_t mode, const char* text);

void TransportHeartbeat(uint64_t clock, uint8_t instrument);
void TransportSampleGroup(NspMemory* image, const qzPKT_HEADER* packet);
// Queues the protocol-monitor packet when the clock is a multiple of 32,768.
void proc_protocol_monitor(uint64_t clock);
void TransportReset(NspMemory* image, int group);
void TransportShutdown();
void TransportSpike(uint64_t clock, const qzPKT_HEADER* packet);
