#pragma once
// COscilloscopeApp: attaches to the instance and runs the oscilloscope's main window.

#include "instlib/app/FrameProgramApp.h"

class COscilloscopeApp : public CFrameProgramApp {
 public:
  BOOL InitInstance() override;
};
