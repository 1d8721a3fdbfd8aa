#pragma once
// The crosstalk program's one view: a channel grid whose cells show each channel's
// crosstalk class as a colour, the packet pump that feeds the measurement, the commands
// that select or switch off crosstalking channels, and the runs of the wizard (the
// recording check, the collection and calculation, the restore on closing).

#include "ChannelGrid/GridOwner.h"
#include "ChannelGrid/core/ConfigSnapshot.h"
#include "Crosstalk/core/CrosstalkMeasurement.h"
#include "Crosstalk/core/CrosstalkOutputs.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/qzKeptSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace crosstalk {

class CWizardPage;

enum class PageKind : uint32_t { Recording = 102, Restore = 349, Collect = 352 };

// What the view asks of its frame.
class ICrosstalkFrame {
 public:
  virtual ~ICrosstalkFrame() = default;
  virtual void ShowLoadLevel(unsigned level) = 0;
  // Ends the program the ordinary way (WM_CLOSE, so the view is asked).
  virtual void CloseProgram() = 0;
  // The main program has gone: the frame ends without asking or restoring.
  virtual void EndNow() = 0;
};

// COLORREF of a cell by its state and class (0x00BBGGRR).
uint32_t ResultColour(uint32_t state, uint32_t crosstalkClass);

class CViewCrosstalk : public grid::GridOwner, public ICrosstalkWindow {
 public:
  CViewCrosstalk(const COvoProfile& profile, grid::GridChannels channels, bool background, ICrosstalkFrame& frame);
  ~CViewCrosstalk() override;

  CrosstalkMeasurement& Measurement() { return *measurement_; }
  bool Background() const { return background_; }
  uint32_t TestedCount() const { return testedCount_; }
  bool Cancelled() const { return cancelled_; }
  void SetCancelled(bool cancelled) { cancelled_ = cancelled; }
  bool Failed() const { return failed_; }
  void SetFailed(bool failed) { failed_ = failed; }
  // A background run ends: when no run ended, the summary and the log say why it could
  // not run. What the run left undone, in one sentence; empty when it measured every
  // channel it was to measure.
  std::string FinishBackgroundRun();
  // Takes the instance's turn to change the channels, before the first copy of the
  // configuration (held until the program ends). False when another test has it: the run
  // changes nothing, and attended, a box names that test.
  bool TakeTurn();
  // Another test had the turn: this program changed nothing.
  bool Refused() const { return !refusedBy_.empty(); }
  grid::ConfigSnapshot& StartSnapshot() { return startSnapshot_; }
  grid::ConfigSnapshot& RunSnapshot() { return runSnapshot_; }
  const std::vector<uint32_t>& DisabledChannels() const { return disabledChannels_; }
  CWizardPage* Wizard() { return wizard_.get(); }
  // A pass's collection gives up when its records are not complete after this long.
  uint32_t passTimeLimitMs = 60000;
  // A background run waits this long for a recording to stop (an operator's time, as an
  // unattended impedance run gives its pages), then gives up.
  uint32_t recordingWaitMs = 600000;
  // The run stops before it measures, for this reason (the summary and the log say it).
  void StopBeforeMeasuring(const std::string& why) { stopReason_ = why; }
  // A pass's collection gave up: a run that measured nothing has failed; otherwise the
  // log says which pass, and the channels it left are named as not measured.
  void PassTimedOut(uint32_t pass);
  void StopMonitor() { dataThread_.Stop(); }

  // The runs: a measurement (also "Run"), and the question before closing (true: close
  // now; false: a restore runs first, or was cancelled, or a page that runs ends first).
  void RunMeasurementWizard();
  bool QueryClose();
  // SIGTERM, SIGINT, the main program gone: the next close asks nothing and waits for
  // nothing: the open page ends (a run as cancelled), every channel the program changed
  // goes back, and the program ends.
  void Terminate() {
    terminating_ = true;
    endedFromOutside_ = true;
  }
  bool Terminating() const { return terminating_; }
  // The display has gone with the windows: a background run that has not ended stores the
  // summary and the log line of a run cut short, saying why. (The channels go back as when
  // the program is killed.)
  void EndWithoutWindows();

