#include "instlib/qzRings.h"

#include "instlib/qzInstance.h"
#include "instlib/qzSlot.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzWordCopy.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/EndRequest.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Changes this process could not queue (any thread may send).
std::atomic<uint32_t> g_unsent{0};
// What the requests this thread sends now belong to.
thread_local qzChange* t_change = nullptr;
thread_local unsigned t_repeated = 0;

void CountRefusal() {
  if (t_repeated != 0) return;
  if (t_change) {
    if (t_change->refused) return;
    t_change->refused = true;
  }
  g_unsent.fetch_add(1, std::memory_order_relaxed);
}

int PutOnRing(platform::SharedMapping qzSlot::*ring, qzXmtReady qzSlot::*ready, qzPKT_HEADER* packet, unsigned instance,
              bool waitForRoom = true) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  if (slot->orphaned) return qzRESULT_NO_MAIN_PROGRAM;
  uint64_t stamp = qzRecRingTime(slot->rec.data());
  if (stamp == 0) stamp = 1;
  // A packet passed straight from the receive ring cannot (and must not) be written.
  if (!qzInsideAnyRecRing(packet)) packet->time = stamp;
  const platform::SharedMapping& mapping = slot->*ring;
  if (!waitForRoom)
    return qzXmtTryPut(mapping.data(), mapping.size(), packet, stamp, &(slot->*ready)) == qzXmtPut::Published
               ? qzRESULT_OK
               : qzRESULT_RING_FULL;
  return qzXmtPutPacket(mapping.data(), mapping.size(), packet, stamp, &(slot->*ready));
}

// The creator's consumer of a ring, made at its first use; null in other processes.
qzXmtConsumer* ConsumerOf(qzSlot* slot, qzXmtConsumer* qzSlot::*consumer) {
  if (!slot || !slot->views.creator) return nullptr;
  if (!(slot->*consumer)) slot->*consumer = new qzXmtConsumer{};
  return slot->*consumer;
}

const qzPKT_HEADER* Take(platform::SharedMapping qzSlot::*ring, qzXmtConsumer* qzSlot::*consumer,
                         unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  qzXmtConsumer* state = ConsumerOf(slot, consumer);
  if (!state) return nullptr;
  const platform::SharedMapping& mapping = slot->*ring;
  return qzXmtTake(mapping.data(), mapping.size(), state);
}

}  // namespace

int qzSendPacket(qzPKT_HEADER* packet, unsigned instance) {
  const int result = PutOnRing(&qzSlot::xmtGlobal, &qzSlot::globalReady, packet, instance);
  if (result == qzRESULT_RING_FULL) CountRefusal();
  return result;
}

qzRequestsOfChange::qzRequestsOfChange(qzChange& change) : outermost_(t_change == nullptr) {
  if (outermost_) t_change = &change;
}

qzRequestsOfChange::~qzRequestsOfChange() {
  if (outermost_) t_change = nullptr;
}

qzRepeatedRequests::qzRepeatedRequests() { ++t_repeated; }

qzRepeatedRequests::~qzRepeatedRequests() { --t_repeated; }

uint32_t qzTakeUnsentRequests() {
  if (t_change) t_change->refused = false;
  return g_unsent.exchange(0, std::memory_order_relaxed);
}

uint32_t qzCountUnsentRequests() { return g_unsent.load(std::memory_order_relaxed); }

int qzSendPacketNoWait(qzPKT_HEADER* packet, unsigned instance) {
  return PutOnRing(&qzSlot::xmtGlobal, &qzSlot::globalReady, packet, instance, false);
}

int qzSendLocalPacket(qzPKT_HEADER* packet, unsigned instance) {
  return PutOnRing(&qzSlot::xmtLocal, &qzSlot::localReady, packet, instance);
}

int qzSendPacketToAllInstruments(qzPKT_HEADER* packet, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  if (!qzPacketLengthValid(packet->dlen)) return qzRESULT_BAD_INDEX;
  // The instrument byte is written for each send: a packet that lies in the receive
  // ring is sent from a private copy.
  alignas(8) uint32_t copy[qzMAX_PACKET_WORDS];
  if (qzInsideAnyRecRing(packet)) {
    qzCopyWords(copy, reinterpret_cast<const uint32_t*>(packet), packet->dlen + qzPKT_HEADER_WORDS);
    packet = reinterpret_cast<qzPKT_HEADER*>(copy);
  }
  int result = 0;
  const auto* status = reinterpret_cast<const qzSTATUSBUFF*>(slot->status.data());
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS && result == 0; ++instrument) {
    if (platform::LoadAcquire(&status->instrumentState[instrument - 1]) != qzINSTRUMENT_RUNNING) continue;
    packet->instrument = static_cast<uint8_t>(instrument - 1);
    result = qzSendPacket(packet, instance);
  }
  return result;
}

const qzPKT_HEADER* qzGetNextRecPacket(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  return slot ? qzRecRingNext(slot->rec.data(), qzREC_DATA_WORDS, &slot->reader) : nullptr;
}

int qzCheckRecBuffer(unsigned* level, unsigned* pending, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  return qzRecRingCheck(slot->rec.data(), qzREC_DATA_WORDS, &slot->reader, level, pending);
}

int qzResyncRecBuffer(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  qzRecRingResync(slot->rec.data(), &slot->reader);
  return 0;
}

int qzGetRecBufferTime(uint64_t* time, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  if (time) *time = qzRecRingTime(slot->rec.data());
  return 0;
}

