/*
 * Keeps the records in key order, which Find relies on and AddSpike through it. Assign sets up
 * that order, and Remove preserves it because erasing leaves the others in sequence. A record's
 * channel and unit must therefore not change while it is listed.
 */
#include "Modulation/core/UnitTable.h"

#include <algorithm>
#include <tuple>

namespace modulation {

namespace {

// Widened to 32 bits so that a wanted channel of 65537 matches nothing instead of wrapping to 1.
auto Key(const CUnitModulation& record) { return std::make_tuple(uint32_t(record.channel), uint32_t(record.unit)); }

}  // namespace

void UnitTable::Assign(std::vector<UnitRecord> records) {
  // Null records must go before the sort, as the comparison and the later loops dereference
  // without a test.
  std::erase_if(records, [](const UnitRecord& r) { return !r; });
  std::stable_sort(records.begin(), records.end(), [](const UnitRecord& a, const UnitRecord& b) {
    return Key(*a) < Key(*b);
  });
  records_ = std::move(records);
}

CUnitModulation* UnitTable::Find(uint32_t channel, uint32_t unit) const {
  const auto wanted = std::make_tuple(channel, unit);
  const auto at = std::lower_bound(records_.begin(), records_.end(), wanted,
                                   [](const UnitRecord& r, const auto& key) { return Key(*r) < key; });
  return at != records_.end() && Key(**at) == wanted ? at->get() : nullptr;
}

bool UnitTable::AddSpike(int slot, uint32_t channel, uint32_t unit) {
  if (slot < 0 || slot >= kRingSlots) return false;
  CUnitModulation* record = Find(channel, unit);
  if (!record) return false;
  ++record->ring[size_t(slot)];
  return true;
}

void UnitTable::Remove(const CUnitModulation* record) {
  std::erase_if(records_, [&](const UnitRecord& r) { return r.get() == record; });
}

void UnitTable::SampleRates(int newSlot, int slotMs, uint32_t lowHz, uint32_t highHz) {
  for (const UnitRecord& record : records_) {
    // Sample before clearing, since the new slot still holds the oldest count: 3, 2, 1, 1 at 50 ms
    // is 35 Hz, but 25 with slot 1 cleared first.
    record->AddRateSample(slotMs, lowHz, highHz);
    if (newSlot >= 0 && newSlot < kRingSlots) record->ring[size_t(newSlot)] = 0;
  }
}

void UnitTable::ClearRings() {
  for (const UnitRecord& record : records_) record->ClearRing();
}

void UnitTable::ClearHistograms() {
  for (const UnitRecord& record : records_) record->ClearHistogram();
}

}  // namespace modulation
