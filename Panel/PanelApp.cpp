/*
 * Starts the program step by step, giving up with FALSE when one fails; strings and icon are
 * registered before the frame that uses them, which is kept once its window exists.
 */
#include "Panel/PanelApp.h"

#include "Panel/MainFrame.h"
#include "Panel/PanelResource.h"

#include <memory>

namespace panel {

BOOL CPanelApp::InitInstance() {
  if (!InitApp("Panel")) return FALSE;
  RegisterPanelStrings();
  RegisterIcon(IDR_MAINFRAME, PanelIcon());
  if (!TakeInstanceGuard(GetProfileInt("Window", "MultiWnd", 0) == 1)) return FALSE;
  if (!Attach(false, kErrorCaption)) return FALSE;
  auto frame = std::make_unique<CMainFrame>(unsigned(GetInstance()), Arguments());
  if (!frame->CreateFrame()) return FALSE;
  KeepFrame(std::move(frame));
  return TRUE;
}

}  // namespace panel
