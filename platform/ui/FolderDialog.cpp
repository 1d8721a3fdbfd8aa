/*
 * Marks a file-dialog request as a folder choice, runs it and keeps the path; cancelling leaves
 * the path of an earlier run as it was.
 */
#include "platform/ui/FolderDialog.h"

CFolderDialog::CFolderDialog(const char* title, const char* initialFolder, CWnd* parent, UINT flags)
    : parent_(parent) {
  m_request.folder = true;
  m_request.title = title ? title : "";
  m_request.initialFolder = initialFolder ? initialFolder : "";
  m_request.flags = flags;
}

INT_PTR CFolderDialog::DoModal() {
  const std::optional<std::string> chosen = ShowFileDialog(parent_, m_request);
  if (!chosen) return IDCANCEL;
  path_ = *chosen;
  return IDOK;
}
