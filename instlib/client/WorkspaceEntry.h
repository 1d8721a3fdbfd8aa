#pragma once
// A program's place in the main program's workspace table (the status buffer's ten
// window entries): while its main window is open a program holds one entry with its
// launcher number and the window's rectangle, so that the main program can save the
// workspace and start the program there again. The entry is freed when the window closes
// (Release, or the destructor), when the program closes the instance, and, for a program
// killed, by whoever finds it gone (instlib/qzHoldings.h).
//
//   instlib::client::WorkspaceEntry entry;
//   entry.Register(kLauncherId, -1, rect.left, rect.top, rect.right, rect.bottom);
//   ...
//   entry.Release();

#include <cstdint>

namespace instlib::client {

class WorkspaceEntry {
 public:
  explicit WorkspaceEntry(unsigned instance = 0) : instance_(instance) {}
  ~WorkspaceEntry() { Release(); }
  WorkspaceEntry(const WorkspaceEntry&) = delete;
  WorkspaceEntry& operator=(const WorkspaceEntry&) = delete;

  // Claims the first free entry, or updates the one held, with the program's launcher
  // number, its channel (-1: none) and the window's rectangle. -> the entry number 1..10;
  // 0 when the table is full or no instance is open (nothing is then held).
  uint32_t Register(uint32_t application, int32_t channel, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Frees the entry held, if any.
  void Release();
  uint32_t Number() const { return number_; }

 private:
  unsigned instance_;
  uint32_t number_ = 0;
};

}  // namespace instlib::client
