#include "Raster/RasterApp.h"

#include "Raster/MainFrame.h"
#include "Raster/RasterResource.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"

#include <memory>

namespace {

// The instance guard lives as long as the program's window.
std::unique_ptr<CInstanceChecker> g_checker;

}  // namespace

CRasterApp::CRasterApp() = default;
CRasterApp::~CRasterApp() = default;

BOOL CRasterApp::InitInstance() {
  if (!InitApp("Raster")) return FALSE;
  RegisterRasterStrings();
  RegisterIcon(IDR_MAINFRAME, RasterIcon());
  CString mutexName;
  GetAppMutexName(mutexName);
  g_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  if (GetProfileInt("Window", "MultiWnd", 0) != 1 && g_checker->IsAnotherInstanceRunning()) return FALSE;
  if (!AttachWithBox(unsigned(GetInstance()), kErrorCaption, MB_RETRYCANCEL)) return FALSE;
  m_bAttached = true;
  std::vector<std::string> arguments = Arguments();
  auto frame = std::make_unique<CMainFrame>(unsigned(GetInstance()), std::move(arguments));
  if (!frame->CreateFrame()) return FALSE;
  m_pFrame = frame.release();  // the event loop ends when the window is gone
  m_pMainWnd = m_pFrame;
  CInstanceChecker::SetRunningWindow(m_pFrame->m_hWnd);
  m_pFrame->ShowWindow(m_nCmdShow);
  m_pFrame->UpdateWindow();
  return TRUE;
}

int CRasterApp::ExitInstance() {
  if (m_pFrame) {
    if (m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
    delete m_pFrame;
    m_pFrame = nullptr;
    m_pMainWnd = nullptr;
  }
  if (m_bAttached) qzClose(0, unsigned(GetInstance()));
  g_checker.reset();
  return COvoApp::ExitInstance();
}
