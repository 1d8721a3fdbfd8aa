#pragma once
// CDlgAnalogInManual: the full analog-input properties of one or more channels. Beside
// what it shares with the acquisition-group form it offers the free choice of continuous
// filter and sample group, the spike filter, and the spike threshold with its automatic
// mode; graphical choosers for both filters and the sample groups dialog open from it.

#include "Optiform/CDlgAnalogInCommon.h"

class OPTIFORM_EXPORT CDlgAnalogInManual : public CDlgAnalogInCommon {
 public:
  enum : int {
    kTemplateId = 163,
    kResetId = 1009,
    kRmsThresholdId = 1014,
    kThresholdId = 1023,
    kSampleGroupId = 1036,
    kSpikeFilterId = 1040,
    kThresholdMethodId = 1042,
    kSpikeChooserId = 1043,
    kHelpId = 1044,
    kAutoThresholdId = 1071,
  };

  CDlgAnalogInManual(CWnd* parent, int instance, const std::vector<int>& channels);
  CDlgAnalogInManual(CWnd* parent, int instance, int channel);
  ~CDlgAnalogInManual() override;

  BOOL OnInitDialog() override;
  void ReadFromTessaly() override;
  void ProcessPktAinpSampling(const qzPKT_CHANINFO& packet) override;
  void ProcessPktAinpThreshVal(const qzPKT_CHANINFO& packet) override;
  void ProcessPktFilterRep() override;

  void SetContStream();
  void SetSpkStream() override;
  void SetSpkThreshold();
  void FillComboFilters();
  void FillComboSampleGroup();
  void EnableCtlsRecording() override;
  void SetContStreamToTessaly();
  void SetSpkStreamToTessaly() override;
  void SetSpkThreshToTessaly();
  void SetSpkThreshOptToTessaly();
  void ShowGraphicalChooser(SmartComboBox& list);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void WriteChannels() override;
  std::vector<SmartCheck*> SmartChecks() override;
  std::vector<SmartComboBox*> SmartCombos() override;
  std::vector<SmartEdit*> SmartEdits() override;

  void OnBtnContgroups();
  void OnBtnContFilterChooser();
  void OnBtnSpikeFilterChooser();
  void OnBtnThreshAuto();
  void OnBnClickedChkrawdata();
  void OnCbnSelchangeAnainContgroupCombo();
  DECLARE_MESSAGE_MAP()

  SmartComboBox m_comboContFilter, m_comboSampleGroup, m_comboSpikeFilter;
  SmartCheck m_chkAutoThreshold;
  SmartNumEdit m_editThreshold;

 private:
  // The threshold of a channel in the dialog's unit; nothing without a threshold method.
  static std::optional<int64_t> ShownThreshold(uint32_t chan);
  std::optional<int32_t> m_lastThreshold;
};
