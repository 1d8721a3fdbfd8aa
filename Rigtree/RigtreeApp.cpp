#include "Rigtree/RigtreeApp.h"

#include "Rigtree/MainFrame.h"
#include "Rigtree/RigtreeResource.h"

#include <memory>

CRigtreeApp::CRigtreeApp() = default;
CRigtreeApp::~CRigtreeApp() = default;

BOOL CRigtreeApp::InitInstance() {
  if (!InitApp("Rigtree")) return FALSE;
  RegisterRigtreeResources();
  // Several windows only when the user allows them (one value for every instance).
  if (!TakeInstanceGuard(GetProfileInt("Window", "MultiWnd", 0) == 1)) return FALSE;
  if (!Attach(false, "Hardware Error")) return FALSE;
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->CreateFrame()) return FALSE;
  KeepFrame(std::move(frame));
  return TRUE;
}
