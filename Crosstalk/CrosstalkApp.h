#pragma once
// The crosstalk program's application: one copy per instance, attended or (with
// "background" anywhere on its command line) a hidden, unattended run that measures
// once, leaves its reports and ends by itself; one that measured nothing ends with
// kExitRunFailed. While it runs no recording can start.

#include "instlib/app/FrameProgramApp.h"

namespace crosstalk {

class CMainFrame;

class CAppCrosstalk : public CFrameProgramApp {
 public:
  CAppCrosstalk();
  ~CAppCrosstalk() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  static constexpr int kExitRunFailed = 1;

  bool IsBackground() const { return m_bBackground; }

 private:
  // A background start that cannot measure says so in the summary the main program reads.
  void NotRun(const char* why) const;
  // SIGTERM or SIGINT: the main window closes without questions, putting the channels
  // back. The window layer runs it once the boxes open have gone and the main window exists.
  void EndOnSignal();
  bool m_bBackground = false;
  bool m_bBlockRaised = false;
};

}  // namespace crosstalk
