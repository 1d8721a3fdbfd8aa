#pragma once
// The folder browser: the one file dialog (MessageBox.h) asked for a folder, so tests
// answer it with the file-dialog responder (the request has `folder` set).
//
//   CFolderDialog dialog("Please select a folder.", lastFolder, this, BIF_RETURNONLYFSDIRS);
//   if (dialog.DoModal() == IDOK) Use(dialog.GetFolderPath());

#include "platform/ui/MessageBox.h"

// Browse flags.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_STATUSTEXT = 0x0004;  // the selected folder shows below the list
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;  // a typed name that is no folder beeps and the browser stays open
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;

class CFolderDialog {
 public:
  CFolderDialog(const char* title, const char* initialFolder, CWnd* parent, UINT flags);
  // IDOK with the chosen folder, IDCANCEL when cancelled.
  INT_PTR DoModal();
  // The chosen folder as the dialog gave it (without a trailing '/').
  CString GetFolderPath() const { return path_; }

  FileDialogRequest m_request;

 private:
  CWnd* parent_;
  CString path_;
};
