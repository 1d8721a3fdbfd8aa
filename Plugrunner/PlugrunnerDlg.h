#pragma once
// "Plugrunner": connects to an instance of the extension-control library, shows the
// instrument's run level and log messages, switches it between run and standby, uploads
// source files and runs the one-line command language (core/CommandLine.h).
//
// The library calls SdkLogCallback on its own thread: the text is copied into a queue
// and the window is only posted to, so a close that waits for that thread never waits
// on the window. Every instance this dialog opened is closed on every way out, so no
// callback reaches a dialog that is gone.
//
// Connect's open waits seconds for an instrument that does not answer, so it runs on a
// thread of its own and posts its result; the window stays live meanwhile and the library
// is not asked about that instance. Disconnect, the close box, Escape and a termination
// signal close the instance, which ends the wait at once.

#include "Plugrunner/PlugrunnerResource.h"
#include "Plugrunner/core/CommandLine.h"
#include "Plugrunner/core/ControlState.h"
#include "Plugrunner/core/OutputLog.h"
#include "platform/kernel/WorkerThread.h"
#include "platform/ui/Ui.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern const DialogTemplate kPlugrunnerTemplate;
// The program's picture as icon IDR_MAINFRAME (once).
void RegisterPlugrunnerIcon();

class CPlugrunnerDlg : public CDialog, private plugrunner::CommandLineView {
 public:
  CPlugrunnerDlg();
  ~CPlugrunnerDlg() override;

  static void SdkLogCallback(uint32_t instance, uint32_t kind, const void* data, void* user);

  std::string OutputText() const { return m_output.Text(); }
  size_t OutputLines() const { return m_output.LineCount(); }
  uint32_t SdkInstance() const { return uint32_t(m_nInstance); }
  bool Connecting() const { return m_connecting.has_value(); }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnConnect();
  void OnDisconnect();
  void OnRun();
  void OnStandby();
  void OnReboot();
  void OnBrowseFile();
  void OnUpload();
  void OnCommand();
  void OnEditsChanged();
  LRESULT OnLogArrived(WPARAM, LPARAM);
  LRESULT OnConnectEnded(WPARAM attempt, LPARAM result);
  DECLARE_MESSAGE_MAP()

 private:
  // What the command line does to the dialog.
  void AddToHistory() override;
  void ClearOutput() override;
  void ShowSdkResult(int32_t code) override;
  void ShowInputError(const std::string& value) override;
  void UpdateState() override;
  void Pause(int ms) override;

  void ShowStatus(const char* text);
  void ShowControls(int64_t runLevel, const plugrunner::Enables& enables);
  void CompleteConnect(uint32_t instance);
  void ForgetConnectAttempt();
  void SendExtCommand(uint32_t kind, const std::string& text, bool addToHistory);
  void CloseInstance();
  void CloseEveryOpenedInstance();
  void PutOnTopOfFileList(const std::string& path);
  void LoadSettings();
  void SaveSettings();
  void Layout(int cx, int cy);

  CStatic m_textStatus, m_textRunLevel;
  CEdit m_editOutput;
  CComboBox m_comboCommands, m_comboFiles, m_comboInstances;
  CButton m_btnBrowse, m_btnUpload, m_btnCommand, m_btnReboot;
  CString m_strCommand, m_strFile;
  int m_nInstance = 0;
  bool m_inputErrorShown = false;  // the command line being run stopped on an input error
  HICON m_hIcon = nullptr;
  bool m_opened[4] = {};  // instances this dialog opened (or is opening) and has not closed

  std::optional<uint32_t> m_connecting;  // the instance a Connect is opening
  WPARAM m_connectAttempt = 0;           // tells a late answer from the current attempt's
  platform::WorkerThread m_connector;    // runs the open

  plugrunner::OutputLog m_output;
  std::mutex m_arrivedLock;
  std::vector<std::string> m_arrived;  // log texts from the library's thread
  bool m_arrivalPosted = false;
};
