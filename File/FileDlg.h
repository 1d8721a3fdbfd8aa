#pragma once
// The recording window: the face of the recorder (File/core/Recorder.h). It shows the
// recorder's view, hands it the operator's commands, the data thread's wait results and
// its timers, and gives it message boxes, notices and the storage alert.

#include "File/FileControls.h"
#include "File/FileDialogs.h"
#include "File/FileNotices.h"
#include "File/ListCtrlStyled.h"
#include "File/core/Recorder.h"
#include "Optiform/CStatusToolbar.h"
#include "instlib/app/WindowDataThread.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <array>
#include <memory>

class QShortcut;

extern const DialogTemplate kFilesTemplate;
extern const DialogTemplate kSessionsTemplate;
extern const std::vector<MenuTemplate> kFileMenu;

class CFileDlg : public CDialog, public filecore::IRecorderWindow {
 public:
  CFileDlg(filecore::RecorderSetup setup, filecore::FileSettings settings, filecore::FileCommandLine commandLine,
           filecore::RecorderServices services = filecore::DefaultRecorderServices(), CWnd* parent = nullptr);
  ~CFileDlg() override;

  BOOL OnInitDialog() override;
  // Enter moves the focus to the Start button; Escape does not close the window.
  void OnOK() override;
  void OnCancel() override {}

  // Closes the window without questions (a close request, the main program's end,
  // Alt+Q, a termination signal): a running recording stops (log 17), the data thread
  // is joined, the settings are kept.
  void EndRecorderWindow();
  // The window has gone with its display: the recording stops and its files are finished
  // as EndRecorderWindow does (log 17), and the settings are kept but for the window's place.
  // Nothing is shown; the data thread runs on until the program ends.
  void CloseWithoutWindow();

  filecore::Recorder& GetRecorder() { return *m_recorder; }
  CDlgLocCritical& Notice(filecore::Notice which) {
    return which == filecore::Notice::CriticalLoad ? m_criticalNotice : m_failureNotice;
  }
  CDlgStorageAlert& StorageAlert() { return m_storageAlert; }
  CKtInfoDlg& TrackerInfo() { return m_trackerInfo; }
  CMenu& Menu() { return m_menu; }
  CStatusToolbar& LoadBar() { return m_loadBar; }
  CListCtrlStyled& FileOptions() { return m_fileOptions; }
  CFitPathStatic& PathDisplay() { return m_pathDisplay; }

  // ---- IRecorderWindow ----
  void ReadForm(filecore::RecorderForm& form) override;
  void ShowForm(const filecore::RecorderForm& form) override;
  void ShowView(const filecore::RecorderView& view) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  void PostDeferred() override;
  void ShowNotice(filecore::Notice notice, const std::string& text) override;
  filecore::StorageAlertState GetStorageAlert() const override;
  void SetStorageAlert(filecore::AlertCommand command) override;
  void SetTimer(unsigned id, unsigned ms) override { CWnd::SetTimer(id, ms); }
  void KillTimer(unsigned id) override { CWnd::KillTimer(id); }
  void Flash() override { FlashWindow(TRUE); }
  void SetFocus(filecore::Focus where) override;
  void EndWindow() override { EndRecorderWindow(); }
  void EndMessageBoxes() override;

 protected:
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  // The about item of the system menu (ids 16 to 31).
  void OnSysCommand(UINT id, LPARAM lParam) override;

 private:
  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnDeferred(WPARAM, LPARAM);
  void OnStart() { m_recorder->OnStartButton(); }
  void OnPause() { m_recorder->OnPauseButton(); }
  void OnStop() { m_recorder->OnStopButton(); }
  void OnNewSession() { m_recorder->OnNewSession(); }
  void OnBrowse();
  void OnFileNameKillFocus() { m_recorder->OnFileNameChanged(); }
  void OnFileNumberKillFocus() { m_recorder->OnFileNumberChanged(); }
  void OnAutoIncrement() { m_recorder->OnAutoIncrementClicked(); }
  void OnRecordFor() { m_recorder->OnRecordForChanged(); }
  void OnRemoteEnabled() { m_recorder->OnRemoteEnabledClicked(); }
  void OnFormatChanged();
  void OnStorageOptions();
  void OnRemoteSetup();
  void OnFileTypeHelp();
  void OnTrackerInfo();
  void OnAbout();
  void OnExit() { OnClose(); }
  void CreateLoadBar();
  void ShowButtonIcons();
  void ShowTracker(const filecore::RecorderView& view);
  void FillFormatList();
  void BuildFileOptions();
  void ShowFileOptions(const filecore::RecorderView& view);
  void OnFileOptionItemChanged(NMHDR* header, LRESULT* result);
  void RegisterWorkspaceWindow();
  void SaveSettings();
  void SaveRecorderSettings();

  filecore::FileSettings m_settings;
  filecore::FileCommandLine m_commandLine;
  std::unique_ptr<filecore::Recorder> m_recorder;
  CWindowDataThread m_dataThread;
  CMenu m_menu;
  CStatusToolbar m_loadBar;
  CListCtrlStyled m_fileOptions;
  CFitPathStatic m_pathDisplay;
  std::array<bool, 2> m_eventRows{true, true};  // "Spike Events" and "External Events" checked
  bool m_showingOptions = false;
  CDlgLocCritical m_criticalNotice;
  CDlgLocCritical m_failureNotice;
  CDlgStorageAlert m_storageAlert;
  CKtInfoDlg m_trackerInfo{this};        // modal from the "s" button, closed when the button hides
  CFileSpecInfoDlg m_fileTypeHelp{this};  // modal from the "?" button, closed with the window
  QShortcut* m_quitKey = nullptr;
  uint32_t m_workspaceEntry = 0;
  bool m_ended = false;

  DECLARE_MESSAGE_MAP()
};
