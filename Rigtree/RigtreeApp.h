#pragma once
// The hardware configuration browser's application: one window per instance unless the
// "MultiWnd" setting allows several.

#include "instlib/app/FrameProgramApp.h"

class CMainFrame;

class CRigtreeApp : public CFrameProgramApp {
 public:
  CRigtreeApp();
  ~CRigtreeApp() override;
  BOOL InitInstance() override;
};
