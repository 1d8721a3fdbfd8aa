#pragma once
// The main window of the signal-to-noise program: the listener frame with the seconds
// counter and its label on the tool bar. A background run keeps the window hidden.

#include "Clarimeter/ClarimeterFrameText.h"
#include "Clarimeter/ViewClarimeter.h"
#include "ListenerView/ListenerFrame.h"

#include <memory>

class CMainFrame : public CListenerFrame, public IClarimeterFrame {
 public:
  explicit CMainFrame(bool background);
  ~CMainFrame() override;

  // Makes the frame (hidden) with its bars and view; the caller shows it.
  BOOL CreateFrame();
  CViewClarimeter* GetView() const { return m_pView.get(); }
  CEdit& GetCounter() { return m_wndCounter; }
  CStatic& GetCounterLabel() { return m_wndCounterLabel; }

  void SetCounter(int value) override;
  void SetCounterLabel(const char* text) override;
  void SetStatusText(const std::string& text) override;
  void CloseProgram() override;

 protected:
  CUnitListFormView* FrameView() const override { return m_pView.get(); }
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;

 private:
  BOOL CreateBars();

  CStatic m_wndCounterLabel;
  CEdit m_wndCounter;
  std::unique_ptr<CViewClarimeter> m_pView;
  bool m_bBackground;
  // The window was made whole, in the user's place: only then is its place saved as it
  // goes (a start refused while it was made keeps what the user had).
  bool m_bMade = false;
};
