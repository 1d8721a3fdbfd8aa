#pragma once
// The main window of the modulation program: the listener frame with the index counter
// and the seconds counter and their labels on the tool bar.

#include "ListenerView/ListenerFrame.h"
#include "Modulation/ModulationFrameText.h"
#include "Modulation/ViewModulation.h"

#include <memory>

class CMainFrame : public CListenerFrame, public IModulationFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and view; the caller shows it.
  BOOL CreateFrame();
  CViewModulation* GetView() const { return m_pView.get(); }
  CStatic& GetIndexLabel() { return m_wndIndexLabel; }
  CEdit& GetIndexCounter() { return m_wndIndexCounter; }
  CStatic& GetSecondsLabel() { return m_wndSecondsLabel; }
  CEdit& GetSecondsCounter() { return m_wndSecondsCounter; }

  void SetIndexText(const std::string& text) override;
  std::string IndexText() const override;
  void SetSeconds(int value) override;
  void SetSecondsLabel(const char* text) override;
  void SetStatusText(const std::string& text) override;

 protected:
  CUnitListFormView* FrameView() const override { return m_pView.get(); }
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;

 private:
  BOOL CreateBars();

  CStatic m_wndIndexLabel;
  CEdit m_wndIndexCounter;
  CStatic m_wndSecondsLabel;
  CEdit m_wndSecondsCounter;
  std::unique_ptr<CViewModulation> m_pView;
};
