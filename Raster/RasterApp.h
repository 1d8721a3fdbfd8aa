#pragma once
// CRasterApp: attaches to the instance and runs the raster's main window.

#include "instlib/app/FrameProgramApp.h"

class CMainFrame;

class CRasterApp : public CFrameProgramApp {
 public:
  CRasterApp();
  ~CRasterApp() override;
  BOOL InitInstance() override;
};
