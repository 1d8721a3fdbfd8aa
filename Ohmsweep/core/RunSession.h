#pragma once
// The impedance view's work without its window: the settings it reads and writes, the
// measurement with its two configuration snapshots, what the wizard pages ask of the
// view, and everything a run leaves behind (values file, CSV record, summary, log lines,
// the impedance packet, the research cart's archive, the stored array information).

#include "ChannelGrid/core/ConfigSnapshot.h"
#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "Ohmsweep/core/ArrayInfo.h"
#include "Ohmsweep/core/Reports.h"
#include "Ohmsweep/core/RunControl.h"
#include "Ohmsweep/core/WizardFlow.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/app/RunSummary.h"
#include "instlib/qzKeptSettings.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace ohmsweep {

// "special" and "background" count only as whole arguments ("special", "--special",
// "-special" or "/special", any letter case): a folder or value that merely contains
// the word changes nothing.
struct RunWords {
  bool special = false;
  bool background = false;
  bool Unattended() const { return special || background; }
};
RunWords ReadRunWords(const std::vector<std::string>& arguments);  // without argv[0]

// The program's own settings (per instance) and the shared ones.
class OhmsweepStore {
 public:
  explicit OhmsweepStore(const COvoProfile& profile) : profile_(profile) {}
  std::string String(const char* section, const char* entry, const char* defaultValue) const;
  bool WriteString(const char* section, const char* entry, const std::string& value) const;
  int Int(const char* section, const char* entry, int defaultValue) const;
  bool WriteInt(const char* section, const char* entry, int value) const;
  // A binary value taken as text (without a terminator); empty when absent.
  std::string BinaryText(const char* section, const char* entry) const;
  bool WriteBinaryText(const char* section, const char* entry, const std::string& text) const;
  std::string Global(const char* entry, const char* defaultValue) const;
  const COvoProfile& Profile() const { return profile_; }

 private:
  std::string KeyPath(const char* section) const;
  const COvoProfile& profile_;
};

// Appends `line` to the suite's log file named by the shared setting "Log File Name" (its
// folders made first); a log that cannot be written is not reported.
void AppendToSuiteLog(const OhmsweepStore& store, const std::string& line);

enum class RunOutcome { kCompleted, kCancelled, kFailed };

class RunSession : public IWizardView {
 public:
  RunSession(const COvoProfile& profile, const RunWords& words, const grid::GridChannels& channels,
             impedance::IMeasurementWindow& window);
  ~RunSession() override;

  const ModeChoice& Choice() const { return choice_; }
  const RunWords& Words() const { return words_; }
  const Settings& CurrentSettings() const { return settings_; }
  impedance::ImpedanceMeasurement& Measurement() { return *measurement_; }
  const OhmsweepStore& Store() const { return store_; }

  // Options: the five numbers (stored as "%f") and the opt-out flag; the cells take them.
  // False when the array information could not be stored (see SaveArrayInfo).
  bool ApplyOptions(const impedance::Calibration& calibration, bool optOut);
  ArrayInfo& Array() { return array_; }
  bool OptOut() const { return optOut_; }
  void SetOptOut(bool optOut);

  bool Cancelled() const { return cancelled_; }
  void ClearCancelled() { cancelled_ = false; failReason_.clear(); }
  void Fail(const std::string& why) { cancelled_ = true; failReason_ = why; }
  const std::string& FailReason() const { return failReason_; }
  bool MeasurementStarted() const { return started_; }
  // A run has ended with its impedances measured.
  bool RunCompleted() const { return completed_; }
  void MarkStarted() { started_ = true; }
  bool HasFirstSnapshot() const { return first_.HasCopy(); }
  bool HasSecondSnapshot() const { return second_.HasCopy(); }
  // The run has changed channel settings since a copy last went back. From just before
  // a change until the settings are back, the first copy (or the second, when there is
  // no first) is kept beside the instance with the channels the operator switched off,
  // so that they go back also when the program is killed (qzKeptSettings.h).
  bool ChannelsChanged() const { return changed_; }
  void NoteChannelsChanged();
  bool KeepsSettings() const { return kept_.Keeps(); }
  // The operator switches these channels off (they go off again after every restore
  // that ends the program): the kept settings have them off too. Called before they are
  // switched off, and SwitchedOffAgain after: once the settings are back and these
  // channels off, nothing is kept any more.
  void NoteSwitchedOff(const std::vector<uint32_t>& channels);
  void SwitchedOffAgain();
  // False when a packet of the restore could not be sent (the message says so).
  bool RestoreFailed() const { return restoreFailed_; }

  // A run: every positioned cell starts without values.
  void BeginRun();
  // The end of a run. A completed run sends the impedance packet and keeps its values at
  // once, before the closing wizard waits for the operator: the CSV record and, in the
  // background, the archive. Then the summary and the log line that says the run was
  // made. A cancelled or failed run sends and keeps nothing, and its summary and its log
  // line say that no impedances were measured, and why. A run another test refused
  // leaves nothing: the summary holds again what the last run that ran left there.
  void EndRun(RunOutcome outcome, const std::tm& now);
  // The last completed run's CSV record was due and could not be written.
  bool RecordFailed() const { return recordFailed_; }
  // A background run measured values that none of the places due to keep them took: its
  // summary says that nothing was saved.
  bool ValuesLost() const { return !notSaved_.empty(); }

