#pragma once
// The maker's digital-filter editor, started from the main window: whether it still
// runs, whether its window is up (for the splash shown while it starts) and whether it
// holds unsaved filters (for the close questions). Its window is seen only when it
// lists itself among the top-level windows of the window layer; an editor that does not
// is never taken to hold unsaved filters, and its splash closes when it ends or after
// 20 seconds.

#include "platform/kernel/Process.h"
#include "platform/kernel/WindowMessages.h"

#include <memory>
#include <string>
#include <vector>

namespace nexora {

constexpr int kProgramFilterEditor = 16;
constexpr const char* kFilterEditorTitle = "Digital Filter Editor";
constexpr unsigned kSplashTimer = 42;
constexpr unsigned kSplashTickMs = 500;
constexpr unsigned kSplashMaxTicks = 40;

// Exactly the editor's title (titles read as 499 characters at most).
bool FilterEditorWindowShown(const std::vector<platform::TopLevelWindow>& windows);
// A title with the editor's name and the asterisk of unsaved changes.
bool FilterEditorHasUnsavedFilters(const std::vector<platform::TopLevelWindow>& windows);

class FilterEditor {
 public:
  // True while the last started editor runs (a button press then does nothing).
  bool Running();
  // Keeps the started editor's process.
  void Started(std::unique_ptr<platform::ChildProcess> process) { process_ = std::move(process); }
  // Asked on close: the editor runs and its window shows unsaved filters.
  bool HasUnsavedFilters(const std::vector<platform::TopLevelWindow>& windows);
  // At shutdown: a started editor that still runs is ended (it edits the instance that
  // goes away).
  void End();

 private:
  std::unique_ptr<platform::ChildProcess> process_;
};

// The splash's timer: one tick every 500 ms until the editor's window is up, the editor
// has ended or 40 ticks (20 seconds) have gone.
class SplashTicks {
 public:
  void Reset() { ticks_ = 0; }
  // -> true while the splash stays.
  bool Tick(bool editorRunning, bool editorWindowShown);
  unsigned Ticks() const { return ticks_; }

 private:
  unsigned ticks_ = 0;
};

}  // namespace nexora
