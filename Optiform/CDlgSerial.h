#pragma once
// CDlgSerial: switches the serial input on or off ("Enable Channel"); the port's baud
// rate, parity, data and stop bits are fixed and only shown. It reads and writes the
// first channel of its list only; its state is read once, when it opens.

#include "Optiform/CCtrlManyChanListenerDialog.h"

class OPTIFORM_EXPORT CDlgSerial : public CCtrlManyChanListenerDialog {
 public:
  static constexpr int kTemplateId = 154;
  static constexpr int kEnableId = 1288;
  static constexpr int kDefaultsId = 1301;
  static constexpr int kLocationId = 1307;
  static constexpr int kHelpId = 1310;
  static constexpr int kApplyId = 900;

  CDlgSerial(CWnd* parent, const std::vector<int>& channels);
  ~CDlgSerial() override;

  BOOL OnInitDialog() override;
  void SaveToTessaly() override;
  void ReadFromTessaly() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  SmartCheck m_chkEnable;
};
