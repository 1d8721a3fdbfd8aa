#pragma once
// The signal-to-noise program's application: one copy per instance, attended or (with
// "background" anywhere on its command line) a hidden, unattended run that ends by
// itself. A background run that did not do its work says why in one line on standard
// error: one that could not start ends with kExitStartRefused, one that started and did
// not finish its measurement with kExitRunFailed.

#include "ListenerView/ListenerApp.h"

#include <string>

class CAppClarimeter : public CListenerApp {
 public:
  CAppClarimeter();
  ~CAppClarimeter() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  bool IsBackground() const { return m_bBackground; }

 private:
  // A background start that cannot measure says so on standard error (the sentence, after
  // `before`) and nowhere else: the summary the main program reads and the log stay those
  // of the last run that ran.
  void NotRun(const std::string& why, const char* before = nullptr);
  bool m_bBackground = false;
};
