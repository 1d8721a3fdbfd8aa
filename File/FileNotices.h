#pragma once
// The recording window's two small modeless windows: the text notice (critical load,
// storage failure) and the storage alert with its snooze.

#include "platform/ui/Dialog.h"

#include <string>

extern const DialogTemplate kNoticeTemplate;
extern const DialogTemplate kStorageAlertTemplate;

// A read-only text with OK; created once on first need, then shown and hidden. It always
// shows the text of its latest use.
class CDlgLocCritical : public CDialog {
 public:
  CDlgLocCritical() : CDialog(kNoticeTemplate) {}
  // Creates the notice when needed, gives it the caption and text, and shows it.
  void ShowText(CWnd* owner, const std::string& caption, const std::string& text);

  std::string m_strText;

 protected:
  void OnOK() override { ShowWindow(SW_HIDE); }
  void OnCancel() override { ShowWindow(SW_HIDE); }
};

// "Your file storage space is getting full..." with the snooze minutes.
class CDlgStorageAlert : public CDialog {
 public:
  CDlgStorageAlert() : CDialog(kStorageAlertTemplate) {}
  BOOL OnInitDialog() override;
  // The minutes chosen in the drop-down (5 at first).
  unsigned SnoozeMinutes() const { return m_nSnoozeMinutes; }

 protected:
  // Snooze takes the chosen value and hides the alert.
  void OnOK() override;
  void OnCancel() override { ShowWindow(SW_HIDE); }

 private:
  unsigned m_nSnoozeMinutes = 5;
};
