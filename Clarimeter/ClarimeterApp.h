#pragma once
// The signal-to-noise program's application: one copy per instance, attended or (with
// "background" anywhere on its command line) a hidden, unattended run that ends by
// itself.

#include "instlib/app/OvoApp.h"

class CMainFrame;

class CAppClarimeter : public COvoApp {
 public:
  CAppClarimeter();
  ~CAppClarimeter() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  bool IsBackground() const { return m_bBackground; }
  CMainFrame* GetFrame() const { return m_pFrame; }

 private:
  // A background start that cannot measure says so in the summary the main program reads.
  void NotRun(const char* why) const;
  bool m_bBackground = false;
  bool m_bAttached = false;
  CMainFrame* m_pFrame = nullptr;
};
