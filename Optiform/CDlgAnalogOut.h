#pragma once
// CDlgAnalogOut: what one or more analog or audio outputs play: nothing, the continuous
// signal or the spikes of an input channel, one of five stored waveforms (a list of up to
// 246 constant-level phases, or a sine) started by a trigger, or an extension-driven
// waveform; which input it follows, whether it tracks the channel selected last, and the
// output scaling. Apply and OK send the scaling (0xC2), the waveform of the shown slot
// (0xB3) and the options (0xC5) of every listed channel. Load and Save (one channel only)
// put the five slots into and out of a waveform configuration file.
//
// The editor works in ms and in the output's analog unit; the instrument in samples of
// the 30 kHz clock and the output's digital units, converted with the output's physical
// scaling. An output without physical scaling cannot take a waveform: OK and Apply stay
// disabled while a waveform function is chosen for it. Trigger fields on which several
// channels disagree, and that the operator did not choose, keep each channel's own value.

#include "Optiform/CCtrlManyChanListenerDialog.h"
#include "Optiform/CScopeSlider.h"
#include "Optiform/CWaveFormDisplay.h"
#include "Optiform/SmartControls.h"
#include "instlib/qzRecords.h"

#include <vector>

class OPTIFORM_EXPORT CDlgAnalogOut : public CCtrlManyChanListenerDialog {
 public:
  enum : int {
    kTemplateId = 152,
    kApplyId = 900,
    kLocationId = 1057,
    kFunctionId = 1053,
    kSourceId = 1054,
    kTrackId = 1056,
    kInMinId = 1059,
    kInMaxId = 1058,
    kInUnitId = 1060,
    kOutMinId = 1063,
    kOutMaxId = 1062,
    kOutUnitId = 1061,
    kOutRangeTextId = 1472,
    kWarningId = 1501,
    kResetId = 897,
    kLoadId = 898,
    kSaveId = 899,
    // Groups and labels shown with their controls.
    kSourceGroupId = 893,
    kSourceLabelId = 1449,
    kInGroupId = 1461,
    kInToId = 1463,
    kOutGroupId = 1462,
    kOutToId = 1464,
    // The waveform editor.
    kSlotLabelId = 902,
    kSlotId = 1065,
    kSlotSpinId = 1071,
    kTriggerLabelId = 1453,
    kTriggerId = 1055,
    kBitLabelId = 906,
    kBitId = 1064,
    kSpikeChanLabelId = 1494,
    kSpikeChanId = 894,
    kUnitLabelId = 892,
    kUnitId = 895,
    kKinetraLabelId = 903,
    kRegionId = 1066,
    kEventId = 1068,
    kTriggerCodeId = 1446,
    kPhaseFrameId = 896,
    kPhaseCountId = 1443,
    kPhaseCountSpinId = 1069,
    kPhaseId = 1067,
    kPhaseSpinId = 1070,
    kAmplitudeId = 1444,
    kDurationId = 1441,
    kOffsetId = 1460,
    kRepeatsId = 1445,
    kSineGroupId = 1485,
    kSineAmplitudeLabelId = 1486,
    kSineAmplitudeId = 1487,
    kSineFrequencyId = 1488,
    kSineFrequencyLabelId = 1489,
    kSineOffsetLabelId = 1490,
    kSineOffsetId = 1491,
    kSineRepeatsId = 1492,
    kSineRepeatsLabelId = 1493,
    kCycleLengthId = 1459,
    kCycleLabelId = 1458,
    kFrequencyId = 1442,
    kFrequencyLabelId = 1447,
    kPreviewId = 1450,
    kSliderId = 1467,
    kOffsetLabelId = 1473,
    kPhaseCountLabelId = 1456,
    kPhaseLabelId = 1457,
    kAmplitudeLabelId = 1474,
    kDurationLabelId = 1475,
    kRepeatsLabelId = 1476,
    kAxisMaxId = 1465,
    kAxisMinId = 1466,
    kAxisUnitId = 1470,
    kAxisZeroId = 1469,
    kAxisLengthId = 1468,
    kAxisMsId = 1480,
    kPreviewFrameId = 1481,
  };
  // Rows of the Function combo.
  enum Function : int { kDisabled = 0, kMonitorCont, kMonitorSpike, kCustomWave, kSineWave, kExtension };
  static constexpr int kMaxPhases = 246;
  static constexpr uint32_t kTrackBits = 0x2 | 0x4 | 0x8;
  static constexpr uint32_t kWaveformPlay = 0x200;
  static constexpr uint32_t kExtensionPlay = 0x400;

