#include "Modulation/ModulationApp.h"

#include "Modulation/MainFrame.h"
#include "Modulation/ModulationResource.h"
#include "instlib/app/AttachBox.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/qzInstance.h"

#include <QPainter>

#include <memory>

namespace {

// Red bars of a histogram on white.
QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(255, 255, 255));
  QPainter p(&icon);
  const int heights[] = {8, 18, 26, 14, 6};
  for (int i = 0; i < 5; ++i) p.fillRect(3 + i * 6, 30 - heights[i], 5, heights[i], QColor(255, 0, 0));
  return icon;
}

// The instance guard lives as long as the program's window.
std::unique_ptr<CInstanceChecker> g_checker;

}  // namespace

CAppModulation::CAppModulation() = default;
CAppModulation::~CAppModulation() = default;

BOOL CAppModulation::InitInstance() {
  if (!InitApp("Modulation")) return FALSE;
  RegisterModulationStrings();
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
  CString mutexName;
  GetAppMutexName(mutexName);
  g_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  if (g_checker->IsAnotherInstanceRunning()) return FALSE;
  if (!AttachWithBox(unsigned(GetInstance()), nullptr, MB_RETRYCANCEL)) return FALSE;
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

int CAppModulation::ExitInstance() {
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
