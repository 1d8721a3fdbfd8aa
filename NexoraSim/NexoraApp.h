#pragma once
// The main program's application object: one main window per instance number.

#include "instlib/app/OvoApp.h"

namespace nexora {

class CNexoraApp : public COvoApp {
 public:
  BOOL InitInstance() override;
  // Names this instance's log file in the shared settings, for every program of it.
  void StoreLogFileName() const;
};

}  // namespace nexora
