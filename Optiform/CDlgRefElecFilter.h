#pragma once
// CDlgRefElecFilter: the reference-electrode filter of processor 1, its mode and the
// analog input of processor 1 subtracted as the reference. It counts as modified from the
// start: OK always sends, and reports do not refresh it.

#include "Optiform/CListenerDialog.h"

class OPTIFORM_EXPORT CDlgRefElecFilter : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 169;
  static constexpr int kApplyId = 5;
  static constexpr int kReferenceId = 1347;
  static constexpr int kModeId = 1352;

  explicit CDlgRefElecFilter(CWnd* parent);
  ~CDlgRefElecFilter() override;

  void FillComboWithAllAnalogChannels(CComboBox& list);
  void ReadFromTessaly();
  void SaveToTessaly();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCbnSelchangeCboRefElecMode();
  void OnCboReferenceEditchange();
  void OnApply();
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_comboReference;
  CComboBox m_comboMode;
  bool m_bModified = false;
};
