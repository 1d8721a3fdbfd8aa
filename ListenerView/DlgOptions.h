#pragma once
// The options dialog (134) of the analysis programs: "Pause After" with its seconds;
// the seconds can be edited only while the box is ticked.

#include "platform/ui/Ui.h"

constexpr UINT IDD_OPTIONS = 134;
constexpr int IDC_PAUSE_AFTER = 1010;
constexpr int IDC_PAUSE_SECONDS = 1011;
constexpr int IDC_SECONDS_TEXT = 1012;

class CDlgOptions : public CDialog {
 public:
  explicit CDlgOptions(CWnd* parent = nullptr);
  int m_bPauseAfter = 1;
  UINT m_nPauseSeconds = 60;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPauseAfter();

 private:
  void EnableSeconds();
  DECLARE_MESSAGE_MAP()
};
