#pragma once
// Per-process state behind the open instances (internal to the library).

#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/SharedEvent.h"
#include "platform/kernel/SharedMemory.h"

struct qzSlot {
  bool inUse = false;
  unsigned instance = 0;
  platform::SharedMapping rec, xmtGlobal, xmtLocal, cfg, status, spk;
  platform::SharedEvent event;
  uint32_t eventSeen = 0;
  qzRecReader reader{};
  qzSlotViews views{};
  // Consumer state of the pump (creator only); allocated on first use.
  qzXmtConsumer* globalConsumer = nullptr;
  qzXmtConsumer* localConsumer = nullptr;
};

// The open slot that `instance` maps to, or nullptr (also for instance >= 4).
qzSlot* qzSlotOf(unsigned instance);

// Whether `p` lies inside the receive ring of any open slot.
bool qzInsideAnyRecRing(const void* p);
