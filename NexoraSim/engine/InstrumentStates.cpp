/*
 * Maps instrument numbers counted from 1 onto the state array of an instance's status buffer,
 * loading with acquire and storing with release; the running test and the count both go through
 * the one range-checked read.
 */
#include "NexoraSim/engine/InstrumentStates.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "platform/kernel/Atomics.h"

namespace nexora {

namespace {

bool InRange(uint32_t instrument) { return instrument >= 1 && instrument <= qzMAX_INSTRUMENTS; }

}  // namespace

uint32_t InstrumentState(unsigned instance, uint32_t instrument) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  if (!status || !InRange(instrument)) return qzINSTRUMENT_ABSENT;
  return platform::LoadAcquire(&status->instrumentState[instrument - 1]);
}

void SetInstrumentState(unsigned instance, uint32_t instrument, uint32_t state) {
  qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  // A write for a missing buffer or an out-of-range number is dropped without a sign, so a caller
  // that must know has to read the state back.
  if (status && InRange(instrument)) platform::StoreRelease(&status->instrumentState[instrument - 1], state);
}

bool IsInstrumentRunning(unsigned instance, uint32_t instrument) {
  return InstrumentState(instance, instrument) == qzINSTRUMENT_RUNNING;
}

uint32_t CountRunningInstruments(unsigned instance) {
  uint32_t running = 0;
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument)
    running += IsInstrumentRunning(instance, instrument);
  return running;
}

}  // namespace nexora
