#pragma once
// CDlgAnalogInAuto: the analog-input properties by acquisition group. In place of a free
// choice of continuous filter and sample group it offers one switch for continuous
// acquisition and the eight sampling presets (each a fixed pair of filter and group);
// it has no spike filter and no threshold.

#include "Optiform/CDlgAnalogInCommon.h"

class OPTIFORM_EXPORT CDlgAnalogInAuto : public CDlgAnalogInCommon {
 public:
  enum : int {
    kTemplateId = 162,
    kContinuousId = 1024,
    kSignalCaptionId = 1340,
    kBandwidthCaptionId = 1343,
  };

  CDlgAnalogInAuto(CWnd* parent, int instance, const std::vector<int>& channels);
  CDlgAnalogInAuto(CWnd* parent, int instance, int channel);
  ~CDlgAnalogInAuto() override;

  BOOL OnInitDialog() override;
  void ReadFromTessaly() override;
  void ProcessPktAinpSampling(const qzPKT_CHANINFO& packet) override;

  void FillComboAcquisitionGroup();
  void EnableCtlsCont(bool enable);
  void SetContStream();
  void SetContStreamToTessaly();
  void EnableCtlsRecording() override;
  void ShowGraphicalChooser();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void WriteChannels() override;
  std::vector<SmartCheck*> SmartChecks() override;
  std::vector<SmartComboBox*> SmartCombos() override;

  void OnCheckAcq();
  void OnBtnContFilterChooser();
  void OnBnClickedChkrawdata();
  void OnCbnSelchangeAnainAcqGroupCombo();
  void OnBtnContgroups() {}
  DECLARE_MESSAGE_MAP()

  SmartCheck m_chkContinuous;
  SmartComboBox m_comboPreset;  // item data: the preset (1 to 8)

 private:
  // Fills the preset list with the given texts (row r: preset r + 1).
  void FillPresets(const char* const texts[8]);
  bool SelectedPresetIsFullRate() const;
};
