#pragma once
// The modulation program's application: one copy per instance, attached to the main
// program's instance for as long as its window is open.

#include "instlib/app/OvoApp.h"

class CMainFrame;

class CAppModulation : public COvoApp {
 public:
  CAppModulation();
  ~CAppModulation() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  CMainFrame* GetFrame() const { return m_pFrame; }

 private:
  bool m_bAttached = false;
  CMainFrame* m_pFrame = nullptr;
};
