#pragma once
// The impedance test's wizard: one page window (template 102) with Back, Next, Finish
// and Cancel, showing the pages of one sequence one after the other. Each page's
// behaviour is the window-free WizardPage; this window gives it text, buttons,
// progress, timers and the array fields. DoModal gives ID_WIZFINISH when the last page
// finished, IDCANCEL when the operator cancelled or an unattended page timed out.

#include "Ohmsweep/OhmsweepResource.h"
#include "Ohmsweep/core/RunSession.h"
#include "Ohmsweep/core/WizardFlow.h"

#include <memory>
#include <vector>

class CWizardSheet : public CDialog, public ohmsweep::IWizardSheet {
 public:
  CWizardSheet(ohmsweep::RunSession& session, std::vector<uint32_t> pages, const ohmsweep::PageLimits& limits,
               CWnd* parent = nullptr);
  ~CWizardSheet() override;

  // IWizardSheet
  void SetText(const std::string& text) override;
  void SetButtons(uint32_t buttons) override;
  void PressNext() override;
  void PressFinish() override;
  void ShowProgress(int maximum) override;
  void SetProgress(int position) override;
  void ShowStopRecording() override;
  void ShowArrayFields() override;
  void SetTimer(uint32_t id, uint32_t milliseconds) override { CWnd::SetTimer(id, milliseconds); }
  void KillTimer(uint32_t id) override { CWnd::KillTimer(id); }
  void EndFailed(const std::string& why) override;
  // Ends the wizard as its Cancel button does.
  void EndCancelled() { OnCancel(); }

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void OnTimer(UINT_PTR id) override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void Activate(std::size_t index);
  void OnNextClicked();
  void OnNext();
  void OnFinish();
  void OnStopRecording();
  void OnSerialChosen();
  void OnOptOut();
  void OnArrayFieldLeft();
  LRESULT OnPress(WPARAM button, LPARAM);
  void FillArrayLists();
  void TakeArrayFields();
  // The serial number has no stored record.
  void TellNoRecord();
  void KillPageTimers();

  ohmsweep::RunSession& session_;
  std::vector<uint32_t> pages_;
  ohmsweep::PageLimits limits_;
  std::size_t index_ = 0;
  std::unique_ptr<ohmsweep::WizardPage> page_;
  CComboBox serials_;
  CComboBox sterilizations_;
  CProgressCtrl progress_;
  DECLARE_MESSAGE_MAP()
};
