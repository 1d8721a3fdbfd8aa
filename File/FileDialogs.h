#pragma once
// The recording window's modal dialogs: remote-control setup, the storage options, the
// file-type help box that sizes itself to its text, and the video-tracking program's
// status box.

#include "File/FileControls.h"
#include "File/core/FileSettings.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <string>

extern const DialogTemplate kRemoteCtrlTemplate;
extern const DialogTemplate kTrainOptsTemplate;
extern const DialogTemplate kFileSpecInfoTemplate;
extern const DialogTemplate kKtInfoTemplate;

// "Remote Recording Control": per rule a mode, and a mask and value in hexadecimal (or,
// in the bit mode, one input bit and its level).
class CRemoteCtrlDlg : public CDialog {
 public:
  explicit CRemoteCtrlDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // Rows: Start, Stop, Pause On, Pause Off.
  std::array<CString, 4> m_strMask, m_strValue;
  std::array<int, 4> m_nMode{};
  int m_bEnabled = 0;
  std::array<std::string, 4> m_rowLabels{"Start", "Stop", "Pause On", "Pause Off"};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // A row's mode changed: the bit form or the edits are shown.
  void OnModeChanged(int row);
  void OnBitChanged(int row);
  std::array<CHexEdit, 4> m_maskEdits, m_valueEdits;
};

// "File Storage Options": the sync pulse, noise, video tracking, raw stream and the split
// calculator of sessions.
class TrainOptsDlg : public CDialog {
 public:
  TrainOptsDlg(const filecore::FileSettings& settings, uint32_t rateKb, bool rawChoice, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The options as the operator left them (after OK).
  filecore::FileSettings Settings() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  filecore::FileSettings m_settings;
  uint32_t m_rateKb;
  bool m_rawChoice;
  int m_bPulse = 0, m_bInverted = 0, m_bNoise = 0, m_bKinetra = 0, m_bNoRaw = 0;
  UINT m_nSeconds = 0, m_nMegabytes = 0;
  bool m_showing = false;  // the dialog itself is filling its edits
};

// A message box that sizes itself to its text: wrapped at half the screen's width + 100.
class CFileSpecInfoDlg : public CDialog {
 public:
  explicit CFileSpecInfoDlg(CWnd* parent = nullptr);
  void SetText(const std::string& text) { m_strText = text; }
  void SetTitle(const std::string& title) { m_strTitle = title; }
  // Only when no icon is set yet: 0x10 hand, 0x20 question, 0x30 exclamation, 0x40 information.
  void SetIconByStyle(UINT style);
  BOOL OnInitDialog() override;

 private:
  std::string m_strText, m_strTitle;
  HICON m_hIcon = 0;
  CStatic m_icon, m_text;
  CButton m_ok;
};

// The video-tracking program's file, user, video source and state.
class CKtInfoDlg : public CDialog {
 public:
  explicit CKtInfoDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void SetFileName(const std::string& text);
  void SetUserName(const std::string& text);
  void SetVideoSource(const std::string& text);
  void SetStatus(const std::string& text);

 private:
  void Show(int id, const std::string& text);
  std::string m_fileName, m_userName, m_videoSource, m_status;
};

// The file-type help texts of plain files and of sessions.
const char* FileTypeHelpText(bool sessions);
