#pragma once
// CListenerApp: what the analysis programs' applications share: the single-instance
// guard (one copy per instance), the attachment to the main program's instance, and the
// main frame, which lives until the program exits; on exit the frame goes first, then
// the attachment, then the guard.

#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"

#include <memory>

class CListenerFrame;

class CListenerApp : public COvoApp {
 public:
  int ExitInstance() override;

 protected:
  // Takes the program's guard: false when another copy runs for this instance (that
  // copy's window comes forward).
  bool TakeInstanceGuard();
  // Attaches with the Retry/Cancel box until attached or cancelled; with `once`, one
  // attempt and no box.
  bool Attach(bool once);
  // Keeps the created frame as the main window and records it for the guard; shows it
  // unless `hidden`.
  void KeepFrame(std::unique_ptr<CListenerFrame> frame, bool hidden);
  CListenerFrame* Frame() const { return m_pFrame; }

 private:
  std::unique_ptr<CInstanceChecker> m_checker;
  bool m_bAttached = false;
  CListenerFrame* m_pFrame = nullptr;
};
