#include "instlib/app/AttachBox.h"

#include "instlib/app/OvoApp.h"
#include "instlib/client/Attach.h"
#include "platform/ui/MessageBox.h"

bool AttachWithBox(unsigned instance, const char* caption, UINT buttons) {
  const bool attached = instlib::client::AttachInstance(instance, [caption, buttons] {
    // No owner: the program's window does not exist yet.
    return ShowMessageBox(nullptr, kAttachFailedText, caption, buttons | MB_ICONEXCLAMATION) == IDRETRY;
  });
  // A program that could not start says so in its exit status, for whoever started it.
  if (!attached && (buttons & kMessageBoxButtonsMask) == MB_RETRYCANCEL)
    if (COvoApp* app = GetOvoApp()) app->MarkStartRefused();
  return attached;
}
