#pragma once
// The progress of a timed sorting phase, driven by the sorter's status reports: a window
// that counts tenths of a second toward the time-out, the recording block held while it
// runs, the cancel choices when the user cancels, and the completion (summary and
// diagnostics) when the time-out is reached.
//
// It runs on the main window's thread from the normal event loop: nothing here pumps
// messages. The window's Cancel button (or Esc) is handled as soon as the window reports
// it (OnCancelRequested) or at the next status report.

#include "instlib/qzSortingRecords.h"

#include <string>

namespace nexora {

// The progress window as this needs it (the main window's progress window).
class ISortingProgressWindow {
 public:
  virtual ~ISortingProgressWindow() = default;
  virtual bool Exists() const = 0;
  // With the main window as parent, the title "Spike Sorting Progress..." and a smooth bar.
  virtual void Create() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsCancelled() const = 0;
  // Text empty, position 0, the cancel flag reset.
  virtual void Clear() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// What the main window does at the turns of a sorting phase.
class ISortingProgressHost {
 public:
  virtual ~ISortingProgressHost() = default;
  // The phase is shown: the background crosstalk test starts when it is due.
  virtual void SortingPhaseShown() = 0;
  // The user cancelled: the cancel choices.
  virtual void ShowCancelOptions() = 0;
  // The phase ran to its time-out: the summary and the diagnostics chain.
  virtual void SortingPhaseCompleted() = 0;
};

// "Progress toward the completion ..." with the total time.
std::string SortingProgressText(float timeOutMinutes);
// Minutes as tenths of a second, for the bar: 0 for a time that is not a positive
// number, at most 600,000,000.
int TenthsOfSecond(float minutes);

class SortingProgress {
 public:
  SortingProgress(ISortingProgressWindow& window, ISortingProgressHost& host, unsigned instance);
  // Releases the recording block if it is still held.
  ~SortingProgress();
  SortingProgress(const SortingProgress&) = delete;
  SortingProgress& operator=(const SortingProgress&) = delete;

  // One sorter status report (after the first-report question and the menus).
  void OnStatus(const qzAdaptControl& numUnits);
  // The window says the user cancelled.
  void OnCancelRequested();

  // Shared with the sorting commands and the diagnostics chain.
  bool m_bSortProgress = false;     // show the sorting progress
  bool m_bProgressEnabled = true;   // the progress display may run
  bool m_bCrosstalkPending = false; // a background crosstalk test is due

 private:
  void ShowTimeOut(float timeOutMinutes);
  void Cancel();
  void HoldRecordingBlock();
  void ReleaseRecordingBlock();

  ISortingProgressWindow& m_window;
  ISortingProgressHost& m_host;
  unsigned m_instance;
  float m_fShownTimeOut = 0.0f;
  bool m_bRecordingBlocked = false;
};

}  // namespace nexora
