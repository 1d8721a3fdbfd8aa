#pragma once
// CDlgPinwriter: one or more digital output lines, each working in one of three modes:
// "Monitor Electrode" (a pulse for each spike of the chosen units of a monitored input,
// or of the channel selected last), "Timed" (a square wave of samples high and low from
// a start offset, in samples of the 30 kHz clock) and "Triggered" (a pulse of a number of
// samples on a digital-input edge, a spike of a unit, a region event of the video
// tracker, the start of a recording or an extension). Each listed channel is sent its
// own fields merged with what the operator changed; channels that disagree on the mode
// are sent back unchanged.

#include "Optiform/CCtrlManyChanListenerDialog.h"

#include <array>

class OPTIFORM_EXPORT CDlgPinwriter : public CCtrlManyChanListenerDialog {
 public:
  static constexpr int kTemplateId = 151;
  static constexpr int kLocationId = 1280;
  static constexpr int kSourceId = 1284;
  static constexpr int kFunctionId = 1285;
  static constexpr int kEnableId = 1288;
  static constexpr int kUnclassifiedId = 1315;  // 1315 to 1320: unclassified, units 1 to 5
  static constexpr int kTrackId = 1321;
  static constexpr int kTriggerId = 1352;
  static constexpr int kOption1Id = 1353;
  static constexpr int kOption2Id = 1354;
  static constexpr int kFrequencySliderId = 1391;
  static constexpr int kFrequencyLabelId = 1392;
  static constexpr int kDutyLabelId = 1394;
  static constexpr int kDutySliderId = 1395;
  static constexpr int kPulseLabelId = 1397;
  static constexpr int kWarningId = 1501;
  static constexpr int kHighId = 902;
  static constexpr int kLowId = 903;
  static constexpr int kOffsetId = 904;
  static constexpr int kPulseId = 905;
  static constexpr int kApplyId = 900;
  // Labels that come and go with their mode's controls.
  static constexpr int kSourceLabelId = 1701;
  static constexpr int kUnitsGroupId = 1702;
  static constexpr int kHighLabelId = 1703;
  static constexpr int kLowLabelId = 1704;
  static constexpr int kOffsetLabelId = 1705;
  static constexpr int kTriggerLabelId = 1706;
  static constexpr int kOption1LabelId = 1707;
  static constexpr int kOption2LabelId = 1708;

  // Frequencies of the frequency slider's positions, in Hz.
  static constexpr std::array<int, 9> kFrequencies{15000, 10000, 7500, 5000, 1000, 60, 30, 10, 1};

  CDlgPinwriter(CWnd* parent, const std::vector<int>& channels, CString cartType);
  ~CDlgPinwriter() override;

  BOOL OnInitDialog() override;
  void SaveToTessaly() override;
  void ReadFromTessaly() override;
  void OnInitDialogMany() override;
  void OnInitDialogSingle() override;
  void ProcessPktDoutp(const qzPKT_CHANINFO& packet) override;

  void ReadMode();
  void SetMonitoring();
  void SetUnits();
  void ReadTracking();
  void SetOffset();
  void SetTriggering();
  void FillTriggerModeCombo();
  void UpdateTriggerList(bool show);
  void UpdateTimedInfo(int high, int low);
  UINT SetOptionsFromCheckboxes(UINT options);

  int GetMode() const { return m_nMode; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnCbnSelchangePinwriterTypeCombo();
  void OnEnChangeTimedTxt();
  void OnEnKillfocusTimedTxt();
  void OnCbnSelchangeCboTriggertype();
  void OnCbnSelchangeCboTriggerOption1();
  void OnCbnSelchangeCboTriggerOption2();
  DECLARE_MESSAGE_MAP()

 private:
  struct Output {
    uint32_t options = 0;
    uint32_t monitor = 0;
    int32_t value = 0;
    uint8_t trigType = 0;
    uint16_t trigChan = 0;
    uint16_t trigValue = 0;
  };
  // The digital-output fields of each listed channel that can be read.
  std::vector<Output> ReadOutputs() const;
  // The processor all listed channels lie on; 0 when they lie on several.
  uint32_t CommonProcessor() const;
  void ShowModeControls();
  void UnTristateChecks();
  void ClearModified();
  void Show(int id, bool shown);

  SmartCheck m_chkTrack;
  SmartComboBox m_comboSource;
  std::array<SmartCheck, 6> m_chkUnits;
  CComboBox m_comboFunction;
  CSliderCtrl m_sliderFrequency;
  CSliderCtrl m_sliderDuty;
  SmartEdit m_editHigh, m_editLow, m_editOffset, m_editPulse;
  SmartComboBox m_comboTrigger, m_comboOption1, m_comboOption2;

  int m_nMode = 0;
  uint8_t m_nTrigType = 0;
  uint16_t m_nTrigChan = 0;
  uint16_t m_nTrigValue = 0;
  CString m_strCartType;
  bool m_bUpdatingTimed = false;  // the timed edits are being written, not typed into
};
