#pragma once
// The impedance program's application: one copy per instance (a "special" check also
// keeps out a later normal copy), attached to the main program's instance, holding the
// instance's recording block while it runs. "special" and "background" run unattended:
// hidden, asking nothing. One that did not do its work says why in one line on standard
// error: one that could not start (or found another electrode test measuring, and
// changed nothing) ends with kExitStartRefused, one that did not measure (or, a "special"
// check, did not check) with kExitRunFailed.

#include "Ohmsweep/core/RunSession.h"
#include "instlib/app/OvoApp.h"

#include <string>

class CMainFrame;

class CAppOhmsweep : public COvoApp {
 public:
  CAppOhmsweep();
  ~CAppOhmsweep() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  bool Attach();
  void LowerRecordingBlock();
  // An unattended start that cannot run says so on standard error (the sentence, after
  // `before`) and nowhere else: the summary the main program reads and the log stay
  // those of the last run that ran.
  void NotRun(const std::string& why, const char* before = nullptr);
  // Unattended, a run that would change the channels while another test measures does
  // not start (a "special" check of a head-stage changes none).
  bool AnotherTestMeasures();
  // SIGTERM or SIGINT: the view ends its run without questions and the program closes.
  // The window layer runs it once the boxes open have gone and the main window exists.
  void EndOnSignal();

  ohmsweep::RunWords words_;
  bool attached_ = false;
  bool blockRaised_ = false;
  CMainFrame* m_pFrame = nullptr;
};
