#pragma once
// The main window's spike-sorting commands (the engine's side is SorterModes): the
// commands and their menu states, the "Sort ?" question at the first status report, the
// PCA sorting with its progress bar and time-out, the sorting progress window with its
// cancel choices, and the summary and log line a sorting phase leaves. The main window
// forwards its commands, messages and timers 0 and 6 here; everything runs on its
// thread. The PCA ellipsoid worker is the engine's (the pump hands it the new bases);
// these commands ask it for channels.

#include "NexoraSim/engine/PCAEllipsoidThread.h"
#include "NexoraSim/engine/SorterModes.h"
#include "NexoraSim/engine/SortingProgress.h"
#include "instlib/app/ProgressWnd.h"
#include "platform/ui/Dialog.h"

#include <ctime>
#include <functional>
#include <memory>

namespace nexora {

class DlgMessageBox;
class MainMenu;
class CContinueSortDlg;

// The progress window of a sorting phase: it says at once when the user cancels.
class SortingProgressWnd : public CProgressWnd {
 public:
  std::function<void()> onCancelled;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnWidgetEvent(QEvent* event) override;

 private:
  void TellIfCancelled();
};

class SortingCommands : private ISortingProgressHost, private ISortingProgressWindow {
 public:
  // What the main window lends (replaceable in tests).
  struct Hooks {
    // Runs a dialog modally: -> IDOK, IDCANCEL.
    std::function<int(CDialog&)> runModal = [](CDialog& dialog) { return int(dialog.DoModal()); };
    // The main window's "Load Sorting Rules..." command: true when a file was loaded.
    std::function<bool()> loadSortingRules;
    std::function<void()> startDiagnostics;    // the diagnostics chain
    std::function<void()> startCrosstalkTest;  // the background crosstalk test, when due
    std::function<void()> resetTestCounters;   // signal-to-noise and impedance seconds
    std::function<std::tm()> localTime;        // now, in local time
  };

  static constexpr UINT_PTR kTimerSignalToNoise = 1;
  static constexpr UINT_PTR kTimerImpedance = 3;
  static constexpr UINT kRestartPollMs = 50;
  static constexpr UINT kPcaTimeOutMs = 300000;

  SortingCommands(CWnd& window, MainMenu& menu, unsigned instance, CPCAEllipsoidThread& pcaWorker);
  ~SortingCommands() override;

  Hooks hooks;

  // Commands.
  void OnKMeansPca();
  void OnDbscanPca();
  void OnAllPcaSorting();
  void OnBuildPca();
  void OnContinuousSorting();
  void OnLockUnitStatistics();
  void OnRebuildSortingModel();
  // Dispatches a sorting command id; false for any other id.
  bool OnCommand(UINT id);

  // Messages 1038 and 1051, and the main window's timers; OnTimer is false for timers
  // that are not the sorting's.
  void OnSorterStatus();
  void OnPcaProgressStep();
  bool OnTimer(UINT_PTR id);

  bool StopRecordingForRestart();
  void RestartSorting();
  void ShowCancelOptions() override;
  void DisableSpikeExtraction();
  void WriteSortingSummary(int how);

  SortingProgress& Progress() { return m_progress; }
  CPCAEllipsoidThread& Pca() { return m_pca; }
  SortingProgressWnd& ProgressWindow() { return m_progressWnd; }
  DlgMessageBox* NoSortNotice() const { return m_pNoSortNotice.get(); }

 private:
  void StartPcaSorting(uint32_t methodMask);
  void AskFirstQuestion(SorterStatus& status);
  void ApplyMenuStates(const SorterStatus& status);
  void ChangeSorterStatus(SorterStatus (*change)(SorterStatus));
  void LogSortingEvent(int how, const std::tm& local);
  bool LoadSortingRulesFromFile();
  CProgressCtrl* Bar() const;
  std::tm Now() const;

  // ISortingProgressHost
  void SortingPhaseShown() override;
  void SortingPhaseCompleted() override;
  // ISortingProgressWindow over m_progressWnd
  bool Exists() const override;
  void Create() override;
  bool IsVisible() const override;
  bool IsCancelled() const override;
  void Clear() override;
  void SetText(const std::string& text) override;
  void SetRange(int lower, int upper) override;
  void SetPos(int pos) override;
  void Show() override;
  void Hide() override;

  CWnd& m_window;
  MainMenu& m_menu;
  unsigned m_nInstance;
  SortingProgressWnd m_progressWnd;
  SortingProgress m_progress;
  CPCAEllipsoidThread& m_pca;
  bool m_bFirstStatusSeen = false;
  CContinueSortDlg* m_pContinueSortDlg = nullptr;
  std::unique_ptr<DlgMessageBox> m_pNoSortNotice;
};

}  // namespace nexora
