#pragma once
// CStatusToolbar: a one-button tool bar whose icon shows the load level of the receive
// ring (qzLevelOfConcern, 0 to 3); the button opens the legend of the levels, CDlgStatus.
// The hosts compute the level from qzCheckRecBuffer and pass it to Update.

#include "Optiform/OptiformExport.h"
#include "instlib/qzRecRing.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ToolBar.h"

class OPTIFORM_EXPORT CStatusToolbar : public CToolBar {
 public:
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect borders = CRect(), UINT id = AFX_IDW_TOOLBAR) override;
  // Shows the icon of the level (given anew only when it changes); other values change nothing.
  void Update(qzLevelOfConcern level);
  void LoadIcons();

  // The icon button over the bar's one slot (control 32782).
  CButton& GetButton() { return m_btnStatus; }

 protected:
  void OnBtnStatus();
  CString OnToolTipText(UINT id) override;
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_font;
  CButton m_btnStatus;
  CString m_strToolTip;
  HICON m_hIcons[4] = {};
};

// The legend of the four load levels (dialog 181), run modally.
class OPTIFORM_EXPORT CDlgStatus : public CDialog {
 public:
  explicit CDlgStatus(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
};
