#pragma once
// CDlgAdaptFilter: adaptive filtering of one processor, its mode (off, or before the
// continuous or the spike filter, with one or two reference channels), learning rate
// and reference channels. The learning rate is shown on demand (button 1399), which
// grows the dialog. It counts as modified from the start: OK always sends, and reports
// do not refresh it.

#include "Optiform/CListenerDialog.h"

class OPTIFORM_EXPORT CDlgAdaptFilter : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 160;
  static constexpr int kApplyId = 5;
  static constexpr int kLearningRateId = 1346;
  static constexpr int kReference1Id = 1347;
  static constexpr int kReference2Id = 1348;
  static constexpr int kModeId = 1352;
  static constexpr int kAdvancedId = 1399;
  static constexpr int kLearningRateLabelId = 1400;
  static constexpr int kReferencesLabelId = 1401;
  static constexpr int kGroupId = 1402;

  explicit CDlgAdaptFilter(CWnd* parent);
  ~CDlgAdaptFilter() override;

  // Taken only for a processor below 4 whose instrument runs.
  void SetProc(unsigned char processor);
  unsigned char GetProc() const { return m_nProc; }
  // Moves and resizes by the deltas: the dialog itself on the screen, a child in the
  // dialog; the z-order stays.
  void SetWindowPosRelative(CWnd* window, int dx, int dy, int dw, int dh);
  void FillComboWithAllAnalogChannels(CComboBox& list);
  void ReadFromTessaly();
  // False (with a message) when the learning rate is not a number of at least 0.
  bool SaveToTessaly();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCbnSelchangeCboAdaptMode();
  void OnLearingRateChange();
  void OnCboReference1Editchange();
  void OnCboReference2Editchange();
  void OnApply();
  void OnClickAdvanced();
  DECLARE_MESSAGE_MAP()

 private:
  CEdit m_editLearningRate;
  CComboBox m_comboReference2;
  CComboBox m_comboReference1;
  CComboBox m_comboMode;
  bool m_bModified = false;
  unsigned char m_nProc = 1;
};