  // The channels' settings. The collection changes them once the run's copy is taken;
  // every ending puts back the copy taken when the program started. From just before
  // the collection changes them until they are back, the copy taken at the start (with
  // the channels the operator switched off) is kept beside the instance, so that they
  // go back also when the program is killed (qzKeptSettings.h).
  void NoteChannelsChanged();
  bool ChannelsChanged() const { return channelsChanged_; }
  void RestoreStartSnapshot();  // then the channels the operator switched off go off again
  void RestoreRunSnapshot();

  // Commands.
  void SelectBad();
  void DisableSelected();
  void SelectCorrelated(int mode);  // 0 select, 1 disable, for the cells at the menu point
  void ReapplyDisabling();
  bool SaveValues(const std::string& path);
  void WriteSummary();
  // A run another test refused writes nothing and gives the summary back; false for
  // any other run.
  bool LeaveNothingWhenRefused();
  void WriteLogLine(int kind);
  // The report, summary and log line after a run (background: the diagnostics report
  // and the archive too).
  void WriteRunOutputs();

  // The data thread's message (WM_USER).
  void OnDataMessage(int code);
  // A wizard page ended (posted, so the page is never destroyed inside its own handler).
  void OnWizardEnded(bool cancelled);

  // ICrosstalkWindow
  void CellResultChanged(uint32_t channel) override;
  void CellLabelChanged(uint32_t channel, const std::string& label) override;
  void ReportLoadLevel(unsigned highestLevel) override;
  void ApplySelection(const void* packet, std::size_t size) override;
  void MapAnnounced(const std::string& path) override;
  void MainProgramGone() override;

  // GridOwner: what an unattended run would have asked or shown goes to the log.
  void LogUnattended(const std::string& line) override;

  // GridOwner
  void PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect& content) override;
  void AppendProgramMenuItems(CMenu& popup) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void RunWizard(PageKind kind, std::function<void(bool cancelled)> then);
  // The open page ends now (as cancelled unless it had ended already) and what follows
  // it runs at once.
  void EndWizardNow();
  // The program closes itself (WM_CLOSE): nobody ended it from outside.
  void CloseItself();
  // Why a run stopped before its end: the main program gone, the program ended from
  // outside, or cancelled.
  std::string EndReason() const;
  void DisableChannel(uint32_t index, bool record);
  // The operator switched channels off: the kept settings have them off too.
  void NoteSwitchedOff(uint32_t channel, bool sampling);
  void KeepSettings();
  // The channels are back and the switched-off ones off again: nothing is kept any more.
  void ReleaseSettingsWhenBack();
  void AfterMapChange();
  std::string ReportText() const;
  std::string NotDeliveredText() const;
  void ArchiveAttendedRun(const std::tm& now);

  const COvoProfile& profile_;
  bool background_;
  ICrosstalkFrame& frame_;
  std::unique_ptr<CrosstalkMeasurement> measurement_;
  CrosstalkOutputs outputs_;
  CWindowDataThread dataThread_;
  grid::ConfigSnapshot startSnapshot_;
  grid::ConfigSnapshot runSnapshot_;
  std::unique_ptr<CWizardPage> wizard_;
  std::function<void(bool)> afterWizard_;
  uint32_t testedCount_ = 0;
  bool cancelled_ = false;
  bool failed_ = false;
  bool disableBad_ = false;
  bool disableCorrelated_ = false;
  bool restored_ = false;  // the restore before closing has run
  bool terminating_ = false;
  bool mainProgramGone_ = false;
  bool closingItself_ = false;     // the program asked its own window to close
  bool endedFromOutside_ = false;  // a signal or the close box ended it
  bool displayGone_ = false;       // it ends without its windows
  bool runEnded_ = false;          // a run wrote its outputs
  std::string notDone_;            // what the last run left undone (FinishBackgroundRun)
  qzTestTurn turn_;
  std::string refusedBy_;          // the test that had the turn
  std::string stopReason_;         // why the run stopped before it measured
  bool closeRequested_ = false;    // the close box while a page ran: the program closes after it
  bool channelsChanged_ = false;   // by the collection, since the last copy went back
  bool reapplyDisabling_ = false;  // the start copy went back: switched-off channels go off again
  std::vector<uint32_t> disabledChannels_;
  std::vector<qzSwitchedOff> switchedOff_;
  qzSettingsKeeper keptSettings_;
};

}  // namespace crosstalk
