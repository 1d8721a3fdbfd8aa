#pragma once
// The unit table of the modulation view: the records of the listed units, ordered by
// channel, then unit, each owned here through a shared pointer (list rows point at
// them). A spike finds its record by binary search; a slot boundary samples every
// record's rate and clears the ring slot that starts.

#include "Modulation/core/UnitModulation.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace modulation {

using UnitRecord = boost::shared_ptr<CUnitModulation>;

class UnitTable {
 public:
  // Takes the records and orders them by channel, then unit.
  void Assign(std::vector<UnitRecord> records);
  void Clear() { records_.clear(); }
  const std::vector<UnitRecord>& Records() const { return records_; }
  bool Empty() const { return records_.empty(); }

  CUnitModulation* Find(uint32_t channel, uint32_t unit) const;
  // Counts a spike in the ring slot of its unit's record; false when the unit has none
  // (noise, units not listed) or the slot is not one of the ring's.
  bool AddSpike(int slot, uint32_t channel, uint32_t unit);
  // Releases the record (the caller has taken it off the list first).
  void Remove(const CUnitModulation* record);

  // A slot boundary: every record's rate over its ring, then ring slot `newSlot` cleared.
  void SampleRates(int newSlot, int slotMs, uint32_t lowHz, uint32_t highHz);
  void ClearRings();
  void ClearHistograms();

 private:
  std::vector<UnitRecord> records_;
};

}  // namespace modulation