int qzGetDroppedPackets(unsigned* global, unsigned* local, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  if (global) *global = qzXmtDroppedCount(slot->xmtGlobal.data(), slot->xmtGlobal.size());
  if (local) *local = qzXmtDroppedCount(slot->xmtLocal.data(), slot->xmtLocal.size());
  return 0;
}

namespace {
// The instrument answers a request when the pump hands it over; the pump writes the answers
// in its next turn, ahead of that turn's data: two ticks of data (samples of the 30 kHz
// clock) after the take they are in.
constexpr uint64_t kAnswersInAfterTake = 2 * 300;

// The generation of a slot's event each thread saw last. A pulse releases every thread
// waiting then, and one busy meanwhile finds it at its next wait: a word shared by the
// process's threads was moved on by the first to wake, and the others slept through the
// pulse (or, busy at it, waited for the next).
struct SeenByThisThread {
  uint64_t opening = 0;
  uint32_t generation = 0;
};
thread_local SeenByThisThread tSeen[qzMAX_INSTANCES];
}  // namespace

int qzWaitForData(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  SeenByThisThread& seen = tSeen[slot->instance];
  if (seen.opening != slot->opening) seen = {slot->opening, slot->eventSeen};
  if (slot->event.Wait(seen.generation, qzWAIT_FOR_DATA_MS) == platform::WaitResult::Signalled) return 0;
  // A main program that crashed never clears its marker; its lock is gone, though, or
  // held by a new main program whose generation differs.
  const bool marker = platform::LoadAcquire(platform::WordAt(slot->cfg.data(), 0)) != 0;
  if (marker && qzSlotInstanceAlive(*slot)) return qzRESULT_TIMEOUT;
  slot->orphaned = true;
  return qzRESULT_NO_MAIN_PROGRAM;
}

int qzWaitForQueuedRequests(unsigned timeoutMs, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return qzRESULT_NOT_OPEN;
  // The creator moves the requests itself (a test's instance: nobody does): it never waits.
  if (slot->views.creator) return qzRESULT_OK;
  // The deadline counts from the main program's last step (a request taken, data written):
  // one that a loaded machine runs slowly is waited for, one that stands still is not.
  const int64_t timeoutNs = int64_t(timeoutMs) * 1000000;
  const auto wait = [&](const auto& done, const auto& step) {
    auto stepSeen = step();
    int64_t deadline = platform::MonotonicNs() + timeoutNs;
    for (int polls = 0; !done(); ++polls) {
      if (slot->orphaned || (polls % 20 == 19 && !qzSlotInstanceAlive(*slot))) return qzRESULT_NO_MAIN_PROGRAM;
      if (const auto now = step(); now != stepSeen) {
        stepSeen = now;
        deadline = platform::MonotonicNs() + timeoutNs;
      }
      // A program asked to end stops waiting for the main program (it may be held still).
      if (platform::MonotonicNs() > deadline || platform::EndRequested()) return qzRESULT_TIMEOUT;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return qzRESULT_OK;
  };
  const uint8_t* ring = slot->xmtGlobal.data();
  const qzXmtMark mark = qzXmtMarkNow(ring);
  if (int result = wait([&] { return qzXmtTakenUpTo(ring, mark); }, [&] { return qzXmtMarkNow(ring).tail; }))
    return result;
  const uint64_t taken = qzRecRingTime(slot->rec.data());
  const auto time = [&] { return qzRecRingTime(slot->rec.data()); };
  return wait([&] { return time() >= taken + kAnswersInAfterTake; }, time);
}

int qzMarkQueuedRequests(qzQueuedRequestsMark* mark, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot || !mark) return qzRESULT_NOT_OPEN;
  const qzXmtMark now = qzXmtMarkNow(slot->xmtGlobal.data());
  *mark = qzQueuedRequestsMark{now.tail, now.head};
  return qzRESULT_OK;
}

int qzQueuedRequestsAnswered(qzQueuedRequestsMark* mark, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot || !mark) return qzRESULT_NOT_OPEN;
  if (slot->views.creator) return qzRESULT_OK;
  if (slot->orphaned || !qzSlotInstanceAlive(*slot)) return qzRESULT_NO_MAIN_PROGRAM;
  const uint64_t now = qzRecRingTime(slot->rec.data());
  if (!mark->taken) {
    if (!qzXmtTakenUpTo(slot->xmtGlobal.data(), qzXmtMark{mark->tail, mark->head})) return qzRESULT_TIMEOUT;
    mark->taken = true;
    mark->takenAt = now;
  }
  return now >= mark->takenAt + kAnswersInAfterTake ? qzRESULT_OK : qzRESULT_TIMEOUT;
}

int qzWriteRecPacket(const qzPKT_HEADER* packet, unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot || !slot->views.creator) return qzRESULT_NOT_OPEN;
  return qzRecRingWrite(slot->rec.data(), qzREC_DATA_WORDS, packet);
}

int qzPulseSignalEvent(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot || !slot->views.creator) return qzRESULT_NOT_OPEN;
  slot->event.Pulse();
  return 0;
}

const qzPKT_HEADER* qzTakeGlobalPacket(unsigned instance) {
  return Take(&qzSlot::xmtGlobal, &qzSlot::globalConsumer, instance);
}

const qzPKT_HEADER* qzTakeLocalPacket(unsigned instance) {
  return Take(&qzSlot::xmtLocal, &qzSlot::localConsumer, instance);
}

uint32_t qzDiscardGlobalPackets(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  qzXmtConsumer* state = ConsumerOf(slot, &qzSlot::globalConsumer);
  if (!state) return 0;
  return qzXmtDiscardQueued(slot->xmtGlobal.data(), slot->xmtGlobal.size(), state);
}
