#pragma once
// The options dialog: the calculation constants (shown, not editable), the minimum and
// maximum that colour the cells, and the array information of the test or the opt-out.
// Everything, the array fields included, reaches the view only with OK; a minimum above
// the maximum is refused.

#include "Ohmsweep/OhmsweepResource.h"
#include "Ohmsweep/core/RunSession.h"

class CDlgOptions : public CDialog {
 public:
  CDlgOptions(ohmsweep::RunSession& session, CWnd* parent = nullptr);

  double m_dB = 0, m_dExpectedRms = 0, m_dM = 0, m_dMaxValue = 0, m_dMinValue = 0;
  bool m_bOptOut = false;
  ohmsweep::ArrayInfo m_array;

  static constexpr const char* kMinAboveMaxText = "The minimum value must not be above the maximum value.";

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  void OnOptOut();
  void OnSerialChosen();
  void LoadPreviousArrayInfo(bool selectionOnly);
  void ShowArray();

  ohmsweep::RunSession& session_;
  CComboBox serials_;
  CComboBox sterilizations_;
  int optOutCheck_ = 0;
  DECLARE_MESSAGE_MAP()
};
