#pragma once
// The feature space's help window: a small modeless window listing the keyboard and
// mouse controls, with the text its owner gives it. One exists at a time; it deletes
// itself when closed (Close, Enter or Escape).

#include "platform/ui/Dialog.h"

namespace display {

// The text the feature-space owners show in it.
extern const char* const kFeatureSpaceHelpText;

class CDlgGLOptions : public CDialog {
 public:
  enum { IDD = 135, IDC_HELP_TEXT = 1017 };
  CDlgGLOptions();
  ~CDlgGLOptions() override;

  // The open window, or null.
  static CDlgGLOptions* Instance() { return instance_; }
  // Opens the window over the owner with the text, unless one is open already (which
  // is then left as it is). The window is returned either way.
  static CDlgGLOptions* Open(CWnd* owner, const char* text);

  CString m_strText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Close();
  static CDlgGLOptions* instance_;
};

}  // namespace display
