#pragma once
// Per-process state behind the open instances (internal to the library).

#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/HeldRecord.h"
#include "platform/kernel/SharedEvent.h"
#include "platform/kernel/SharedMemory.h"

#include <cstdint>
#include <string>

struct qzSTATUSBUFF;

// What this process holds of an instance it attached to: its shares of the recording
// block and the workspace entries it claimed, kept in a record beside the status buffer
// for whoever finds the process gone (qzHoldings.h). The record is made with the first
// thing held.
struct qzHoldings {
  platform::HeldRecord record;
  int32_t blockShares = 0;
  uint32_t workspaceEntries = 0;  // bit n - 1 for entry n
};

struct qzSlot {
  bool inUse = false;
  unsigned instance = 0;
  platform::SharedMapping rec, xmtGlobal, xmtLocal, cfg, status, spk;
  platform::SharedEvent event;
  // The event's generation when the slot was opened, and which opening of a slot in this
  // process that was: each waiting thread starts from the one and keeps its own (qzRings.cpp).
  uint32_t eventSeen = 0;
  uint64_t opening = 0;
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
  qzHoldings holdings;
};

// The open slot that `instance` maps to, or nullptr (also for instance >= 4).
qzSlot* qzSlotOf(unsigned instance);

// The open slot whose status buffer `status` is, or nullptr.
qzSlot* qzSlotOfStatus(const void* status);

// Whether `p` lies inside the receive ring of any open slot.
bool qzInsideAnyRecRing(const void* p);

// Whether the creation of the instance that `slot` holds is still the running one: its
// creator holds the lock and the lock names the same generation.
bool qzSlotInstanceAlive(const qzSlot& slot);

// What the status buffer's functions tell the holdings of the slot behind `status` (no
// slot, or the creator's: nothing is kept). A share or an entry is noted after it was
// taken and before it is given back: a process that dies in between leaves a count that
// stays raised, never one lowered twice.
void qzNoteBlockRaised(const qzSTATUSBUFF* status);
void qzNoteBlockLowering(const qzSTATUSBUFF* status);
void qzNoteWorkspaceEntry(const qzSTATUSBUFF* status, uint32_t n);
void qzNoteWorkspaceEntryFreeing(const qzSTATUSBUFF* status, uint32_t n);
// Gives back what this process still holds of the slot's instance and removes its
// record: the slot is being closed.
void qzGiveBackHoldings(qzSlot& slot);
// The counting under the holdings, without noting anything: lowers the recording block by
// up to `shares` (never below 0), and frees workspace entry n when it is still in use.
void qzTakeFromRecordingBlock(qzSTATUSBUFF* status, int32_t shares);
void qzFreeWorkspaceEntry(qzSTATUSBUFF* status, uint32_t n);
