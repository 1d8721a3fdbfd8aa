/*
 * Brings the program up step by step, where a failed guard, attach or window ends the start with
 * FALSE, and hands the finished frame over to be kept.
 */
#include "Raster/RasterApp.h"

#include "Raster/MainFrame.h"
#include "Raster/RasterResource.h"

#include <memory>

CRasterApp::CRasterApp() = default;
CRasterApp::~CRasterApp() = default;

BOOL CRasterApp::InitInstance() {
  if (!InitApp("Raster")) return FALSE;
  RegisterRasterStrings();
  RegisterIcon(IDR_MAINFRAME, RasterIcon());
  if (!TakeInstanceGuard(GetProfileInt("Window", "MultiWnd", 0) == 1)) return FALSE;
  if (!Attach(false, kErrorCaption)) return FALSE;
  std::vector<std::string> arguments = Arguments();
  auto frame = std::make_unique<CMainFrame>(unsigned(GetInstance()), std::move(arguments));
  // A frame that fails here is destroyed with its unique_ptr.
  if (!frame->CreateFrame()) return FALSE;
  KeepFrame(std::move(frame));
  return TRUE;
}
