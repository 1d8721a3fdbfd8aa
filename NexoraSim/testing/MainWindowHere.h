#pragma once
// Nexora's main window in a test process, headless on its simulated instrument, with the
// programs of build/bin as its program folder: what the other programs' end-to-end tests
// run beside them. The including test target defines VELTRANE_BIN_DIR.

#include "NexoraSim/NexoraApp.h"
#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraResource.h"
#include "platform/ui/testing/UiTest.h"

#include <memory>

namespace nexora::testing {

struct MainWindowHere {
  MainWindowHere() {
    platform::ui::testing::TestApplication();
    app.SetArguments({"Nexora"});
    app.InitApp("Nexora");
    app.StoreLogFileName();
    window = std::make_unique<CNexoraDlg>();
    window->m_strProgramFolder = VELTRANE_BIN_DIR "/";
  }
  ~MainWindowHere() {
    if (window && window->IsWindow()) window->DestroyWindow();
  }
  MainWindowHere(const MainWindowHere&) = delete;
  MainWindowHere& operator=(const MainWindowHere&) = delete;

  // Creates the window and waits until its instrument runs.
  bool Start() {
    return window->Create(nullptr) && platform::ui::testing::PumpUntil(
                                          [&] { return window->GetDlgItem(IDC_STATUS)->GetWindowText() == "Running"; },
                                          60000);
  }

  CNexoraApp app;
  std::unique_ptr<CNexoraDlg> window;
};

}  // namespace nexora::testing