  CDlgAnalogOut(CWnd* parent, const std::vector<int>& channels, CString cartType);
  ~CDlgAnalogOut() override;

  BOOL OnInitDialog() override;
  void ReadFromTessaly() override;
  void SaveToTessaly() override;
  void ProcessPktScaling(const qzPKT_CHANINFO& packet) override;
  void ProcessPktAOut(const qzPKT_CHANINFO& packet) override;

  // ---- the function half ----
  void ReadRanges();
  void ReadModifiedRanges();
  void SetMonitorOptions();
  void ShowSourceType();
  void ShowGeneral(int show);
  void ShowSource(int show);
  void SetWindowLarge();
  void SetWindowSmall();
  void SetChkStyle(UINT style);
  void SetRangesToTessaly();
  void SendRange(int channel);
  void SetMonitoringToTessaly();
  void SendMonitoring(int channel);
  bool IsWindowLarge() const { return m_nWindowSize == 1; }

  // ---- the waveform editor ----
  void FillTriggerModeCombo();
  void InitialSpikeChanList();
  void SetWaveFormDefault();
  void SetWaveAttributes();
  float GetDurationSum() const;
  void UpdatePhaseComboList();
  void UpdateAmplitude();
  void UpdateWaveFreq();
  int VerifyWaveLength();
  void UpdateTriggerList(int show);
  void SendWavePacket(int channel);
  void SendSinePacket(int channel);
  void SendDisabledPacket(int channel);
  void OnFileOpenWaveForm();
  void OnFileSaveWaveForm();
  void OnBnClickedResetWaveform();

  CString m_strTitle;

  // The waveform model (one slot at a time).
  uint16_t m_nMode = 0;
  uint16_t m_nPhaseCount = 1;
  uint8_t m_nSlot = 0;
  int16_t m_nTriggerType = 0;
  int16_t m_nTriggerChan = 1;
  int16_t m_nTriggerValue = 0;
  uint32_t m_nRepeats = 0;
  uint32_t m_nSineRepeats = 0;
  float m_fSineOffset = 0;
  float m_fOffset = 0;
  float m_fDurations[250] = {};
  float m_fAmplitudes[250] = {};
  float m_fSineAmplitude = 0;
  uint16_t m_nSineFrequency = 60;
  int m_nCurrentPhase = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPaint() override;

  void OnSelchangeSourcetype();
  void OnSelchangeSourcechan();
  void OnEditchangeSourcechan();
  void OnSelchangeTriggerIndex();
  void OnSelchangeTriggerType();
  void OnSelchangeTriggerBit();
  void OnSelchangeTriggerSpikeChan();
  void OnSelchangeTriggerUnit();
  void OnSelchangeTriggerKtRoi();
  void OnSelchangeTriggerKtEvent();
  void OnSelchangePhase();
  void OnEnChangeCommentColorEdit();
  void OnEnChangePhaseAmplitude();
  void OnEnChangePhaseDuration();
  void OnEnChangeRepeats();
  void OnEnChangeOffset();
  void OnEnChangePhaseNum();
  void OnEnChangeSineAmplitudeEdit();
  void OnEnChangeSineFrequencyEdit();
  void OnEnChangeSineOffsetEdit();
  void OnEnChangeSineRepeatsEdit();
  void OnDeltaposSpinPhase(NMHDR* header, LRESULT* result);
  void OnDeltaposSpinPhaseNum(NMHDR* header, LRESULT* result);
  void OnDeltaposSpinTriggerIndex(NMHDR* header, LRESULT* result);
  LRESULT OnVerticalSliderChange(WPARAM marker, LPARAM position);

