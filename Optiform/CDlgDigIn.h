#pragma once
// CDlgDigIn: how the parallel digital input port samples its 16 lines (the "Function:"
// list). It reads and writes the first channel of its list only, and follows the
// digital-input reports of its channels: a report shows the stored function again.

#include "Optiform/CCtrlManyChanListenerDialog.h"

class OPTIFORM_EXPORT CDlgDigIn : public CCtrlManyChanListenerDialog {
 public:
  static constexpr int kTemplateId = 150;
  static constexpr int kFunctionId = 1243;
  static constexpr int kHelpId = 1246;
  static constexpr int kLocationId = 1247;
  static constexpr int kDefaultsId = 1248;
  static constexpr int kApplyId = 900;

  CDlgDigIn(CWnd* parent, const std::vector<int>& channels);
  ~CDlgDigIn() override;

  BOOL OnInitDialog() override;
  void SaveToTessaly() override;
  void ReadFromTessaly() override;
  void ProcessPktDinp(const qzPKT_CHANINFO& packet) override;

  // Selects the row of the function the first channel's options hold.
  void SetSaveOptions();

  // The function codes 0..7: the options each writes, and the code stored options read as.
  static uint32_t OptionsOfFunction(int code);
  static int FunctionOfOptions(uint32_t options);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  SmartComboBox m_comboFunction;
};
