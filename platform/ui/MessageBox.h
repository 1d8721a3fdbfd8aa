#pragma once
// The one message box and the one file dialog of every program. Tests install a
// responder that sees each request and answers it, so no test waits on a modal box.
// Without a responder, on a display-less (offscreen) run nobody can answer: a box answers
// with the answer that changes nothing (as if closed unanswered) and a file dialog is
// cancelled; the request and that answer are written to standard error. While the program
// is ending every box answers at once in the same way.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"
#include "platform/ui/Messages.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CWnd;

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  UINT type = MB_OK;  // buttons, icon and default button bits
};
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
// Installs the responder (an empty one removes it); returns the one before.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// -> IDOK, IDCANCEL, IDYES, IDNO, ... Caption null: the application's name.
int ShowMessageBox(CWnd* owner, const char* text, const char* caption, UINT type);
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The answer a box of this type gives with its default button.
int DefaultMessageBoxAnswer(UINT type);
// The answer that changes nothing, as the box's close box or Escape gives it: Cancel, No,
// or its one button. A program that is ending (TerminationSignals.h) answers every box so.
int NoChangeMessageBoxAnswer(UINT type);

struct FileDialogRequest {
  bool open = true;           // open or save
  std::string title;
  std::string defaultExtension;
  std::string fileName;       // proposed name or path
  std::string initialFolder;
  std::string filter;         // "Text (*.txt)|*.txt|All (*.*)|*.*||"
  DWORD flags = 0;            // OFN_... (BIF_... for a folder)
  bool folder = false;        // a folder is chosen, not a file (CFolderDialog)
};
// The chosen path, or nothing for cancel.
using FileDialogResponder = std::function<std::optional<std::string>(const FileDialogRequest&)>;
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);
std::optional<std::string> ShowFileDialog(CWnd* owner, const FileDialogRequest& request);
// An open dialog where several existing files may be chosen: the chosen paths in the
// dialog's order, empty for cancel. Its own responder answers first; without one the
// single-file responder answers with its one path.
using FilesDialogResponder = std::function<std::vector<std::string>(const FileDialogRequest&)>;
FilesDialogResponder SetFilesDialogResponder(FilesDialogResponder responder);
std::vector<std::string> ShowFilesDialog(CWnd* owner, const FileDialogRequest& request);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  // IDOK with a chosen path, else IDCANCEL.
  INT_PTR DoModal();
  CString GetPathName() const { return path_; }
  CString GetFileName() const;  // name with extension
  CString GetFileExt() const;   // extension without the dot
  CString GetFileTitle() const; // name without extension
  CString GetFolderPath() const;

  FileDialogRequest m_request;  // title and initial folder may be set before DoModal

 private:
  CWnd* parent_;
  CString path_;
};
