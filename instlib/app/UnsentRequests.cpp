#include "instlib/app/UnsentRequests.h"

#include "instlib/qzInstance.h"
#include "platform/kernel/Log.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowThread.h"
#include "platform/ui/Wnd.h"

#include <cstdio>

namespace {

// Window thread only.
bool g_telling = false;
bool g_deferred = false;
bool g_logOnly = false;

// The window while it is shown, else the window it belongs to.
CWnd* ShownOwner(CWnd* window) {
  if (!window || window->IsWindowVisible()) return window;
  return window->GetParent();
}

// The operator's own action on one of the window's controls.
bool IsOperatorAction(UINT message) { return message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL; }

bool DragGoesOn() { return GetKeyState(VK_LBUTTON) < 0; }

// The change of the drag that goes on, or of the one that just ended.
qzChange g_drag;
bool g_dragging = false;

qzChange& ChangeOfMessage(qzChange& own) {
  const bool held = DragGoesOn();
  if (held && !g_dragging) g_drag = {};
  // The message that comes first after the release is the drag's last: a slider sends
  // its final position then.
  const bool drag = held || g_dragging;
  g_dragging = held;
  return drag ? g_drag : own;
}

void Tell(CWnd* window, const UnsentRequestsTelling& telling) {
  if (g_telling || DragGoesOn()) return;
  const uint32_t unsent = qzTakeUnsentRequests();
  if (unsent == 0) return;
  const std::string text = UnsentRequestsText(unsent);
  platform::LogWarning("instlib", "%s", text.c_str());
  g_telling = true;
  if (telling.showStoredValues) telling.showStoredValues();
  if (g_logOnly) {
    // The warning above is all an unattended run tells.
  } else if (telling.show) {
    telling.show(ShownOwner(window), text);
  } else {
    ShowMessageBox(ShownOwner(window), text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  g_telling = false;
}

}  // namespace

UnsentRequestsOfMessage::UnsentRequestsOfMessage() : scope_(ChangeOfMessage(own_)) {}

std::string UnsentRequestsText(uint32_t count) {
  const bool one = count == 1;
  char text[256];
  std::snprintf(text, sizeof text,
                "%u %s could not be sent to the instrument: Nexora's queue of requests stayed full.\n\n%s not "
                "taken effect. Please try again.",
                unsigned(count), one ? "change" : "changes", one ? "It has" : "They have");
  return text;
}

void TellUnsentRequestsAfter(CWnd& window, UINT message, WPARAM wParam, const UnsentRequestsTelling& telling) {
  if (g_telling || qzCountUnsentRequests() == 0) return;
  // The main program has gone: the window closes, and nothing it sent matters now.
  if (message == WM_USER && wParam == qzRESULT_NO_MAIN_PROGRAM) return;
  if (IsOperatorAction(message) && !DragGoesOn()) return Tell(&window, telling);
  if (g_deferred) return;
  g_deferred = true;
  // Looked up again when it runs: once the window has gone, neither it nor its own way
  // of showing the text is there, and a plain box tells it.
  RunOnWindowThread([hWnd = window.m_hWnd, telling] {
    g_deferred = false;
    CWnd* now = CWnd::FromHandle(hWnd);
    Tell(now, now ? telling : UnsentRequestsTelling{});
  });
}

void TellUnsentRequestsInLogOnly(bool logOnly) { g_logOnly = logOnly; }
