#pragma once
// CDlgGlobalSettings: the two system-wide spike parameters, the spike width (30 to 128
// samples) and the samples before the threshold crossing (1 to 20). Locked while a
// recording runs; a recording's start or stop locks or unlocks it while it is open.
// Without a system record there is nothing to edit: OK and Apply stay disabled, so the
// start values are never sent in place of the instrument's.

#include "Optiform/CListenerDialog.h"

class OPTIFORM_EXPORT CDlgGlobalSettings : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 167;
  static constexpr int kWidthSpinId = 1357;
  static constexpr int kWidthId = 1358;
  static constexpr int kPreThresholdId = 1359;
  static constexpr int kPreThresholdSpinId = 1360;
  static constexpr int kApplyId = 1337;

  explicit CDlgGlobalSettings(CWnd* parent);
  ~CDlgGlobalSettings() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO&) override {}
  void ProcessPktFileConfig(const qzPKT_FILECFG& packet) override;

  void OnBnClickedApply();
  // The controls, OK and Apply are enabled exactly when no recording runs.
  void EnableCtlsRecording();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the controls back (refusing values out of range) and sends them.
  bool SendValues();

  UINT m_nSpikeWidth = 30;
  UINT m_nPreThreshold = 10;
  CSpinButtonCtrl m_spinWidth;
  CSpinButtonCtrl m_spinPreThreshold;
  UDACCEL m_accel{0, 2};
  bool m_bHaveRecord = false;
};
