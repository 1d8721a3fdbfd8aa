#include "instlib/app/AttachBox.h"

#include "instlib/client/Attach.h"
#include "platform/ui/MessageBox.h"

bool AttachWithBox(unsigned instance, const char* caption, UINT buttons) {
  return instlib::client::AttachInstance(instance, [caption, buttons] {
    // No owner: the program's window does not exist yet.
    return ShowMessageBox(nullptr, kAttachFailedText, caption, buttons | MB_ICONEXCLAMATION) == IDRETRY;
  });
}
