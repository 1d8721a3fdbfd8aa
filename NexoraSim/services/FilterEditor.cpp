/*
 * Judges the filter editor by two signs, its process and the titles of the top-level windows.
 * FilterEditor owns the process handle, and its questions go through Running, which also drops the
 * handle of an ended process. SplashTicks combines both signs with a tick limit.
 */
#include "NexoraSim/services/FilterEditor.h"

namespace nexora {

namespace {

// Titles were read into a 500-byte buffer.
std::string_view ReadableTitle(const std::string& title) { return std::string_view(title).substr(0, 499); }

}  // namespace

bool FilterEditorWindowShown(const std::vector<platform::TopLevelWindow>& windows) {
  for (const auto& window : windows)
    if (ReadableTitle(window.title) == kFilterEditorTitle) return true;
  return false;
}

bool FilterEditorHasUnsavedFilters(const std::vector<platform::TopLevelWindow>& windows) {
  for (const auto& window : windows) {
    const std::string_view title = ReadableTitle(window.title);
    // The name and the asterisk may stand anywhere in the first 499 characters, unlike the exact
    // match used for the splash.
    if (title.find(kFilterEditorTitle) != std::string_view::npos && title.find('*') != std::string_view::npos)
      return true;
  }
  return false;
}

bool FilterEditor::Running() {
  if (process_ && process_->IsRunning()) return true;
  process_.reset();
  return false;
}

bool FilterEditor::HasUnsavedFilters(const std::vector<platform::TopLevelWindow>& windows) {
  // With no running editor of our own, a matching title is not even looked at.
  return Running() && FilterEditorHasUnsavedFilters(windows);
}

void FilterEditor::End() {
  if (Running()) process_->Terminate();
  process_.reset();  // a program still ending is left to the reaper
}

bool SplashTicks::Tick(bool editorRunning, bool editorWindowShown) {
  ++ticks_;
  // The count goes up first, so ticks 1 to 39 can keep the splash and tick 40 closes it, whatever
  // the other two say.
  return editorRunning && !editorWindowShown && ticks_ < kSplashMaxTicks;
}

}  // namespace nexora
