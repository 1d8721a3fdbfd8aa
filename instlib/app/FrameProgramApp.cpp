/*
 * Carries a program from its guard through the attachment to its frame, and undoes these in
 * reverse at exit. Each step records what it obtained in a member, so an exit after a start that
 * stopped part way undoes only what was reached.
 */
#include "instlib/app/FrameProgramApp.h"

#include "instlib/app/AttachBox.h"
#include "instlib/client/Attach.h"
#include "instlib/qzInstance.h"
#include "platform/ui/Wnd.h"

bool CFrameProgramApp::TakeInstanceGuard(bool severalAllowed) {
  CString mutexName;
  GetAppMutexName(mutexName);
  // Made even when several copies are allowed; only the refusal is dropped then.
  m_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  return severalAllowed || !m_checker->IsAnotherInstanceRunning();
}

bool CFrameProgramApp::Attach(bool once, const char* caption) {
  const unsigned instance = unsigned(GetInstance());
  m_bAttached = once ? instlib::client::AttachInstance(instance, [] { return false; })
                     : AttachWithBox(instance, caption, MB_RETRYCANCEL);
  return m_bAttached;
}

void CFrameProgramApp::KeepFrame(std::unique_ptr<CWnd> frame, bool hidden) {
  m_pFrame = frame.release();  // the event loop ends when the window is gone
  m_pMainWnd = m_pFrame;
  CInstanceChecker::SetRunningWindow(m_pFrame->m_hWnd);
  if (hidden) return;
  m_pFrame->ShowWindow(m_nCmdShow);
  m_pFrame->UpdateWindow();
}

void CFrameProgramApp::DestroyFrame() {
  if (!m_pFrame) return;
  // The user may have closed the window already; the object still has to be deleted.
  if (m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
  delete m_pFrame;
  m_pFrame = nullptr;
  m_pMainWnd = nullptr;
}

int CFrameProgramApp::ExitInstance() {
  DestroyFrame();
  if (m_bAttached) qzClose(0, unsigned(GetInstance()));
  m_bAttached = false;
  m_checker.reset();
  return COvoApp::ExitInstance();
}
