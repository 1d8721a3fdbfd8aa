#pragma once
// Plugrunner's application: one copy on the whole machine, whatever the instance (the
// instance only picks the window's saved place).

#include "instlib/app/OvoApp.h"

class CPlugrunnerApp : public COvoApp {
 public:
  BOOL InitInstance() override;
};
