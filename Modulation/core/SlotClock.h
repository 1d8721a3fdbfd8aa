#pragma once
// The slot clock of a modulation measurement, counted in the heartbeats of one
// instrument (one every 10 ms): a slot boundary every heartbeatsPerSlot heartbeats. The
// heartbeat countdown keeps its count across state changes.
//
// Waiting: the first slot after entering is not counted; spikes of the next three go
// into ring slots 0, 1 and 2, and the boundary after them starts the run. Running: spikes
// go into the current slot, which at each boundary moves on (3 back to 0); every record
// then samples its rate over the four slots before the new one. Every slotsPerRefresh
// slots the list is refreshed and the seconds counter shown: the seconds left with
// auto-pause, else the seconds run, then the minutes from 600 seconds on. With
// auto-pause the run pauses at the boundary that reaches the pause seconds.
//
// Both states take the first heartbeat's instrument and ignore other instruments, so
// two instruments do not make the slots twice as short.

#include "Modulation/core/ModulationSettings.h"
#include "Modulation/core/UnitModulation.h"

#include <cstdint>
#include <optional>

namespace modulation {

constexpr int kMinutesFromSeconds = 600;
constexpr int kWaitingSlots = 3;  // slots counted while waiting

struct SlotStep {
  bool boundary = false;      // this heartbeat ended a slot
  bool startRunning = false;  // waiting: the three counted slots are full
  bool refresh = false;       // running: refresh the list and the index (before sampling)
  int slot = 0;               // running: the new current slot; sample, then clear it
  bool pause = false;         // running: the run is over (nothing more on this boundary)
  bool showCounter = false;   // write `counter` into the seconds counter
  int counter = 0;
  bool minutesLabel = false;  // the seconds label reads "Minutes "
};

class SlotClock {
 public:
  // New timing; the countdown starts a whole slot.
  void SetTiming(const SlotTiming& timing);
  const SlotTiming& Timing() const { return timing_; }

  void EnterWaiting();
  void EnterRunning();
  SlotStep WaitingHeartbeat(uint8_t instrument);
  SlotStep RunningHeartbeat(uint8_t instrument, bool autoPause, uint32_t pauseSeconds);

  // Waiting: the ring slot a spike goes into now, none in the first slot.
  std::optional<int> WaitingSpikeSlot() const;
  // Running: the ring slot a spike goes into now.
  int CurrentSlot() const { return currentSlot_; }
  int WaitedSlots() const { return waitedSlots_; }
  int SlotCount() const { return slotCount_; }
  int Seconds() const { return seconds_; }
  int HeartbeatCountdown() const { return countdown_; }

 private:
  bool Accepts(uint8_t instrument);
  bool Boundary();

  SlotTiming timing_;
  int countdown_ = timing_.heartbeatsPerSlot;
  int instrument_ = -1;
  int waitedSlots_ = 0;
  int currentSlot_ = 0;
  int refreshCountdown_ = timing_.slotsPerRefresh;
  bool firstBoundary_ = true;
  int slotCount_ = 0;
  int seconds_ = 0;
};

}  // namespace modulation
