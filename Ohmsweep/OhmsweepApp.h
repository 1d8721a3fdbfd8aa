#pragma once
// The impedance program's application: one copy per instance (a "special" check also
// keeps out a later normal copy), attached to the main program's instance, holding the
// instance's recording block while it runs. "special" and "background" run unattended:
// hidden, asking nothing; one that fails by itself ends with kExitRunFailed.

#include "Ohmsweep/core/RunSession.h"
#include "instlib/app/OvoApp.h"

class CMainFrame;

class CAppOhmsweep : public COvoApp {
 public:
  CAppOhmsweep();
  ~CAppOhmsweep() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  static constexpr int kExitRunFailed = 1;

 private:
  bool Attach();
  void LowerRecordingBlock();
  // A background start that cannot measure says so in the summary the main program reads.
  void NotRun(const char* why);
  // SIGTERM or SIGINT: the view ends its run without questions and the program closes.
  // The window layer runs it once the boxes open have gone and the main window exists.
  void EndOnSignal();

  ohmsweep::RunWords words_;
  bool attached_ = false;
  bool blockRaised_ = false;
  bool runFailed_ = false;
  CMainFrame* m_pFrame = nullptr;
};
