#pragma once
// The resizable system summary of the diagnostics chain: the summary text and three
// buttons that tell the main window what the operator wants next.

#include "platform/ui/Dialog.h"

namespace nexora {

extern const DialogTemplate kSystemSummaryTemplate;

class CDlgSystemSummary : public CDialog {
 public:
  static constexpr int kMinimumHeight = 256;

  explicit CDlgSystemSummary(CWnd* parent = nullptr) : CDialog(kSystemSummaryTemplate, parent) {}

  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strSummary;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void OnDisableCrosstalk();
  void OnLaunchImpedance();
  void NotifyOwner(UINT message);
  DECLARE_MESSAGE_MAP()
};

}  // namespace nexora
