#pragma once
// The rate map program: one copy per instance, attached to the main program's instance,
// the dialog run modally.

#include "instlib/app/OvoApp.h"

class CHeatgridApp : public COvoApp {
 public:
  BOOL InitInstance() override;
};