  DECLARE_MESSAGE_MAP()

 private:
  // Digital value of an analog one, and samples of a duration, with the output's
  // physical scaling (0 when it has none).
  int16_t ToDigital(float analog) const;
  static uint16_t ToSamples(float ms);
  bool AllOnOneProcessor() const;
  bool ExtensionAllowed() const;
  bool HasPhysicalScaling() const { return m_nOutputMax > 0 && m_nOutputDigMax > 0; }
  int FunctionRow() const;
  uint32_t SelectedSource() const;
  void ShowSourceWaveform(int show);
  void ShowWaveformEquation(int show);
  void ShowWaveformParameters(int show);
  void ShowIds(std::initializer_list<int> ids, int show);
  void ReadWaveform(const std::vector<qzPKT_AOUT_WAVEFORM>& records);
  // The request for one channel's shown slot, or false when the channel (or its spike
  // trigger channel) cannot be looked up.
  bool MakeWaveRequest(int channel, uint16_t mode, qzPKT_AOUT_WAVEFORM& request) const;
  void SendWaveRequest(qzPKT_AOUT_WAVEFORM& request);
  void ShowPhase();
  void SetEditText(SmartEdit& edit, const CString& text);
  void SetEditValue(SmartIntEdit& edit, int value);
  void ClampQuietly(SmartIntEdit& edit);
  void HoldToLimits(SmartIntEdit& edit, float& value, int minimum, int maximum);
  void SetKinetraRows(int channel, int value);
  bool AnyTriggerDetailModified() const;
  bool AnyWaveEditModified() const;
  void ClearWaveModifiedFlags();
  // The offset slider's span: marker 1's values run from 0 (-M) to it (+M).
  int SliderSpan() const;
  // Puts marker 1 where the offset lies in the slider's span.
  void PlaceOffsetMarker();
  // Gives the dialog's inside the height and moves the buttons along with its bottom.
  void ResizeTo(int height);

  CString m_strCartType;
  int m_nWindowSize = 1;
  int m_nSmallHeight = 0;
  int m_nLargeHeight = 0;
  int m_nOutputMax = 0;
  int m_nOutputDigMax = 0;
  int m_nMarkerPos = -1;   // where the offset last put slider marker 1
  int m_nMarkerSpan = -1;  // the slider's span then
  bool m_bQuiet = false;  // the dialog writes edits itself: their change handlers rest

  SmartComboBox m_comboFunction, m_comboSource, m_comboTrigger, m_comboBit, m_comboSpikeChan, m_comboUnit;
  SmartComboBox m_comboRegion, m_comboEvent, m_comboPhase;
  CComboBox m_comboSlot;
  SmartCheck m_chkTrack;
  SmartIntEdit m_editInMin, m_editInMax, m_editOutMin, m_editOutMax;
  SmartEdit m_editInUnit, m_editOutUnit;
  SmartIntEdit m_editTriggerCode, m_editPhaseCount, m_editAmplitude, m_editDuration, m_editOffset, m_editRepeats;
  SmartIntEdit m_editSineAmplitude, m_editSineFrequency, m_editSineOffset, m_editSineRepeats;
  CWaveFormDisplay m_preview;
  CScopeSlider m_slider;
  CColorDisplay m_lblOffset, m_lblPhaseCount, m_lblPhase, m_lblAmplitude, m_lblDuration, m_lblRepeats;
  CColorDisplay m_axisMax, m_axisMin, m_axisUnit, m_axisZero, m_axisLength, m_axisMs;
};
