/*
 * Runs the shared life of a utility's dialog, from opening to destruction, around hooks the
 * program overrides. The data thread wakes the window with WM_USER, OnUser drains the ring into
 * the program's sink, and clearing the pending mark lets the next report come. A question raised
 * meanwhile sets flags that OnUser obeys, and WindowProc checks after each message for requests
 * that were not sent.
 */
#include "utilities/frame/SingleDialog.h"

#include "instlib/app/DlgAbout.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzInstance.h"

BEGIN_MESSAGE_MAP(CSingleDialog, CDialog)
  ON_MESSAGE(WM_USER, &CSingleDialog::OnUser)
  ON_MESSAGE(WM_SINGLE_DIALOG_SHOWN, &CSingleDialog::OnShown)
END_MESSAGE_MAP()

CSingleDialog::CSingleDialog(const DialogTemplate& dialogTemplate, const SingleDialogProgram& program,
                             instlib::client::DrainRules rules)
    : CDialog(dialogTemplate), m_program(program), m_reader(rules) {}

BOOL CSingleDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_program.singleCopy) CInstanceChecker::SetRunningWindow(m_hWnd);
  AppendAboutEntry(*this, m_program.aboutEntry);
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  InitControls();
  m_dataThread.Start(m_hWnd);
  RestoreWindowPosition(this);
  OnPlaced();
  RegisterWorkspaceEntry();
  // Posted rather than sent, so OnShown runs from the message loop after this opening has
  // returned.
  PostMessage(WM_SINGLE_DIALOG_SHOWN);
  return TRUE;
}

// A window not placed from its saved values is placed (and framed) only once it shows:
// the entry then holds where it really is.
LRESULT CSingleDialog::OnShown(WPARAM, LPARAM) {
  // Number 0 means no entry is held, so nothing is registered then.
  if (m_workspace.Number() != 0) RegisterWorkspaceEntry();
  return 0;
}

void CSingleDialog::RegisterWorkspaceEntry() {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(m_program.workspaceKind, -1, place.left, place.top, place.right, place.bottom);
}

void CSingleDialog::OnDestroy() {
  SaveWindowPosition(this);
  m_workspace.Release();
  // It posts to this window and waits on the instance, which is closed next.
  m_dataThread.Stop();
  CDialog::OnDestroy();
}

void CSingleDialog::OnSysCommand(UINT id, LPARAM lParam) {
  if (IsAboutEntry(id)) {
    CDlgAbout about(this, m_program.aboutLine);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

// The box runs its own event loop, which re-enters OnUser; m_bDataHeld makes that call return
// early. An end noted there is acted on here, before the answer is returned, so a caller may
// continue with the dialog already closing.
int CSingleDialog::AskWithDataHeld(const char* text, UINT type, const char* caption) {
  m_bDataHeld = true;
  m_dataThread.MarkPending();
  const int answer = MessageBox(text, caption, type);
  m_bDataHeld = false;
  if (m_bGoneWhileHeld) {
    m_bGoneWhileHeld = false;
    OnMainProgramGone();
  }
  m_dataThread.ClearPending();
  return answer;
}

LRESULT CSingleDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Must be constructed before the message is dispatched and live until the check below, so that
  // it spans the whole handling.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(
      *this, message, wParam,
      {.show = [this](CWnd*, const std::string& text) { AskWithDataHeld(text.c_str(), MB_OK | MB_ICONEXCLAMATION); },
       .showStoredValues = [this] { ShowStoredValues(); }});
  return result;
}

LRESULT CSingleDialog::OnUser(WPARAM code, LPARAM) {
  if (m_bDataHeld) {
    // Within a box's event loop: the pending mark stays, so no new data is reported.
    if (code == qzRESULT_NO_MAIN_PROGRAM) m_bGoneWhileHeld = true;
    return 0;
  }
  if (code == qzRESULT_OK)
    m_reader.Drain(PacketSink());
  else if (code == qzRESULT_NO_MAIN_PROGRAM)
    OnMainProgramGone();
  m_dataThread.ClearPending();
  return 0;
}
