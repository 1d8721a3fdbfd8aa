/*
 * Drains the receive ring in two stages that fill one shared result. The ring check first decides
 * how many packets may be read or moves the reader to the writer; then packets go to the sink
 * until that count is reached, none is left or the sink stops. The sink is asked between the
 * stages, so it sees the level and any skip before reading starts.
 */
#include "instlib/client/ReceiveRingReader.h"

#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzRings.h"

#include <algorithm>

namespace instlib::client {

DrainResult ReceiveRingReader::Drain(IPacketSink& sink) {
  DrainResult result;
  const unsigned count = PlanDrain(result);
  highestLevel_ = std::max(highestLevel_, result.level);
  if (result.check != qzRESULT_OK && result.check != qzRESULT_OVERRUN) return result;  // not open
  // Asked even when the plan allows no packets, so a sink also learns of a skip.
  if (!sink.OnDrainBegins(result)) {
    result.declined = true;
    return result;
  }
  if (count > 0) ReadPackets(sink, count, result);
  return result;
}

unsigned ReceiveRingReader::PlanDrain(DrainResult& result) {
  result.check = qzCheckRecBuffer(&result.level, &result.pending, instance_);
  switch (result.check) {
    case qzRESULT_OK:
      break;
    case qzRESULT_OVERRUN:
      // The library has moved the reader to the writer already.
      result.pending = 0;
      result.resynced = true;
      return rules_.readOnAfterOverrun ? rules_.budget : 0;
    default:
      return 0;  // not open
  }
  if (result.level >= qzLOC_CRITICAL && rules_.resyncAtCriticalLevel) {
    qzResyncRecBuffer(instance_);
    result.resynced = true;
    return 0;
  }
  // With the default budget, 12,000 pending packets take three drains: 5000, 5000 and 2000.
  return std::min(result.pending, rules_.budget);
}

void ReceiveRingReader::ReadPackets(IPacketSink& sink, unsigned count, DrainResult& result) {
  while (result.read < count) {
    const qzPKT_HEADER* packet = qzGetNextRecPacket(instance_);
    if (!packet) {
      // After an overrun the pending count is not known: an empty ring ends the drain.
      if (result.check == qzRESULT_OK && rules_.resyncWhenShort) {
        qzResyncRecBuffer(instance_);
        result.resynced = true;
      }
      return;
    }
    // Counted before the sink answers, so the packet it stops at is included.
    ++result.read;
    if (!sink.OnPacket(*packet)) {
      result.stopped = true;
      return;
    }
  }
}

}  // namespace instlib::client
