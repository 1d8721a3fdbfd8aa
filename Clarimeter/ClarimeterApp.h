#pragma once
// The signal-to-noise program's application: one copy per instance, attended or (with
// "background" anywhere on its command line) a hidden, unattended run that ends by
// itself.

#include "ListenerView/ListenerApp.h"

class CAppClarimeter : public CListenerApp {
 public:
  CAppClarimeter();
  ~CAppClarimeter() override;
  BOOL InitInstance() override;

  bool IsBackground() const { return m_bBackground; }

 private:
  // A background start that cannot measure says so in the summary the main program reads.
  void NotRun(const char* why) const;
  bool m_bBackground = false;
};
