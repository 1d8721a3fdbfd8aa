#pragma once
// CDlgAnalogInCommon: what the two analog-input properties dialogs share. For all listed
// channels at once it shows the input scaling, line-noise cancellation, software
// referencing, AC coupling, the raw stream, spike processing and sorting method and the
// amplitude rejection. A value the channels share is shown; one they differ on is blank,
// indeterminate or unselected. Apply and OK write only what the operator changed, channel
// by channel, and an unchanged or undecided control keeps each channel's own value.
//
// The analog range and the rejection limits are shown in the dialog's unit (divided by
// the external gain) and written multiplied back by the gain, so what is written is what
// was shown. A gain, analog maximum or digital maximum of 0 never divides: such a value
// is shown blank and left as it is.

#include "Optiform/CCtrlManyChanListenerDialog.h"
#include "Optiform/SmartControls.h"
#include "instlib/qzGetters.h"

#include <optional>
#include <vector>

class OPTIFORM_EXPORT CDlgAnalogInCommon : public CCtrlManyChanListenerDialog {
 public:
  enum : int {
    kDigMinId = 1004,
    kDigMaxId = 1005,
    kAnaMinId = 1006,
    kAnaMaxId = 1007,
    kUnitId = 1008,
    kChannelChooserId = 1010,
    kGainId = 1011,
    kUpperLimitId = 1012,
    kLowerLimitId = 1013,
    kSpikeProcessingId = 1022,
    kRasterViewId = 1029,
    kSpikeViewId = 1031,
    kLocationId = 1032,
    kContFilterId = 1034,
    kContChooserId = 1035,
    kLncCheckId = 1037,
    kLncRateId = 1038,
    kAmplRejCheckId = 1039,
    kLncMethodId = 1041,
    kRefElecChanId = 1045,
    kRefElecCheckId = 1046,
    kSortingId = 1349,
    kRefElecTypeId = 1412,
    kAcCouplingId = 1413,
    kStatusId = 1436,
    kRawDataId = 1484,
    kApplyId = 900,
    // Labels enabled and disabled with their controls.
    kLncRateLabelId = 1600,
    kLncMethodLabelId = 1601,
    kRefTypeLabelId = 1602,
    kRefChanLabelId = 1603,
    kUpperLabelId = 1604,
    kLowerLabelId = 1605,
  };

  ~CDlgAnalogInCommon() override;

  BOOL OnInitDialog() override;
  void OnInitDialogMany() override;
  void OnInitDialogSingle() override;
  int Validate() override;
  void ProcessPktAinpAmpRej(const qzPKT_CHANINFO& packet) override;
  void ProcessPktAinp(const qzPKT_CHANINFO& packet) override;
  void ProcessPktAinpSpikeOptions(const qzPKT_CHANINFO& packet) override;
  void ProcessPktScaling(const qzPKT_CHANINFO& packet) override;
  void ProcessPktFileConfig(const qzPKT_FILECFG& packet) override;

  void SetRanges();
  void SetAinpOpts();
  void SetAmplitudeReject();
  virtual void SetSpkStream();
  virtual void EnableCtlsRecording() = 0;
  void FillLNCCombo();
  void FillRefElecModeCombo();
  void FillRefElecChanCombo();
  void EnableCtlsLnc(bool enable);
  void EnableCtlsRefElec(bool enable);
  void EnableCtlsAmplRej(bool enable);
  // Two-state or three-state check boxes for line noise, referencing and spike processing.
  void SetChkStyle(bool threeState);

  void SetRangesToTessaly();
  void SetAinpOptsToTessaly();
  void SetAmplitudeRejectToTessaly();
  virtual void SetSpkStreamToTessaly();

  // The sorting method code of spike options (0 none; 1 to 9) and the option bit of a code.
  static int SortingCode(uint32_t spkopts);
  static uint32_t SortingBit(int code);

 protected:
  CDlgAnalogInCommon(const DialogTemplate& dialogTemplate, CWnd* parent, int instance, const std::vector<int>& channels);

  void DoDataExchange(CDataExchange* pDX) override;
  // Sends the spike options of one channel with the given spike filter (the channel's own
  // when the dialog has no spike filter list).
  void WriteSpikeOptions(uint32_t chan, std::optional<uint32_t> spikeFilter);
  // Runs after the label and before the modified marks are cleared.
  virtual void WriteChannels() = 0;
  virtual std::vector<SmartCheck*> SmartChecks();
  virtual std::vector<SmartComboBox*> SmartCombos();
  virtual std::vector<SmartEdit*> SmartEdits();
  // Writes everything the operator changed (nothing when Validate objects).
  void SaveToTessaly() override;
  // The gain a channel is written with: the typed one when changed (held to 1..8191).
  int32_t GainToWrite(const qzSCALING& scaling) const;
  void SetStatus(const char* text);
  // An edit holding nothing but blanks keeps every channel's own value.
  static bool IsBlank(const CWnd& edit);

  void OnBnClickedAnainAmplRejCheck();
  void OnBnClickedAnainLncCheck();
  void OnBnClickedAnainRefElecCheck();
  void OnBtnContview();
  void OnBtnSpkview();

  DECLARE_MESSAGE_MAP()

  int m_nInstance;
  SmartIntEdit m_editDigMin, m_editDigMax, m_editAnaMin, m_editAnaMax, m_editGain;
  SmartEdit m_editUnit;
  SmartCheck m_chkLnc, m_chkRefElec, m_chkAcCoupling, m_chkRawData, m_chkSpikeProcessing, m_chkAmplRej;
  SmartComboBox m_comboLncRate, m_comboLncMethod, m_comboRefElecType, m_comboRefElecChan, m_comboSorting;
  SmartNumEdit m_editUpperLimit, m_editLowerLimit;

 private:
  bool AnyChannelInNTrode() const;
  void SetStyle(SmartCheck& check, bool threeState);
};

// The controls both dialogs' templates hold, at the same places; the raw data and spike
// processing check boxes have the captions given. The right column between 36 and 120
// and the spike box from 160 to 230 are the dialog's own.
std::vector<ControlTemplate> AnalogInCommonControls(const char* rawCaption, const char* spikeCaption);