  // Outputs. Each gives false when its file could not be written.
  bool SaveValues(const std::string& path, const std::tm& now) const;
  // The CSV record of the last run, when it completed: the values it measured, written
  // once however often this is asked.
  bool AppendImpedanceLog(const std::tm& now);
  void WriteSummary(RunOutcome outcome, const std::tm& now);
  // The summary written last reports a failed run.
  bool SummaryFailed() const { return summaryFailed_; }
  // What a background run that did not do its work says in one line: that no impedances
  // were measured and why (as its summary says), that the run is incomplete and which
  // channels it did not measure, or that nothing was saved. Empty when a run completed
  // with every channel measured and its values kept. A run another test refused names it.
  std::string NotDoneSentence() const;
  // The end of a background run, however it ends: one cut short before its measurement
  // ended logs why, as its summary says. Then NotDoneSentence.
  std::string FinishBackgroundRun();
  // An unattended page that waited for the operator timed out: nobody is there, and the
  // closing wizard asks nothing either.
  bool OperatorAbsent() const { return operatorAbsent_; }
  // Another test had the instance's turn to change the channels: this one changed nothing.
  bool Refused() const { return !refusedBy_.empty(); }
  const std::string& RefusedBy() const { return refusedBy_; }
  // The archive path written, or empty when none was (not a research cart, identifiers
  // missing or unfit for a file name, the file not writable).
  std::string WriteArchive(const std::tm& now) const;
  // Stores serial number and sterilization in their lists and the record in front of
  // "CombinedInfo"; false (nothing stored) when a field holds "," "~" or a control character.
  bool SaveArrayInfo() const;
  void WriteLogLine(int kind, const std::tm& now) const;
  void WriteLogText(const std::string& event, const std::tm& now) const;
  // The array fields from the stored record of `serial` (the newest when empty); false
  // when there is no such record (the date and sterilization are cleared then).
  bool LoadArrayRecord(const std::string& serial);

  // The values of the front-end channels in channel order (an impedance of 0: none).
  std::vector<uint32_t> FrontEndChannels() const;
  std::vector<std::string> ValueTexts() const;
  std::vector<double> Impedances() const;

  // IWizardView
  bool IsRecording() override;
  void StopRecording() override;
  void TakeFirstSnapshot() override { first_.Take(); }
  void TakeSecondSnapshot() override { second_.Take(); }
  void RestoreFirstSnapshot() override;
  void RestoreSecondSnapshot() override;
  // Nothing changes without the turn (a page that changes the channels takes it first).
  void PrepareChannels(uint32_t channel) override {
    if (!TakeTestTurn().empty()) return;
    NoteChannelsChanged();
    measurement_->PrepareChannels(channel);
  }
  bool PrepareNextPass() override;
  double MeasureChannelRms(uint32_t channel) override { return measurement_->MeasureChannelRms(channel); }
  void ComputeImpedances() override { measurement_->ComputeImpedances(); }
  uint32_t MeasurementState() const override { return measurement_->State(); }
  void SetMeasurementState(uint32_t state) override { measurement_->SetState(state); }
  bool PassMeasured() const override { return measurement_->PassMeasured(); }
  bool AnyChannelMeasured() const override;
  void SetCancelled() override { cancelled_ = true; }
  void OperatorDidNotAnswer() override { operatorAbsent_ = true; }
  // The turn is taken before the first copy of the configuration and held until the
  // program ends: only a test that took it changed the channels and sends settings back.
  std::string TakeTestTurn() override;
  uint32_t ReferenceChannel() const override { return measurement_->ReferenceChannel(); }
  uint32_t SecondReferenceChannel() const override { return measurement_->SecondReferenceChannel(); }
  double MeasuredReferenceRms() const override { return measurement_->MeasuredReferenceRms(); }
  double SwitchThreshold() const override { return settings_.rmsReference; }
  double ReferenceFraction() const override { return settings_.refPercentage; }

  static constexpr const char* kRestoreFailedText = "Unable to restore the channel settings";

 private:
  std::string MachinePath(const std::string& path) const;
  std::vector<std::string> MeasuredValueTexts() const;
  void KeepValues(const std::tm& now);
  void AppendToLog(const std::string& line) const;
  void Restore(grid::ConfigSnapshot& snapshot);
  void KeepSettings();

  OhmsweepStore store_;
  CRunSummary summary_;  // "Impedance"
  RunWords words_;
  ModeChoice choice_;
  Settings settings_;
  std::unique_ptr<impedance::ImpedanceMeasurement> measurement_;
  grid::ConfigSnapshot first_;
  grid::ConfigSnapshot second_;
  ArrayInfo array_;
  bool optOut_ = false;
  bool cancelled_ = false;
  bool started_ = false;
  bool completed_ = false;
  bool lastRunCompleted_ = false;
  bool recordWritten_ = false;  // the last run's CSV record
  bool recordFailed_ = false;
  std::string notSaved_;  // why a background run's values were kept nowhere; empty when kept
  bool summaryFailed_ = false;
  std::string notMeasuredWhy_ = "the test did not finish";  // why the summary written last says nothing was measured
  std::vector<uint32_t> notMeasured_;  // the front-end channels the last completed run has no value for
  bool endLogged_ = false;             // the log has the line of the run's end
  bool operatorAbsent_ = false;
  qzTestTurn turn_;
  std::string refusedBy_;
  bool restoreFailed_ = false;
  bool changed_ = false;
  std::string failReason_;
  std::vector<qzSwitchedOff> switchedOff_;
  qzSettingsKeeper kept_;
};

// The recording-control request that stops a recording (short form, options 0).
qzPKT_FILECFG StopRecordingPacket();

}  // namespace ohmsweep
