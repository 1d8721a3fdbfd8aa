#pragma once
// The hardware configuration browser's application: one window per instance unless the
// "MultiWnd" setting allows several.

#include "instlib/app/OvoApp.h"

class CMainFrame;

class CRigtreeApp : public COvoApp {
 public:
  CRigtreeApp();
  ~CRigtreeApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  CMainFrame* GetFrame() const { return m_pFrame; }

 private:
  bool m_bAttached = false;
  CMainFrame* m_pFrame = nullptr;
};
