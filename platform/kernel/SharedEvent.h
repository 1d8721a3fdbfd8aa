#pragma once
// A named event shared between processes: a generation word and a state word in a small
// shared-memory object, waited on with futexes (shared, not process-private).
//
// Pulse releases every waiter of the moment. Each waiter remembers the generation it
// saw last, so a pulse that happens while it is busy is not lost: its next wait returns
// at once. Set/Reset give a manual-reset event that stays signalled until reset.

#include "platform/kernel/SharedMemory.h"

#include <cstdint>
#include <string_view>

namespace platform {

enum class WaitResult { Signalled, TimedOut };

class SharedEvent {
 public:
  SharedEvent() = default;

  // Creates the event object; fails when it exists.
  static SharedEvent Create(std::string_view name);
  // Opens an existing event. A waiter needs only read access.
  static SharedEvent Open(std::string_view name, bool waitOnly = true);
  static constexpr size_t kObjectSize = 64;

  explicit operator bool() const { return static_cast<bool>(mapping_); }
  void Close() { mapping_.Unmap(); }

  void Pulse();
  void Set();
  void Reset();

  // The generation to start waiting from (taken when a waiter starts).
  uint32_t Generation() const;

  // Returns Signalled at once when the event is set or the generation differs from
  // `seen`; otherwise sleeps until a pulse or the time-out. `seen` is updated.
  WaitResult Wait(uint32_t& seen, unsigned timeoutMs) const;

 private:
  explicit SharedEvent(SharedMapping mapping) : mapping_(std::move(mapping)) {}
  uint32_t* generation() const;
  uint32_t* state() const;
  SharedMapping mapping_;
};

}  // namespace platform
