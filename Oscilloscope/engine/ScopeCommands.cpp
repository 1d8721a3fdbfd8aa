/*
 * Passes commands from one thread to another through bounded rings. ScopeCommandQueues takes the
 * mutex around its ring operations; a ScopeCommandRing has no locking of its own. A command moves
 * into its slot on Push and out of it on Take, and a slot that was read or dropped is overwritten
 * with a default command so that no vertices linger there.
 */
#include "Oscilloscope/engine/ScopeCommands.h"

namespace scope {

bool ScopeCommandRing::Push(ScopeCommand&& command) {
  if (Next(write_) == read_) return false;  // `command` keeps (and so releases) its vertices
  if (command.type == ScopeCommandType::SkipMarker) lastMarker_ = write_;
  slots_[size_t(write_)] = std::move(command);
  write_ = Next(write_);
  return true;
}

std::optional<ScopeCommand> ScopeCommandRing::Take() {
  if (Empty()) return std::nullopt;
  // With markers at slots 4 and 9 and the read index at 4, slots 4 to 8 are dropped and the marker
  // at 9 is returned. No marker is left in the ring after that, hence the -1.
  if (slots_[size_t(read_)].type == ScopeCommandType::SkipMarker && lastMarker_ != -1) {
    while (read_ != lastMarker_) {
      slots_[size_t(read_)] = ScopeCommand();
      read_ = Next(read_);
    }
    lastMarker_ = -1;
  }
  ScopeCommand taken = std::move(slots_[size_t(read_)]);
  slots_[size_t(read_)] = ScopeCommand();
  read_ = Next(read_);
  return taken;
}

void ScopeCommandRing::Discard() {
  while (read_ != write_) {
    slots_[size_t(read_)] = ScopeCommand();
    read_ = Next(read_);
  }
  lastMarker_ = -1;
}

bool ScopeCommandQueues::Queued(bool pushed) {
  // The callers have released the lock by now: a callback that calls back into these queues would
  // otherwise block on the non-recursive mutex.
  if (pushed && onQueued_) onQueued_();
  return pushed;
}

bool ScopeCommandQueues::QueueControl(ScopeCommand&& command) {
  bool pushed = false;
  {
    std::lock_guard lock(lock_);
    pushed = control_.Push(std::move(command));
  }
  return Queued(pushed);
}

bool ScopeCommandQueues::QueueDraw(ScopeCommand&& command) {
  bool pushed = false;
  {
    std::lock_guard lock(lock_);
    pushed = drawing_.Push(std::move(command));
  }
  return Queued(pushed);
}

std::optional<ScopeCommand> ScopeCommandQueues::TakeNext() {
  std::lock_guard lock(lock_);
  if (!control_.Empty()) return control_.Take();
  return drawing_.Take();
}

void ScopeCommandQueues::DiscardDrawing() {
  std::lock_guard lock(lock_);
  drawing_.Discard();
}

void ScopeCommandQueues::DiscardAll() {
  std::lock_guard lock(lock_);
  control_.Discard();
  drawing_.Discard();
}

int ScopeCommandQueues::ControlSize() const {
  std::lock_guard lock(lock_);
  return control_.Size();
}

int ScopeCommandQueues::DrawSize() const {
  std::lock_guard lock(lock_);
  return drawing_.Size();
}

bool ScopeCommandQueues::Empty() const {
  std::lock_guard lock(lock_);
  return control_.Empty() && drawing_.Empty();
}

}  // namespace scope
