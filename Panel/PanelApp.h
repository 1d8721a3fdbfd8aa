#pragma once
// The spike panel's application: one copy per instance unless "MultiWnd" is 1, attached
// to the main program's instance with the "Panel Error" box, one main frame.

#include "instlib/app/FrameProgramApp.h"

namespace panel {

class CPanelApp : public CFrameProgramApp {
 public:
  BOOL InitInstance() override;
};

}  // namespace panel
