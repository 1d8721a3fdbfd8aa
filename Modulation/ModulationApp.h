#pragma once
// The modulation program's application: one copy per instance, attached to the main
// program's instance for as long as its window is open.

#include "ListenerView/ListenerApp.h"

class CAppModulation : public CListenerApp {
 public:
  CAppModulation();
  ~CAppModulation() override;
  BOOL InitInstance() override;
};
