#pragma once
// CRasterApp: attaches to the instance and runs the raster's main window.

#include "instlib/app/OvoApp.h"

class CMainFrame;

class CRasterApp : public COvoApp {
 public:
  CRasterApp();
  ~CRasterApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  CMainFrame* Frame() const { return m_pFrame; }

 private:
  CMainFrame* m_pFrame = nullptr;
  bool m_bAttached = false;
};
