#pragma once
// The impedance view: the channel grid with one measurement cell per front-end channel,
// the data thread feeding the measurement, and the run control: the start-up wizards,
// the measurement wizard, the closing wizard, the "special" switch check, Options and
// Save Values. What it decides and writes without a window is the RunSession.

#include "ChannelGrid/GridOwner.h"
#include "Ohmsweep/GridValueLook.h"
#include "Ohmsweep/OhmsweepResource.h"
#include "Ohmsweep/core/RunSession.h"
#include "instlib/app/WindowDataThread.h"

#include <functional>
#include <memory>

class CViewOhmsweep : public grid::GridOwner, public impedance::IMeasurementWindow {
 public:
  CViewOhmsweep(const COvoProfile& profile, const ohmsweep::RunWords& words, const grid::GridChannels& channels);
  ~CViewOhmsweep() override;

  ohmsweep::RunSession& Session() { return *session_; }
  const ohmsweep::RunSession& Session() const { return *session_; }
  // Limits of the unattended pages (tests shorten them).
  ohmsweep::PageLimits limits;
  // Shows the highest receive-ring level of the last 100 heartbeats (the frame's
  // load-level tool bar).
  std::function<void(unsigned level)> onLoadLevel;

  // "Select Bad": the cells whose impedance is below the minimum or above the maximum.
  void SelectBad();
  // "Disable Bad Channels": the bad cells selected and shared, then their channels'
  // sampling and spike extraction switched off.
  void DisableSelected();
  // After a completed attended run on a research cart: the archive, asking for the
  // session first when the patient identifier or cable serial number is missing.
  void ArchiveAttendedRun();

  // Command 32802 and the end of the start-up.
  void RunMeasurementWizard();
  // Asked by the frame on WM_CLOSE: false keeps the program open.
  bool QueryClose();
  // SIGTERM or SIGINT: the open wizard ends as failed and the program closes without
  // questions, putting the configuration back.
  void Terminate();
  bool Terminating() const { return terminating_; }
  // The display has gone with the windows: a background run that had not completed stores
  // the summary and the log line of a run cut short, saying why. (An attended run and a
  // "special" check keep nothing beyond their windows; the channels go back as when the
  // program is killed.)
  void EndWithoutWindows();
  // An unattended run did not do its work, however it ended (by itself, a signal, the
  // close box, the main program gone): a background run measured nothing, left channels
  // unmeasured or kept its values nowhere; a "special" check never got to say whether a switch is left in
  // impedance mode. An attended run never fails: its operator saw how it went.
  bool RunFailed() const;
  // Why, in one sentence (empty when the run did its work).
  std::string NotDoneSentence() const;
  // The program's end of an unattended run: a background run cut short before its
  // measurement ended logs why, whatever page it was on. Then NotDoneSentence.
  std::string FinishRun();
  void OnOptions();
  void OnSaveValues();
  bool OnViewCommand(UINT id);
  void StopDataThread() { dataThread_.Stop(); }

  // A message for the operator; an unattended run writes it to the log instead and goes
  // on as after OK.
  void Tell(const std::string& text, UINT icon = MB_ICONEXCLAMATION);

  // IMeasurementWindow
  void PostCollectionDone(uint32_t channel) override;
  void StartRearmTimer(uint32_t channel) override;
  void CellValuesChanged(uint32_t channel) override;
  void CellConstantsChanged(uint32_t channel) override;
  void CellLabelChanged(uint32_t channel, const std::string& label) override;
  void ReportLoadLevel(unsigned highestLevel) override;
  void ApplySelection(const void* packet, std::size_t size) override;
  void MapAnnounced(const std::string& path) override;
  void MainProgramGone() override;

  // GridOwner: what an unattended run would have asked or shown goes to the log.
  void LogUnattended(const std::string& line) override;

  void PaintCellContent(grid::GridCell& cell, CDC& dc, const CRect& content) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;

 private:
  enum class WizardEnd { kFinished, kCancelled };
  WizardEnd RunWizard(std::vector<uint32_t> pages);
  void StartUp();
  void CheckSwitchMode(bool start);
  void CloseProgram();
  // The channels back as they were before the program changed them, without a wizard.
  void RestoreDirectly();
  LRESULT OnDataThread(WPARAM code, LPARAM);
  LRESULT OnCollectionDone(WPARAM channel, LPARAM);

  std::unique_ptr<ohmsweep::RunSession> session_;
  ohmsweep::RunWords words_;
  CWindowDataThread dataThread_;
  class CWizardSheet* wizard_ = nullptr;
  bool closingWizard_ = false;  // the open wizard is the closing one
  unsigned switchChecks_ = 0;
  bool terminating_ = false;
  bool closingItself_ = false;     // the program asked its own window to close
  bool endedFromOutside_ = false;  // a signal or the close box ended it
  bool switchChecked_ = false;     // the "special" check said whether a switch is left in impedance mode
  std::string switchCheckWhy_;     // why it did not
  bool disableBad_ = false;  // the bad channels are switched off again after a restore
  CGridValueLook valueLook_;
  DECLARE_MESSAGE_MAP()
};
