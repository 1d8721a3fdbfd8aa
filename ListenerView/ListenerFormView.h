#pragma once
// CListenerFormView: the one view of a listener program (the analysis tools, the
// oscilloscope). It owns the program's data thread, and on each of its WM_USER messages
// drains at most 5000 packets of the receive ring on the window thread, handing each to
// the packet handler its channel id and type choose (listener::IListenerPackets). When
// the main program has gone it stops the thread and closes its frame, which ends the
// program. The data thread is joined before the view goes.
//
// A view with packet states (listener::PacketStates) forwards its heartbeats and spikes
// to the current state from its handlers.
//
// Changes the program could not send (the instrument's request queue stayed full) are told
// once the message that sent them is handled, and the view's controls show what the
// instrument holds again.

#include "ListenerView/core/ListenerPackets.h"
#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "platform/ui/Ui.h"

#include <memory>
#include <vector>

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class CListenerFormView : public CWnd, public listener::IListenerPackets {
 public:
  explicit CListenerFormView(UINT templateId);
  // A form: CreateView lays out the template's controls in the view.
  explicit CListenerFormView(const DialogTemplate& form);
  ~CListenerFormView() override;

  UINT GetTemplateId() const { return m_nTemplateId; }
  // Makes the view the frame's pane (a child filling what the bars leave), with the
  // form's controls.
  BOOL CreateView(CWnd* frame, UINT id = AFX_IDW_PANE_FIRST);
  // Starts the data thread; derived views call this first in their own.
  virtual void OnInitialUpdate();
  // Stops the data thread and waits for it.
  void StopMonitor() { m_monitor.Stop(); }
  bool MonitorRunning() const { return m_monitor.IsRunning(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // What WindowProc does once a message is handled, for a view that handles one itself.
  void TellUnsentRequests(UINT message, WPARAM wParam);
  // The instrument's values shown again in the view's controls, after changes that did
  // not go out.
  virtual void ShowStoredValues() {}
  LRESULT OnUser(WPARAM code, LPARAM);
  void OnDestroy() override;
  // Drains the receive ring into the handlers (a "new packets" message).
  void DrainReceiveRing();

  CWindowDataThread m_monitor;
  instlib::client::ReceiveRingReader m_reader{listener::ListenerDrainRules()};

 private:
  UINT m_nTemplateId;
  const DialogTemplate* m_pForm = nullptr;
  std::vector<std::unique_ptr<CWnd>> m_formControls;
  DECLARE_MESSAGE_MAP()
};
