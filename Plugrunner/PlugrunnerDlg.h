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
// Connect's open waits seconds for an instrument that does not answer, so it runs as an
// attempt on threads of its own (core/ConnectAttempt.h) and posts its result; the window
// stays live meanwhile and the library is not asked about that instance. Disconnect, the
// close box, Escape and a termination signal cancel the attempt, which never waits: the
// window shows the instance closed at once, and the attempt ends soon after, leaving it
// closed. The ways out wait for that end, so nothing of an attempt outlives the dialog.
//
// A link whose instrument has gone silent is shown as lost but kept open: the library
// goes on asking, and the dialog shows the instrument again once it answers.

#include "Plugrunner/PlugrunnerResource.h"
#include "Plugrunner/core/CommandLine.h"
#include "Plugrunner/core/ConnectAttempt.h"
#include "Plugrunner/core/ControlState.h"
#include "Plugrunner/core/OutputLog.h"
#include "platform/ui/Ui.h"

#include <memory>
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
  bool Connecting() const { return m_attempt != nullptr; }
  // No attempt of a Connect, under way or cancelled, has a thread left (the answer of one may
  // still be on its way to the window).
  bool AttemptsOver() const;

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
  // The status of an open link, as Connect shows it; false (and the failure shown) when the
  // library cannot say what it is connected to.
  bool ShowConnectedStatus(uint32_t instance);
  void CompleteConnect(uint32_t instance);
  // Cancels the Connect under way, without waiting for it; false when there was none.
  bool CancelConnect();
  // Whether a cancelled attempt on the instance has not ended yet: it may still hold what its
  // open connected, which it closes before it ends.
  bool CancelledAttemptOn(uint32_t instance) const;
  // Forgets the attempts whose threads have returned.
  void ForgetOverAttempts();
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
  bool m_opened[4] = {};    // instances this dialog opened and has not closed
  bool m_linkLost[4] = {};  // opened instances whose instrument has gone silent

  std::unique_ptr<plugrunner::ConnectAttempt> m_attempt;  // the Connect under way
  WPARAM m_attemptNumber = 0;                             // tells its answer from that of a cancelled attempt
  // Attempts cancelled or answered, kept until their threads have returned.
  std::vector<std::unique_ptr<plugrunner::ConnectAttempt>> m_finishingAttempts;

  plugrunner::OutputLog m_output;
  std::mutex m_arrivedLock;
  std::vector<std::string> m_arrived;  // log texts from the library's thread
  bool m_arrivalPosted = false;
};
