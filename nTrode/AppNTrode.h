#pragma once
// NTrode's application: one n-trode of an instance in one window, started with the
// n-trode number and "--instance".

#include "instlib/app/OvoApp.h"

class CAppNTrode : public COvoApp {
 public:
  BOOL InitInstance() override;
};

