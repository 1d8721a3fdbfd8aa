#pragma once
// The crosstalk program's application: one copy per instance, attended or (with
// "background" anywhere on its command line) a hidden, unattended run that measures
// once, leaves its reports and ends by itself. A background run that did not do its work
// says why in one line on standard error: one that could not start (or found another
// electrode test measuring, and changed nothing) ends with kExitStartRefused, one that
// measured nothing or not every channel with kExitRunFailed. While it runs no recording
// can start.

#include "instlib/app/FrameProgramApp.h"

#include <string>

namespace crosstalk {

class CMainFrame;

class CAppCrosstalk : public CFrameProgramApp {
 public:
  CAppCrosstalk();
  ~CAppCrosstalk() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  bool IsBackground() const { return m_bBackground; }

 private:
  // A background start that cannot measure says so on standard error (the sentence, after
  // `before`) and nowhere else: the summary the main program reads and the log stay those
  // of the last run that ran.
  void NotRun(const std::string& why, const char* before = nullptr);
  // SIGTERM or SIGINT: the main window closes without questions, putting the channels
  // back. The window layer runs it once the boxes open have gone and the main window exists.
  void EndOnSignal();
  bool m_bBackground = false;
  bool m_bBlockRaised = false;
};

}  // namespace crosstalk
