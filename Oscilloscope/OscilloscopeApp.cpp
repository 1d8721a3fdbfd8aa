/*
 * Starts the program: the strings and icon are registered before a window needs them, then the
 * instance guard is taken, the instance attached, and the frame created and handed over to the
 * application object.
 */
#include "Oscilloscope/OscilloscopeApp.h"

#include "Oscilloscope/MainFrame.h"
#include "Oscilloscope/OscilloscopeResource.h"
#include "instlib/app/RegistryValues.h"

#include <memory>

BOOL COscilloscopeApp::InitInstance() {
  if (!InitApp("Oscilloscope")) return FALSE;
  RegisterOscilloscopeStrings();
  RegisterOscilloscopeIcon();
  const DWORD multiWindow = CRegistryDword("Software\\Veltrane\\Oscilloscope\\Window\\MultiWnd", 1).GetValue();
  if (!TakeInstanceGuard(multiWindow == 1)) return FALSE;
  if (!Attach(false, "Oscilloscope Error")) return TRUE;
  auto frame = std::make_unique<CMainFrame>(unsigned(GetInstance()), Arguments());
  if (!frame->CreateFrame()) return FALSE;
  KeepFrame(std::move(frame));
  return TRUE;
}
