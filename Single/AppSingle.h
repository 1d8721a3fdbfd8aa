#pragma once
// Single's application: the command line (the channel, "--instance", "--workspace="),
// the one-window guard when "MultiWnd" is not 1, the attach with its Retry box, the
// layout choice and the dialog run modally.

#include "instlib/app/OvoApp.h"

class CAppSingle : public COvoApp {
 public:
  BOOL InitInstance() override;
};
