#pragma once
// CDlgLncSettings: line-noise cancellation of one processor, its mains frequency (60 or
// 50 Hz) and the analog input that serves as its reference. Values outside the ranges
// the processor takes are refused with a message; nothing is sent then.

#include "Optiform/CListenerDialog.h"
#include "Optiform/SmartControls.h"

class OPTIFORM_EXPORT CDlgLncSettings : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 158;
  static constexpr int kApplyId = 1337;
  static constexpr int kReferenceId = 1363;
  static constexpr int kFrequencyId = 1407;

  explicit CDlgLncSettings(CWnd* parent);
  ~CDlgLncSettings() override;

  // Taken only for a processor below 4 whose instrument runs.
  void SetProc(unsigned char processor);
  unsigned char GetProc() const { return m_nProc; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO&) override {}
  void OnBnClickedApply();

  void FillLNCFreqCombo();
  // Selects the row whose frequency is nearest; the first row on a tie.
  void SetLNCFreq(int frequency);
  void FillLNCRefChanCombo();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the choice back and sends it when it is in range; false (with a message) when not.
  bool Save();

  SmartComboBox m_comboFrequency;
  CComboBox m_comboReference;
  int m_nReferenceRow = -1;
  int m_nFrequency = 60;
  unsigned char m_nProc = 1;
};
