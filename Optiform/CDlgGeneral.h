#pragma once
// CDlgGeneral: where a channel (or a set of channels) sits, and its label. The
// "Enabled" check box is shown but sends nothing.

#include "Optiform/CCtrlManyChanListenerDialog.h"

class OPTIFORM_EXPORT CDlgGeneral : public CCtrlManyChanListenerDialog {
 public:
  static constexpr int kEnabledId = 1288;
  static constexpr int kLocationId = 1204;
  static constexpr int kApplyId = 1205;
  static constexpr int kHelpId = 1206;

  CDlgGeneral(CWnd* parent, const std::vector<int>& channels);
  ~CDlgGeneral() override;

  BOOL OnInitDialog() override;
  void OnApply() override;
  void SaveToTessaly() override;
  virtual void ProcessPktEnableChange(const qzPKT_CHANINFO& packet);

  void SetEnabled(bool enabled);
  void ClearFlags();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

  SmartCheck m_chkEnabled;
};
