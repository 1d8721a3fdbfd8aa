#include "Rigtree/RigtreeApp.h"

#include "Rigtree/MainFrame.h"
#include "Rigtree/RigtreeResource.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"

#include <memory>

namespace {
// The instance guard lives as long as the program's window.
std::unique_ptr<CInstanceChecker> g_checker;
}  // namespace

CRigtreeApp::CRigtreeApp() = default;
CRigtreeApp::~CRigtreeApp() = default;

BOOL CRigtreeApp::InitInstance() {
  if (!InitApp("Rigtree")) return FALSE;
  RegisterRigtreeResources();
  CString mutexName;
  GetAppMutexName(mutexName);
  g_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  // Several windows only when the user allows them (one value for every instance).
  const bool multiWindow = GetProfileInt("Window", "MultiWnd", 0) == 1;
  if (!multiWindow && g_checker->IsAnotherInstanceRunning()) return FALSE;
  if (!AttachWithBox(unsigned(GetInstance()), "Hardware Error", MB_RETRYCANCEL)) return FALSE;
  m_bAttached = true;
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->CreateFrame()) return FALSE;
  m_pFrame = frame.release();  // the event loop ends when the window is gone
  m_pMainWnd = m_pFrame;
  CInstanceChecker::SetRunningWindow(m_pFrame->m_hWnd);
  m_pFrame->ShowWindow(m_nCmdShow);
  m_pFrame->UpdateWindow();
  return TRUE;
}

int CRigtreeApp::ExitInstance() {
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
