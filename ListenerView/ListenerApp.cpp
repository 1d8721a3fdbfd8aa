/*
 * Carries an analysis program from its single-instance guard through attachment to the life of its
 * main frame. ExitInstance undoes these steps in reverse, and skips the frame or the attachment if
 * the program never got that far.
 */
#include "ListenerView/ListenerApp.h"

#include "ListenerView/ListenerFrame.h"
#include "instlib/app/AttachBox.h"
#include "instlib/client/Attach.h"
#include "instlib/qzInstance.h"

bool CListenerApp::TakeInstanceGuard() {
  CString mutexName;
  GetAppMutexName(mutexName);
  m_checker = std::make_unique<CInstanceChecker>(mutexName.c_str());
  return !m_checker->IsAnotherInstanceRunning();
}

bool CListenerApp::Attach(bool once) {
  const unsigned instance = unsigned(GetInstance());
  m_bAttached = once ? instlib::client::AttachInstance(instance, [] { return false; })
                     : AttachWithBox(instance, nullptr, MB_RETRYCANCEL);
  return m_bAttached;
}

void CListenerApp::KeepFrame(std::unique_ptr<CListenerFrame> frame, bool hidden) {
  m_pFrame = frame.release();  // the event loop ends when the window is gone
  m_pMainWnd = m_pFrame;
  CInstanceChecker::SetRunningWindow(m_pFrame->m_hWnd);
  if (hidden) return;
  m_pFrame->ShowWindow(m_nCmdShow);
  m_pFrame->UpdateWindow();
}

// KeepFrame gave up the smart pointer, so the frame is deleted here, even when its window is
// already gone. The window goes before qzClose because its view reads the instance, and the guard
// is released last.
int CListenerApp::ExitInstance() {
  if (m_pFrame) {
    if (m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
    delete m_pFrame;
    m_pFrame = nullptr;
    m_pMainWnd = nullptr;
  }
  if (m_bAttached) qzClose(0, unsigned(GetInstance()));
  m_checker.reset();
  return COvoApp::ExitInstance();
}
