#include "instlib/qzHoldings.h"

#include "instlib/qzKeptSettings.h"
#include "instlib/qzSlot.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"

#include <cstdio>
#include <mutex>

namespace {

// The holdings of every slot of this process; the status buffer's functions are called
// from several threads.
std::mutex gHoldingsLock;

std::string HolderKind(unsigned instance) { return platform::InstanceName("qzHolder", instance); }

// "<generation> <shares> <entries>\n", always of one length: the creation of the instance
// the holdings belong to (a record of an earlier one counts nothing), the shares of the
// recording block and the workspace entries as bits.
std::string HoldingsText(uint64_t generation, const qzHoldings& holdings) {
  char text[48];
  std::snprintf(text, sizeof text, "%016llx %11d %04x\n", static_cast<unsigned long long>(generation),
                holdings.blockShares, holdings.workspaceEntries);
  return text;
}

// The slot whose holdings the status buffer's functions keep: an attached one.
qzSlot* HoldingSlot(const qzSTATUSBUFF* status) {
  qzSlot* slot = qzSlotOfStatus(status);
  return slot && !slot->views.creator ? slot : nullptr;
}

void Keep(qzSlot& slot) {
  qzHoldings& holdings = slot.holdings;
  if (!holdings.record) holdings.record = platform::HeldRecord::Create(HolderKind(slot.instance));
  holdings.record.Write(HoldingsText(slot.generation, holdings));
}

uint32_t EntryBit(uint32_t n) { return n >= 1 && n <= qzMAX_WORKSPACE_WINDOWS ? 1u << (n - 1) : 0; }

void GiveBackText(qzSlot& slot, const std::string& text) {
  unsigned long long generation = 0;
  int shares = 0;
  unsigned entries = 0;
  if (std::sscanf(text.c_str(), "%16llx %d %x", &generation, &shares, &entries) != 3) return;
  if (generation != slot.generation) return;  // an earlier creation's: it has gone with it
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(slot.views.status);
  qzTakeFromRecordingBlock(status, shares);
  for (uint32_t n = 1; n <= qzMAX_WORKSPACE_WINDOWS; ++n)
    if (entries & EntryBit(n)) qzFreeWorkspaceEntry(status, n);
}

}  // namespace

void qzNoteBlockRaised(const qzSTATUSBUFF* status) {
  std::lock_guard lock(gHoldingsLock);
  if (qzSlot* slot = HoldingSlot(status)) {
    ++slot->holdings.blockShares;
    Keep(*slot);
  }
}

void qzNoteBlockLowering(const qzSTATUSBUFF* status) {
  std::lock_guard lock(gHoldingsLock);
  qzSlot* slot = HoldingSlot(status);
  if (!slot || slot->holdings.blockShares <= 0) return;
  --slot->holdings.blockShares;
  Keep(*slot);
}

void qzNoteWorkspaceEntry(const qzSTATUSBUFF* status, uint32_t n) {
  std::lock_guard lock(gHoldingsLock);
  qzSlot* slot = HoldingSlot(status);
  if (!slot || (slot->holdings.workspaceEntries & EntryBit(n))) return;
  slot->holdings.workspaceEntries |= EntryBit(n);
  Keep(*slot);
}

void qzNoteWorkspaceEntryFreeing(const qzSTATUSBUFF* status, uint32_t n) {
  std::lock_guard lock(gHoldingsLock);
  qzSlot* slot = HoldingSlot(status);
  if (!slot || !(slot->holdings.workspaceEntries & EntryBit(n))) return;
  slot->holdings.workspaceEntries &= ~EntryBit(n);
  Keep(*slot);
}

void qzGiveBackHoldings(qzSlot& slot) {
  std::lock_guard lock(gHoldingsLock);
  qzHoldings& holdings = slot.holdings;
  if (!holdings.record) return;
  const std::string text = HoldingsText(slot.generation, holdings);
  // Nothing is held once the record has gone; what it said is given back after.
  holdings.record.Remove();
  holdings = qzHoldings{};
  GiveBackText(slot, text);
}

int qzReleaseHoldingsOfEndedPrograms(unsigned instance) {
  qzSlot* slot = qzSlotOf(instance);
  if (!slot) return 0;
  const int released = platform::TakeOverRecordsOfEndedHolders(
      HolderKind(slot->instance), [slot](const std::string& text) { GiveBackText(*slot, text); });
  return released + qzGiveBackSettingsOfEndedTests(instance);
}
