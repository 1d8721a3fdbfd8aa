#pragma once
// The dialog of a single-dialog utility. Opening it (OnInitDialog) runs the frame's steps
// in order: the window recorded for the single-copy guard, the about entry of the system
// menu, the program's icon, then the program's controls (InitControls), the data thread,
// the window's place as it was left (RestoreWindowPosition), the program's steps once
// placed (OnPlaced), and last the workspace entry with the program's launcher number.
//
// Every data message drains the receive ring into the program's packet sink (at most
// 5000 packets, with the reader's rules). When the main program ends (code 2) the dialog
// closes as Cancel does. However the dialog closes, its place is saved, its workspace
// entry is freed and its data thread is joined, before the program detaches from the
// instance.
//
//   class CDlgPinwriter : public CSingleDialog {
//     CDlgPinwriter() : CSingleDialog(kPinwriterTemplate, kPinwriterProgram, kDrainAtAnyLevel) {}
//     instlib::client::IPacketSink& PacketSink() override { return m_discard; }
//   };

#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Ui.h"
#include "utilities/frame/SingleDialogProgram.h"

// The drain of the programs that read on whatever the ring's level (only the threshold
// program skips its backlog when it lags three quarters of the ring behind).
inline constexpr instlib::client::DrainRules kDrainAtAnyLevel{.resyncAtCriticalLevel = false};

// Posted by the opening to itself: the window is shown, where the window system put it.
inline constexpr UINT WM_SINGLE_DIALOG_SHOWN = WM_USER + 90;

class CSingleDialog : public CDialog {
 public:
  CSingleDialog(const DialogTemplate& dialogTemplate, const SingleDialogProgram& program,
                instlib::client::DrainRules rules = {});

  const SingleDialogProgram& Program() const { return m_program; }
  uint32_t WorkspaceEntryNumber() const { return m_workspace.Number(); }
  bool DataThreadRuns() const { return m_dataThread.IsRunning(); }

 protected:
  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;

  // The program's own steps of the opening: its controls (after the icon), and what it
  // does once the window is placed (before the workspace entry is taken).
  virtual void InitControls() {}
  virtual void OnPlaced() {}
  // Where the packets of each drain go.
  virtual instlib::client::IPacketSink& PacketSink() = 0;
  // The main program has gone: the dialog closes as Cancel does.
  virtual void OnMainProgramGone() { OnCancel(); }
  // Changes of the program did not go out: its controls show what the instrument holds.
  virtual void ShowStoredValues() {}

  // A message box of the operator's own command. Data messages wait until it is answered
  // (no packet is handled inside the box's event loop); the main program's end is acted
  // on once it is.
  int AskWithDataHeld(const char* text, UINT type, const char* caption = nullptr);

  // Changes the program could not send (the instrument's request queue stayed full) are
  // told once the message that sent them is handled, with data held.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnShown(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void RegisterWorkspaceEntry();

  const SingleDialogProgram& m_program;
  HICON m_hIcon = nullptr;
  instlib::client::WorkspaceEntry m_workspace;
  instlib::client::ReceiveRingReader m_reader;
  bool m_bDataHeld = false;
  bool m_bGoneWhileHeld = false;
  // Last, so it is stopped first.
  CWindowDataThread m_dataThread;
};
