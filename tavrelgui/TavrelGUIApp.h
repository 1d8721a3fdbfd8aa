#pragma once
// TavrelGUI's application: one copy per instance, attached to the main program's
// instance while its dialog runs. It ends with exit code 1 when the first instrument is
// not a playback player, and as every program when its start was refused (COvoApp).

#include "instlib/app/OvoApp.h"

class CTavrelGUIApp : public COvoApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override { return m_nExitCode != 0 ? m_nExitCode : COvoApp::ExitInstance(); }

 private:
  int m_nExitCode = 0;
};
