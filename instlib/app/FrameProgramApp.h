#pragma once
// CFrameProgramApp: the application of a program with one main frame per instance: the
// single-instance guard, the attachment to the main program's instance, and the frame,
// which lives until the program exits; on exit the frame goes first, then the
// attachment, then the guard.

#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"

#include <memory>

class CWnd;

class CFrameProgramApp : public COvoApp {
 public:
  int ExitInstance() override;

 protected:
  // Takes the program's guard. Unless several copies are allowed, false when another
  // copy runs for this instance (that copy's window comes forward).
  bool TakeInstanceGuard(bool severalAllowed = false);
  // Attaches with the Retry/Cancel box (`caption`, or the default) until attached or
  // cancelled; with `once`, one attempt and no box.
  bool Attach(bool once, const char* caption = nullptr);
  // Keeps the created frame as the main window and records it for the guard; shows it
  // unless `hidden`.
  void KeepFrame(std::unique_ptr<CWnd> frame, bool hidden = false);
  CWnd* MainFrame() const { return m_pFrame; }
  // Destroys the frame now; exit does it too.
  void DestroyFrame();

 private:
  std::unique_ptr<CInstanceChecker> m_checker;
  bool m_bAttached = false;
  CWnd* m_pFrame = nullptr;
};
