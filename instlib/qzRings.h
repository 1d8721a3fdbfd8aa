#pragma once
// Moving packets through an open instance: what every program does (send into the
// transmit rings, read the receive ring, wait for the pump's tick) and what only the
// creator's pump does (write the receive ring, pulse the event, consume the transmit
// rings).
//
// Clients: per wake-up call qzWaitForData, then qzCheckRecBuffer, then
// qzGetNextRecPacket until it returns null or the budget of the wake-up is spent.

#include "instlib/qzPacket.h"
#include "instlib/qzRecRing.h"

#include <cstdint>

// ---- Every program ----

// Queues one packet into the global transmit ring (to the instruments): 0; 1 not open;
// 2 the main program has gone (qzWaitForData found out: nothing goes into its rings any
// more); 4 ring full after three tries 10 ms apart; 7 packet longer than
// qzMAX_PACKET_WORDS.
// The packet is stamped with the newest receive-ring time (at least 1); the caller's
// copy is stamped too unless it lies inside the receive ring.
int qzSendPacket(qzPKT_HEADER* packet, unsigned instance);
// The same with one attempt: 4 at once when the ring has no room. For a thread that
// must not wait (a window queuing many packets stops at the first refusal).
int qzSendPacketNoWait(qzPKT_HEADER* packet, unsigned instance);

// The same into the local transmit ring (looped back to every program of the PC).
int qzSendLocalPacket(qzPKT_HEADER* packet, unsigned instance);

// Changes for the instruments that qzSendPacket could not queue in this process because
// the ring stayed full, since the last take; taking them starts the count again, also for
// a change under way on the calling thread (what it sends after the take is news again).
// Programs tell the operator from it. A refused request counts as one change, unless the
// thread that sent it holds one of the two scopes below. qzSendPacketNoWait's refusals
// are not counted: their callers tell them.
uint32_t qzTakeUnsentRequests();
// The count alone, without taking it.
uint32_t qzCountUnsentRequests();

// One change the operator made, however many requests it needs (a typed value, a command
// that sets every selected channel, a drag): it counts once among the unsent, whichever
// and however many of its requests the ring refused.
struct qzChange {
  bool refused = false;
};

// While held, what this thread sends belongs to `change`; a scope inside another joins
// the outer one's change (a message a window's handler passes on, or one handled inside
// the event loop of a box that handler shows, is part of what the operator did).
class qzRequestsOfChange {
 public:
  explicit qzRequestsOfChange(qzChange& change);
  ~qzRequestsOfChange();
  qzRequestsOfChange(const qzRequestsOfChange&) = delete;
  qzRequestsOfChange& operator=(const qzRequestsOfChange&) = delete;

 private:
  bool outermost_;
};

// While held, what this thread sends is no change of the operator's and is never counted:
// what a program sends again by itself whatever became of the last one (a setting it
// asserts anew at each report), and requests that only ask for reports (previews, a
// configuration). A refused one loses nothing the next does not bring.
class qzRepeatedRequests {
 public:
  qzRepeatedRequests();
  ~qzRepeatedRequests();
  qzRepeatedRequests(const qzRepeatedRequests&) = delete;
  qzRepeatedRequests& operator=(const qzRepeatedRequests&) = delete;
};

// Sends the packet to every running instrument (1, 2, 3 in order; instrument byte set
// to instrument - 1), stopping at the first failure. The result of the last send, and
// 0 when no instrument runs (nothing is sent then); 1 not open; 7 packet too long.
int qzSendPacketToAllInstruments(qzPKT_HEADER* packet, unsigned instance);

// The next unread packet inside the receive ring, or null (none, or not open). Valid
// until the writer comes round again; qzCheckRecBuffer tells a reader that fell behind.
const qzPKT_HEADER* qzGetNextRecPacket(unsigned instance);

// Load level (qzLevelOfConcern, 0..3) and, when `pending` is given, packets not yet read:
// 0; 1 not open; 12 overrun (the reader has skipped to the writer, level 3).
int qzCheckRecBuffer(unsigned* level, unsigned* pending, unsigned instance);

// Moves this process's reader to the writer's position: 0, or 1 not open.
int qzResyncRecBuffer(unsigned instance);

// The newest receive-ring time stamp, the instrument's current time: 0, or 1 not open.
int qzGetRecBufferTime(uint64_t* time, unsigned instance);

// Packets the pump had to drop from the global / local transmit ring (reservations left
// unpublished for a second, slots of impossible length, requests queued before an
// instrument reset), counted since the instance was created: 0, or 1 not open. Either
// pointer may be null.
int qzGetDroppedPackets(unsigned* global, unsigned* local, unsigned instance);

// Waits up to 250 ms for the pump's tick: 0 data; 11 time-out with the main program
// alive; 2 the main program has gone (its marker is cleared, its lock is no longer held,
// or a new main program of the same instance holds it: this process's view of the
// instance is orphaned); 1 not open.
int qzWaitForData(unsigned instance);
constexpr unsigned qzWAIT_FOR_DATA_MS = 250;

// Waits until the instrument has taken every request queued in the global transmit ring
// before the call and the reports that answer them have reached the configuration image,
// so that the image shows what those requests set (a copy taken right after another
// program ended holds its restored settings, not what its restore is about to undo).
// 0 (at once in the creator); 1 not open; 2 the main program has gone; 11 still queued
// once the main program has gone `timeoutMs` without a step (taking a request, writing
// data: one that a loaded machine runs slowly is waited for), or once the process is asked
// to end (platform/kernel/EndRequest.h).
int qzWaitForQueuedRequests(unsigned timeoutMs, unsigned instance);

// What qzWaitForQueuedRequests waits for, followed without waiting, for a thread that
// must not block (a window's): qzMarkQueuedRequests marks the requests queued in the
// global transmit ring now, and qzQueuedRequestsAnswered tells, each time it is asked,
// whether the instrument has taken all of them and its answers have reached the image.
struct qzQueuedRequestsMark {
  uint32_t tail = 0;  // the ring's tail and head at the mark
  uint32_t head = 0;
  bool taken = false;   // the instrument has taken them ...
  uint64_t takenAt = 0;  // ... at this time of the receive ring
};
// 0, or 1 not open.
int qzMarkQueuedRequests(qzQueuedRequestsMark* mark, unsigned instance);
// 0 answered (at once in the creator); 11 not yet; 2 the main program has gone; 1 not open.
int qzQueuedRequestsAnswered(qzQueuedRequestsMark* mark, unsigned instance);

// ---- The creator's pump only (each returns 1 / null in any other process) ----

// Writes one packet into the receive ring and publishes it (body, newest time, index
// and wrap count, packet counter last): 0; 1 not open or not the creator; 7 bad length.
int qzWriteRecPacket(const qzPKT_HEADER* packet, unsigned instance);

// Ends a tick: releases every program waiting in qzWaitForData. 0, or 1.
int qzPulseSignalEvent(unsigned instance);

// Takes the next published packet of the global / local transmit ring: a pointer to a
// private copy (valid until the next take from the same ring), or null when the ring
// has nothing published at its tail. The slot is zeroed and the tail advanced. A slot
// that stays reserved but unpublished for about a second, or carries an impossible
// length, is dropped with everything reserved after it.
const qzPKT_HEADER* qzTakeGlobalPacket(unsigned instance);
const qzPKT_HEADER* qzTakeLocalPacket(unsigned instance);

// Drops every packet queued in the global transmit ring (an instrument reset starts
// clean; see qzXmtDiscardQueued): how many there were.
uint32_t qzDiscardGlobalPackets(unsigned instance);
