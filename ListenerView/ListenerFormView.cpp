/*
 * Connects the data thread to the packet handlers by way of window messages. OnInitialUpdate
 * starts the thread with this window's handle, so the window must exist by then, and OnUser drains
 * the ring or closes the program according to the code received.
 */
#include "ListenerView/ListenerFormView.h"

#include "instlib/app/UnsentRequests.h"
#include "instlib/qzChannels.h"
#include "platform/ui/FormControls.h"
#include "instlib/qzInstance.h"

BEGIN_MESSAGE_MAP(CListenerFormView, CWnd)
  ON_MESSAGE(WM_USER, &CListenerFormView::OnUser)
END_MESSAGE_MAP()

CListenerFormView::CListenerFormView(UINT templateId) : m_nTemplateId(templateId) {}

// Only the template's address is kept, so it has to live until CreateView has read it.
CListenerFormView::CListenerFormView(const DialogTemplate& form) : m_nTemplateId(form.id), m_pForm(&form) {}

CListenerFormView::~CListenerFormView() { m_monitor.Stop(); }

BOOL CListenerFormView::CreateView(CWnd* frame, UINT id) {
  CRect client;
  if (frame) frame->GetClientRect(&client);
  if (!CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, client, frame, id)) return FALSE;
  if (m_pForm) m_formControls = CreateTemplateControls(m_pForm->controls, GetWidget());
  return TRUE;
}

void CListenerFormView::OnInitialUpdate() { m_monitor.Start(m_hWnd); }

LRESULT CListenerFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing names this object again, but it must be created before the message is handled and last
  // until TellUnsentRequests has run.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  TellUnsentRequests(message, wParam);
  return result;
}

void CListenerFormView::TellUnsentRequests(UINT message, WPARAM wParam) {
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { ShowStoredValues(); }});
}

void CListenerFormView::DrainReceiveRing() {
  listener::ListenerDrain drain(*this, [] { return qzGetTotalChanCount(0); });
  m_reader.Drain(drain);
}

LRESULT CListenerFormView::OnUser(WPARAM code, LPARAM) {
  if (code == qzRESULT_OK) {
    DrainReceiveRing();
  } else if (code == qzRESULT_NO_MAIN_PROGRAM) {
    m_monitor.Stop();
    // Closed from its own message, not from inside this handler of its child.
    if (CWnd* frame = GetParent()) frame->PostMessage(WM_CLOSE);
  }
  // Reached for every code, and only after the drain.
  m_monitor.ClearPending();
  return 0;
}

void CListenerFormView::OnDestroy() {
  m_monitor.Stop();
  CWnd::OnDestroy();
}
