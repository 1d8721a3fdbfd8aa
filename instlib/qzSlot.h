#pragma once
// Per-process state behind the open instances (internal to the library).

#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/SharedEvent.h"
#include "platform/kernel/SharedMemory.h"

#include <string>

struct qzSlot {
  bool inUse = false;
  unsigned instance = 0;
  platform::SharedMapping rec, xmtGlobal, xmtLocal, cfg, status, spk;
  platform::SharedEvent event;
  uint32_t eventSeen = 0;
  qzRecReader reader{};
  qzSlotViews views{};
  // Which creation of the instance this slot holds, and the suffix of its objects'
  // names (as the creator wrote them into its lock file).
  uint64_t generation = 0;
  std::string suffix;
  // The instance this slot holds has gone (its creator died or closed, perhaps with a
  // new one started since): nothing is sent into it any more.
  bool orphaned = false;
  // Consumer state of the pump (creator only); allocated on first use.
  qzXmtConsumer* globalConsumer = nullptr;
  qzXmtConsumer* localConsumer = nullptr;
  // The parts of the transmit rings this process has made sure have memory.
  qzXmtReady globalReady, localReady;
};

// The open slot that `instance` maps to, or nullptr (also for instance >= 4).
qzSlot* qzSlotOf(unsigned instance);

// Whether `p` lies inside the receive ring of any open slot.
bool qzInsideAnyRecRing(const void* p);

// Whether the creation of the instance that `slot` holds is still the running one: its
// creator holds the lock and the lock names the same generation.
bool qzSlotInstanceAlive(const qzSlot& slot);
