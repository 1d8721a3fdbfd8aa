#pragma once
// The crosstalk wizard's one page, in three kinds: waiting until no recording runs
// (with a "Stop Recording" button), collecting and calculating (pass after pass when
// the channels are more than a sample group holds), and restoring the channel settings. Its timers drive each step, so the window stays responsive while
// the packets arrive. When it ends it tells the view (posted), with whether the user
// cancelled. A background run never shows it.

#include "Crosstalk/ViewCrosstalk.h"
#include "platform/ui/Dialog.h"

#include <chrono>
#include <vector>

namespace crosstalk {

constexpr unsigned kCollectTickMs = 200;

class CWizardPage : public CDialog {
 public:
  CWizardPage(CViewCrosstalk& view, PageKind kind);

  PageKind Kind() const { return kind_; }
  uint32_t Ticks() const { return ticks_; }
  bool Finished() const { return finished_; }
  // How the page ended: cancelled, or finished.
  bool EndedCancelled() const { return endedCancelled_; }
  // Ends the page as its Finish button would.
  void FinishWizard();

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSetActive();
  void SetMessage(const std::string& text);
  void ShowProgress(int upper);
  void Tick();
  void OnCollecting();
  void OnCalculate();
  void StopRecording();
  void End(bool cancelled);

  CViewCrosstalk& view_;
  PageKind kind_;
  CButton m_button;
  CStatic m_picture;
  CProgressCtrl m_progress;
  CStatic m_message;
  uint32_t ticks_ = 0;
  std::chrono::steady_clock::time_point passStart_{};
  std::chrono::steady_clock::time_point recordingCheckStart_{};
  std::vector<uint32_t> passChannels_;  // the channel indices of the pass being calculated
  bool morePasses_ = false;             // the next pass is set up
  uint32_t calculationIndex_ = 0;       // into passChannels_
  bool finished_ = false;
  bool endedCancelled_ = false;
};

}  // namespace crosstalk
