#pragma once
// CViewClarimeter: the signal-to-noise view. Every listed unit (channel and unit) has a
// record that adds the unit's spike waveforms while the run goes on; the list shows
// each unit's count, signal, noise, ratio and mean waveform, refreshed once a second.
// The run is a packet state machine: paused, waiting (rebuilds the units and the list,
// then runs), running (counts time in heartbeats, adds spikes, pauses itself after the
// pause seconds with auto-pause). A background run waits while an electrode test changes
// the channels, and then until the user's settings are back in them, then pauses after 60
// seconds, leaves its reports and summary, and closes the program; one whose instrument
// sends nothing for a while closes the program too, and one the program ends before it
// has finished, or that had nothing to measure, leaves a summary and a log line that say
// why.

#include "Clarimeter/ClarimeterFrameText.h"
#include "Clarimeter/core/RunClock.h"
#include "Clarimeter/core/SettingsBack.h"
#include "Clarimeter/core/SnrOutputs.h"
#include "Clarimeter/core/UnitWave.h"
#include "ListenerView/UnitListFormView.h"
#include "ListenerView/core/PacketState.h"
#include "instlib/app/RegistryValues.h"
#include "instlib/qzKeptSettings.h"

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CViewClarimeter : public CUnitListFormView {
 public:
  explicit CViewClarimeter(bool background);
  ~CViewClarimeter() override;

  void SetFrame(IClarimeterFrame* frame) { m_pFrame = frame; }
  void OnInitialUpdate() override;
  bool OnViewCommand(UINT id) override;
  bool IsCommandChecked(UINT id) const override;

  void SetState(int state) { m_states.SetState(state); }
  int GetState() const { return m_states.GetState(); }

  void RebuildUnits();
  void UpdateValues();
  clarimeter::SnrStatistics ComputeStatistics() const;
  std::vector<clarimeter::ReportRow> ReportRows() const;
  void SaveReport();
  // After "Save..." on a research cart: the archive copy, asking for the session first
  // when the patient identifier or cable serial number is missing.
  void ArchiveAttendedRun();
  void EditOptions();
  // The end of a background run: reports, archive copy and summary, then the close; a
  // run whose units got no spike leaves the summary and log line of a run that measured
  // nothing, and its status says so.
  void FinishBackgroundRun();
  // A background run the program ends before it has finished (the main program gone, the
  // program ended from outside) or that stopped itself (the instrument silent): its
  // summary and log line say why, and the result is the sentence that says it on standard
  // error. Empty for a run that finished and for an attended run.
  std::string EndUnfinishedRun();
  // The display has gone with the windows: a background run that has not finished stores
  // the summary and the log line of a run cut short, saying why.
  void EndWithoutWindows() { GiveUpRun("the display has gone"); }
  // How long a background run waits for the instrument's heartbeats when none come.
  uint32_t quietLimitMs = 60000;
  // How long a background run waits for the electrode test that changes the channels to
  // end (as long as a whole unattended one may take, an unanswered page included).
  uint32_t turnWaitMs = 20 * 60000;

  void ProcessPktHeartbeat(const qzPKT_HEADER* packet) override;
  void ProcessPktSpike(const qzPKT_HEADER* packet) override { m_states.Current().ProcessPktSpike(packet); }
  void ProcessPktChanInfo(const qzPKT_HEADER* packet) override;
  void ProcessPktSysInfo(const qzPKT_HEADER* packet) override;

  // What tests and the frame read.
  const std::vector<boost::shared_ptr<clarimeter::CUnitWave>>& Units() const { return m_units; }
  bool AutoPause() const { return m_bAutoPause; }
  uint32_t PauseSeconds() const { return m_nPauseSeconds; }
  uint32_t SpikeLength() const { return m_nSpikeLength; }
  const clarimeter::RunClock& Clock() const { return m_clock; }
  bool Background() const { return m_bBackground; }

 protected:
  listener::UnitRow RowUnit(DWORD_PTR itemData) const override;
  PFNLVCOMPARE ColumnCompare(int column) const override;
  void SetStatusText(const std::string& text) override;
  int DrawnColumn() const override;
  // The unit's mean waveform.
  void DrawCell(NMLVCUSTOMDRAW* draw) const override;
  void OnTimer(UINT_PTR id) override;
  int OnCreate(CREATESTRUCT* cs) override;

 private:
  class PSPaused : public listener::PacketState<CViewClarimeter> {};
  class PSWaiting : public listener::PacketState<CViewClarimeter> {
   public:
    void Enter(int) override;
  };
  class PSRunning : public listener::PacketState<CViewClarimeter> {
   public:
    void Enter(int) override;
    void ProcessPktHeartbeat(const qzPKT_HEADER* packet) override;
    void ProcessPktSpike(const qzPKT_HEADER* packet) override;
  };

  void Restart();
  void AddSpike(const qzPKT_HEADER* packet);
  void OnHeartbeat(const qzPKT_HEADER* packet);
  void ShowCounterStep(const clarimeter::ClockStep& step);
  clarimeter::UnitValues ValuesOf(const clarimeter::CUnitWave& wave) const;
  static std::optional<uint32_t> LibrarySpikeLength();
  // A background run with nothing coming in stops (see quietLimitMs).
  void CheckQuiet();
  // A background run measures only while the channels stand still: it holds the
  // instance's turn to change them, so no electrode test starts under it, and waits,
  // paused, while a test has it (see turnWaitMs). It begins once it has the turn and the
  // user's settings are back in the channels (SettingsBack).
  void MeasureWithTheTurn();
  void CheckTurn();
  void MeasureOnceTheSettingsAreBack();
  void CheckSettingsBack();
  // Nothing of a background run's list was measured: no unit listed, or no spike of any.
  bool MeasuredNothing() const;
  // The end of a background run that did not finish, once: its outputs say why.
  void GiveUpRun(const std::string& why);

  IClarimeterFrame* m_pFrame = nullptr;
  bool m_bBackground;
  bool m_bFinished = false;
  std::chrono::steady_clock::time_point m_lastHeartbeat;
  std::string m_notDone;  // the sentence of a background run that did not finish
  qzTestTurn m_turn;
  std::string m_turnHolder;  // the test a background run waits for
  std::chrono::steady_clock::time_point m_turnWaitStart;
  std::unique_ptr<clarimeter::SettingsBack> m_settingsBack;  // while a run waits for them
  std::vector<boost::shared_ptr<clarimeter::CUnitWave>> m_units;  // (channel - 1) x 6 + unit
  std::vector<bool> m_listed;                                     // the same entries: a row shows it
  uint32_t m_nSpikeLength = 48;
  CRegistryDword m_regAutoPause;
  CRegistryDword m_regPauseSeconds;
  bool m_bAutoPause = true;
  uint32_t m_nPauseSeconds = 60;
  clarimeter::RunClock m_clock;
  listener::PacketStates<CViewClarimeter, PSPaused, PSWaiting, PSRunning> m_states{this};
};
