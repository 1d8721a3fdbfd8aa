#pragma once
// CViewModulation: the modulation view. Every listed unit has a record in the unit
// table that counts its spikes per slot and sorts its rate into a histogram at each slot
// boundary; the list shows each unit's modulation index and histogram, refreshed about
// once a second, and the frame the mean index. The run is a packet state machine:
// paused, waiting (the first slot skipped, three slots filled), running (slot by slot,
// pausing itself after the pause seconds with auto-pause).

#include "ListenerView/UnitListFormView.h"
#include "ListenerView/core/PacketState.h"
#include "Modulation/ModulationFrameText.h"
#include "Modulation/core/ModulationReport.h"
#include "Modulation/core/ModulationSettings.h"
#include "Modulation/core/SlotClock.h"
#include "Modulation/core/UnitTable.h"
#include "instlib/app/RegistryValues.h"

#include <vector>

class CViewModulation : public CUnitListFormView {
 public:
  CViewModulation();
  ~CViewModulation() override;

  void SetFrame(IModulationFrame* frame) { m_pFrame = frame; }
  void OnInitialUpdate() override;
  bool OnViewCommand(UINT id) override;
  bool IsCommandChecked(UINT id) const override;

  void SetState(int state) { m_states.SetState(state); }
  int GetState() const { return m_states.GetState(); }

  void Restart();
  void ApplySettings();
  void UpdateModulation();
  void DeleteSelectedUnits();
  void EditOptions();
  void EditFrequencyRange();
  void EditWindowCount();
  void SaveModulationReport();
  std::vector<modulation::IndexRow> ReportRows() const;

  void ProcessPktHeartbeat(const qzPKT_HEADER* packet) override { m_states.Current().ProcessPktHeartbeat(packet); }
  void ProcessPktSpike(const qzPKT_HEADER* packet) override { m_states.Current().ProcessPktSpike(packet); }

  // What tests and the frame read.
  const modulation::UnitTable& Table() const { return m_table; }
  const modulation::Settings& Settings() const { return m_settings; }
  const modulation::SlotClock& Slots() const { return m_clock; }

 protected:
  listener::UnitRow RowUnit(DWORD_PTR itemData) const override;
  PFNLVCOMPARE ColumnCompare(int column) const override;
  void OnColumnClick(int column) override;
  void SetStatusText(const std::string& text) override;
  int DrawnColumn() const override;
  // The unit's histogram.
  void DrawCell(NMLVCUSTOMDRAW* draw) const override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  class PSPaused : public listener::PacketState<CViewModulation> {};
  class PSWaiting : public listener::PacketState<CViewModulation> {
   public:
    void Enter(int) override;
    void ProcessPktHeartbeat(const qzPKT_HEADER* packet) override;
    void ProcessPktSpike(const qzPKT_HEADER* packet) override;
  };
  class PSRunning : public listener::PacketState<CViewModulation> {
   public:
    void Enter(int) override;
    void ProcessPktHeartbeat(const qzPKT_HEADER* packet) override;
    void ProcessPktSpike(const qzPKT_HEADER* packet) override;
  };

  // Rebuilds the table and the list; false (after saying so) when no unit is listed.
  bool RebuildUnits();
  void BuildUnitTable();
  void FillUnitList();
  void OnRunningHeartbeat(const qzPKT_HEADER* packet);
  void ShowHistogramHeading();
  void FitHistogramColumn();
  void StoreSettings();
  INT_PTR ModalWithDataHeld(CDialog& dialog);

  IModulationFrame* m_pFrame = nullptr;
  CRegistryDword m_regLowHz;
  CRegistryDword m_regHighHz;
  CRegistryDword m_regBins;
  CRegistryDword m_regWindows;
  CRegistryDword m_regAutoPause;
  CRegistryDword m_regPauseSeconds;
  modulation::Settings m_settings;
  bool m_bSettingsChanged = false;
  modulation::SlotClock m_clock;
  modulation::UnitTable m_table;
  listener::PacketStates<CViewModulation, PSPaused, PSWaiting, PSRunning> m_states{this};
};
