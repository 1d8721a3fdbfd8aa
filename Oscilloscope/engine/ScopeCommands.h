#pragma once
// The drawing commands that the display's window thread queues for its render thread,
// and the two fixed rings they travel in (control first, then drawing) under one lock.
// A full ring drops the new command; a skip marker lets the render thread drop a backlog
// of whole steps, up to the newest marker, instead of falling further behind.

#include "Oscilloscope/engine/ScopeVertices.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace scope {

enum class ScopeCommandType : uint32_t {
  Resize = 1,
  RepaintStrip = 2,
  Line = 3,
  Polyline = 4,
  TriggerLine = 6,
  SkipMarker = 7,
  StepMarker = 8,
};

struct ScopeCommand {
  ScopeCommandType type = ScopeCommandType::StepMarker;
  VertexList vertices;  // Polyline: owned by the command from the moment it is queued
  int count = 0;
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  int lineVisible = 0, lineY = 0;
  int width = 0, height = 0;  // Resize: new size; strip commands: width of the strip
  bool repaintStrip = false;
};

// One ring of command slots. Indices count slots and wrap from the last to 0; the slot
// before the read index always stays free, so a ring of N slots holds N - 1 commands.
class ScopeCommandRing {
 public:
  static constexpr int kSlots = 4000;
  ScopeCommandRing() : slots_(kSlots) {}

  // False (and the command and its vertices released) when the ring is full.
  bool Push(ScopeCommand&& command);
  // The next command; a skip marker while a newer marker is queued first drops every
  // command up to that newest marker.
  std::optional<ScopeCommand> Take();
  // Drops every queued command.
  void Discard();
  bool Empty() const { return read_ == write_; }
  int Size() const { return (write_ - read_ + kSlots) % kSlots; }
  int LastMarker() const { return lastMarker_; }

 private:
  static int Next(int index) { return index + 1 == kSlots ? 0 : index + 1; }
  std::vector<ScopeCommand> slots_;
  int write_ = 0;
  int read_ = 0;
  int lastMarker_ = -1;
};

// The control and drawing rings of one display, shared by its window thread (the writer)
// and its render thread (the reader).
class ScopeCommandQueues {
 public:
  // Called on the writer's thread after each command that was queued, outside the lock:
  // the reader sleeps while both rings are empty and is woken through it.
  void SetOnQueued(std::function<void()> onQueued) { onQueued_ = std::move(onQueued); }
  bool QueueControl(ScopeCommand&& command);
  bool QueueDraw(ScopeCommand&& command);
  // The next command to execute: control commands before drawing commands.
  std::optional<ScopeCommand> TakeNext();
  void DiscardDrawing();
  void DiscardAll();
  int ControlSize() const;
  int DrawSize() const;
  bool Empty() const;

 private:
  bool Queued(bool pushed);

  std::function<void()> onQueued_;
  mutable std::mutex lock_;
  ScopeCommandRing control_;
  ScopeCommandRing drawing_;
};

}  // namespace scope
