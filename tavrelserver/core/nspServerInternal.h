#pragma once
// What the modules of the protocol server share. A request handler gets the received
// packet in a buffer of NSP_REQUEST_BUFFER bytes whose bytes beyond the datagram are zero,
// and only after its dlen was found to cover every field the handler reads.

#include "instlib/qzRecords.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// Room for the longest record a handler may lay over a request (1,564 bytes).
constexpr size_t NSP_REQUEST_BUFFER = 2048;

// Queues the request back as its report (type without bit 0x80).
void NspQueueEcho(const qzPKT_HEADER* request);
// Queues a packet of header only: chid and type.
void NspQueueHeaderOnly(uint16_t chid, uint16_t type);
// Sends the queue, then the system record alone, stamped with the clock.
void NspSendSystemReportNow();
// Shows "TAVREL <n> <state>" on the first line of the front panel.
void NspShowState(const char* state, const char* secondLine);

// 0xC0..0xCF.
void NspChannelSet(const qzPKT_HEADER* request);
void NspFilterSet(const qzPKT_HEADER* request);
void NspNTrodeSet(const qzPKT_HEADER* request);
void NspVideoTracking(const qzPKT_HEADER* request);
// Preview requests for one channel (chid 0x8000 + channel) or, with chid 0x8000, all.
void NspPreviewRequest(const qzPKT_HEADER* request);

// Whether the sender is the IPv4 address written in `address` (false for none or a bad one).
bool NspSenderIs(const char* address, const sockaddr_in& sender);

// File upload: the new form (0xF1) and the old header form (update mode only).
void ProcessPktUpdate(const qzPKT_HEADER* request, const sockaddr_in& sender);
void ProcessPktUpdateOld(const uint8_t* packet, size_t length, const sockaddr_in& sender);
