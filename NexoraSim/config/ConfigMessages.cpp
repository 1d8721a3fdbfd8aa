/*
 * Shows a report as an ownerless OK box, adding the exclamation icon only for warnings.
 */
#include "NexoraSim/config/ConfigMessages.h"

#include "platform/ui/MessageBox.h"

void ShowConfigMessage(const std::string& text, const char* caption, ConfigMessageIcon icon) {
  const UINT type = MB_OK | (icon == ConfigMessageIcon::Warning ? MB_ICONWARNING : 0);
  ShowMessageBox(nullptr, text.c_str(), caption, type);
}
