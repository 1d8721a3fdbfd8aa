/*
 * Works the library's instances from one resizable dialog: connects, shows the run level, sends
 * commands, uploads files and prints the log. UpdateState is the hub: handlers and a timer call
 * it, and it reads the controls, asks the chosen instance for its state and enables the controls
 * to match. A connect runs as an attempt on other threads and returns through WM_CONNECT_ENDED;
 * log records return through WM_LOG_ARRIVED, so the controls are left to the window thread.
 * m_opened marks instances to close on the way out, m_linkLost those that stopped answering.
 */
#include "Plugrunner/PlugrunnerDlg.h"

#include "Plugrunner/PlugrunnerAbout.h"
#include "Plugrunner/core/ControlState.h"
#include "Plugrunner/core/PlugrunnerTexts.h"
#include "Plugrunner/sdk/qzsdk.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

using plugrunner::ComputeEnables;
using plugrunner::Enables;

namespace {

// Copies a combo box's list, first entry first. The histories are edited as such copies, and the
// combo is then emptied and refilled.
std::vector<std::string> EntriesOf(const CComboBox& combo) {
  std::vector<std::string> entries;
  CString text;
  for (int k = 0; k < combo.GetCount(); ++k) {
    combo.GetLBText(k, text);
    entries.push_back(text.GetString());
  }
  return entries;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlugrunnerDlg, CDialog)
  ON_MESSAGE(WM_LOG_ARRIVED, &CPlugrunnerDlg::OnLogArrived)
  ON_MESSAGE(WM_CONNECT_ENDED, &CPlugrunnerDlg::OnConnectEnded)
  ON_BN_CLICKED(IDC_CONNECT, &CPlugrunnerDlg::OnConnect)
  ON_BN_CLICKED(IDC_DISCONNECT, &CPlugrunnerDlg::OnDisconnect)
  ON_BN_CLICKED(IDC_RUN, &CPlugrunnerDlg::OnRun)
  ON_BN_CLICKED(IDC_STANDBY, &CPlugrunnerDlg::OnStandby)
  ON_BN_CLICKED(IDC_REBOOT, &CPlugrunnerDlg::OnReboot)
  ON_BN_CLICKED(IDC_BROWSE, &CPlugrunnerDlg::OnBrowseFile)
  ON_BN_CLICKED(IDC_UPLOAD, &CPlugrunnerDlg::OnUpload)
  ON_BN_CLICKED(IDC_COMMAND, &CPlugrunnerDlg::OnCommand)
  ON_CBN_EDITCHANGE(IDC_COMMAND_LIST, &CPlugrunnerDlg::OnEditsChanged)
  ON_CBN_SELCHANGE(IDC_COMMAND_LIST, &CPlugrunnerDlg::OnEditsChanged)
  ON_CBN_EDITCHANGE(IDC_FILE_LIST, &CPlugrunnerDlg::OnEditsChanged)
  ON_CBN_SELCHANGE(IDC_FILE_LIST, &CPlugrunnerDlg::OnEditsChanged)
  ON_CBN_SELCHANGE(IDC_INSTANCE_LIST, &CPlugrunnerDlg::OnEditsChanged)
END_MESSAGE_MAP()

CPlugrunnerDlg::CPlugrunnerDlg() : CDialog(kPlugrunnerTemplate) {}

// After OnClose or OnCancel the m_opened flags are already clear and nothing is left to close;
// this covers the dialog ending any other way.
CPlugrunnerDlg::~CPlugrunnerDlg() { CloseEveryOpenedInstance(); }

// UpdateData(TRUE) overwrites m_strCommand, m_strFile and m_nInstance with what the controls show,
// and UpdateData(FALSE) goes the other way. A member changed in code is lost if UpdateState, which
// starts by reading, runs before the member is written out.
void CPlugrunnerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STATUS, m_textStatus);
  DDX_Control(pDX, IDC_OUTPUT, m_editOutput);
  DDX_Control(pDX, IDC_COMMAND_LIST, m_comboCommands);
  DDX_CBString(pDX, IDC_COMMAND_LIST, m_strCommand);
  DDX_CBString(pDX, IDC_FILE_LIST, m_strFile);
  DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_UPLOAD, m_btnUpload);
  DDX_Control(pDX, IDC_COMMAND, m_btnCommand);
  DDX_Control(pDX, IDC_FILE_LIST, m_comboFiles);
  DDX_CBIndex(pDX, IDC_INSTANCE_LIST, m_nInstance);
  DDX_Control(pDX, IDC_REBOOT, m_btnReboot);
  DDX_Control(pDX, IDC_INSTANCE_LIST, m_comboInstances);
  DDX_Control(pDX, IDC_RUNLEVEL, m_textRunLevel);
}

BOOL CPlugrunnerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  AppendAboutEntry(*this, kAboutEntryText);
  RegisterPlugrunnerIcon();
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // Resizable from the template's size up.
  QWidget* window = GetWidget();
  window->setMinimumSize(window->size());
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  for (const char* name : {"Instance 1", "Instance 2", "Instance 3", "Instance 4"}) m_comboInstances.AddString(name);
  m_nInstance = 0;
  LoadSettings();
  // LoadSettings puts the saved file name only into m_strFile, so it has to reach the edit here,
  // before UpdateState reads the edit back and replaces the name with an empty text.
  UpdateData(FALSE);
  UpdateState();
  SetTimer(kStateTimer, kStateTimerMs);
  return TRUE;
}

// ---- settings ----

void CPlugrunnerDlg::LoadSettings() {
  COvoApp* app = GetOvoApp();
  if (!app) return;
  RestoreWindowPlacement(this);
  char entry[32];
  for (int k = 0; k < kMostFiles; ++k) {
    std::snprintf(entry, sizeof entry, "MRU-%d", k);
    const CString file = app->GetProfileString("General", entry, "");
    // Empty slots are skipped and the list closes up: with MRU-0 and MRU-2 stored and MRU-1 empty,
    // MRU-2 becomes the second entry.
    if (!file.IsEmpty()) m_comboFiles.AddString(file);
  }
  m_strFile = app->GetProfileString("General", "Filename", "");
  for (int k = 0; k < kMostCommands; ++k) {
    std::snprintf(entry, sizeof entry, "Command-%d", k);
    const CString command = app->GetProfileString("CommandHistory", entry, "");
    if (!command.IsEmpty()) m_comboCommands.AddString(command);
  }
}

// Numbers the entries from the top of each list, the order in which LoadSettings adds them again;
// those past kMostFiles or kMostCommands are not written.
void CPlugrunnerDlg::SaveSettings() {
  COvoApp* app = GetOvoApp();
  if (!app) return;
  SaveWindowPosition(this);
  app->WriteProfileString("General", "Filename", m_strFile);
  char entry[32];
  const std::vector<std::string> files = EntriesOf(m_comboFiles);
  for (size_t k = 0; k < std::min<size_t>(kMostFiles, files.size()); ++k) {
    std::snprintf(entry, sizeof entry, "MRU-%zu", k);
    app->WriteProfileString("General", entry, files[k].c_str());
  }
  const std::vector<std::string> commands = EntriesOf(m_comboCommands);
  for (size_t k = 0; k < std::min<size_t>(kMostCommands, commands.size()); ++k) {
    std::snprintf(entry, sizeof entry, "Command-%zu", k);
    app->WriteProfileString("CommandHistory", entry, commands[k].c_str());
  }
}

// ---- state ----

void CPlugrunnerDlg::UpdateState() {
  UpdateData(TRUE);
  // While an open is under way the instance is not asked for its state; -1 is passed as the run
  // level where none is known.
  if (Connecting()) return ShowControls(-1, plugrunner::ConnectingEnables());
  const uint32_t instance = SdkInstance();
  // Closed already for the user, whatever the cancelled attempt still holds for a moment.
  if (CancelledAttemptOn(instance))
    return ShowControls(-1, ComputeEnables(false, -1, m_strCommand.GetString(), m_strFile.GetString()));
  plugrunner::InstrumentState state = plugrunner::ReadInstrumentState(instance);
  if (state.error == QZSDK_TIMEOUT) {
    // The instrument has not been heard for seconds: the link is lost, and the dialog shows
    // no state it no longer knows. The instance stays open, so the library goes on asking:
    // an instrument held up for a while (a busy machine's emulator) is shown again once it
    // answers. Connect gives the lost link up and opens the instance anew.
    if (!std::exchange(m_linkLost[instance], true)) ShowSdkResult(QZSDK_TIMEOUT);
    // The exchange above reports the timeout once and not at every tick, so later status texts are
    // not overwritten. The default state then goes on to ShowControls in place of what was read.
    state = plugrunner::InstrumentState{};
  } else if (state.error) {
    // Any other error changes the status line only; the controls stay as they were.
    return ShowSdkResult(*state.error);
  } else if (std::exchange(m_linkLost[instance], false) && state.connected) {
    ShowConnectedStatus(instance);  // the link is back
  }
  ShowControls(state.runLevel,
               ComputeEnables(state.connected, state.runLevel, m_strCommand.GetString(), m_strFile.GetString()));
}

void CPlugrunnerDlg::ShowControls(int64_t runLevel, const Enables& e) {
  m_textRunLevel.SetWindowText(plugrunner::RunLevelText(runLevel));
  // A Connect opens the instance chosen when it was pressed.
  m_comboInstances.EnableWindow(!Connecting());
  GetDlgItem(IDC_CONNECT)->EnableWindow(e.connect);
  GetDlgItem(IDC_DISCONNECT)->EnableWindow(e.disconnect);
  m_btnReboot.EnableWindow(e.reboot);
  m_btnBrowse.EnableWindow(e.browse);
  m_comboFiles.EnableWindow(e.fileList);
  m_comboCommands.EnableWindow(e.commandList);
  m_btnCommand.EnableWindow(e.command);
  GetDlgItem(IDC_RUN)->EnableWindow(e.run);
  GetDlgItem(IDC_STANDBY)->EnableWindow(e.standby);
  m_btnUpload.EnableWindow(e.upload);
}

void CPlugrunnerDlg::OnTimer(UINT_PTR id) {
  if (id != kStateTimer) return CDialog::OnTimer(id);
  // OnConnectEnded parks an attempt whose thread may still be returning, so the timer looks again
  // and drops it once it is over.
  ForgetOverAttempts();
  UpdateState();
}

void CPlugrunnerDlg::OnEditsChanged() { UpdateState(); }

void CPlugrunnerDlg::ShowStatus(const char* text) { m_textStatus.SetWindowText(text); }

void CPlugrunnerDlg::ShowSdkResult(int32_t code) { ShowStatus(plugrunner::SdkResultText(code)); }

void CPlugrunnerDlg::ShowInputError(const std::string& value) {
  // OnCommand clears this flag before a line and reads it afterwards, to learn whether the line
  // ran into an input error.
  m_inputErrorShown = true;
  MessageBox(plugrunner::InputErrorText(value).c_str(), plugrunner::kInputErrorCaption, MB_OK | MB_ICONSTOP);
}

// Sleeps on the calling thread; on the window thread this holds up painting, the timer and posted
// messages for that long.
void CPlugrunnerDlg::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- connection ----

// The open runs as an attempt on threads of its own and posts its result; the window thread
// does the rest once it has answered.
void CPlugrunnerDlg::OnConnect() {
  if (Connecting()) return;
  UpdateData(TRUE);
  const uint32_t instance = SdkInstance();
  // UpdateState leaves a lost instance open in the library, so the old opening has to be closed
  // before a new one starts.
  if (std::exchange(m_linkLost[instance], false)) {
    m_opened[instance] = false;
    qzSdkClose(instance);
  }
  // The number ties the posted end to this attempt. The callback takes copies of the number and
  // the window handle and not the dialog itself, since it may run on another thread.
  const WPARAM number = ++m_attemptNumber;
  const HWND window = m_hWnd;
  auto attempt = std::make_unique<plugrunner::ConnectAttempt>(instance, [window, number](qzSdkResult opened) {
    ::PostMessage(window, WM_CONNECT_ENDED, number, LPARAM(opened));
  });
  // The end message waits in the queue until this handler is done, so m_attempt is in place before
  // OnConnectEnded looks at it, even when the open ends at once. After a failed start m_attempt
  // stays empty and Connect can be pressed again.
  if (!attempt->Start()) return ShowSdkResult(QZSDK_UNKNOWN_ERROR);
  m_attempt = std::move(attempt);
  ShowStatus(plugrunner::kConnectingText);
  UpdateState();
}

LRESULT CPlugrunnerDlg::OnConnectEnded(WPARAM number, LPARAM result) {
  ForgetOverAttempts();
  // If attempt 1 was cancelled and attempt 2 has started, the late message carries 1 while
  // m_attemptNumber is 2. It must not complete the newer attempt, so it only refreshes the
  // controls.
  if (!Connecting() || number != m_attemptNumber) {
    // A cancelled attempt has ended: its instance is closed now.
    UpdateState();
    return 0;
  }
  const uint32_t instance = m_attempt->Instance();
  m_finishingAttempts.push_back(std::move(m_attempt));  // its thread returns after the post
  const qzSdkResult opened = qzSdkResult(result);
  if (opened == QZSDK_SUCCESS) {
    // Marked before the type and version are asked: even if CompleteConnect gives up there, the
    // instance is open and has to be closed on the way out.
    m_opened[instance] = true;
    CompleteConnect(instance);
    return 0;
  }
  UpdateState();
  // Comes after UpdateState, which may write the status line itself.
  ShowSdkResult(opened);
  return 0;
}

// Returns whether there was an attempt to cancel. An open that had already succeeded is closed
// here, because OnConnectEnded will take its message for that of a cancelled attempt. The attempt
// is parked in m_finishingAttempts, as destroying it now would make the window wait for its
// threads.
bool CPlugrunnerDlg::CancelConnect() {
  if (!Connecting()) return false;
  // Too late to cancel: the open has connected, and the answer is on its way.
  if (!m_attempt->Cancel() && m_attempt->Result() == QZSDK_SUCCESS) qzSdkClose(m_attempt->Instance());
  m_finishingAttempts.push_back(std::move(m_attempt));
  return true;
}

// Looks for a parked attempt with no result yet. One that OnConnectEnded parked after a success
// has its result, so it does not make a connected instance look closed.
bool CPlugrunnerDlg::CancelledAttemptOn(uint32_t instance) const {
  return std::any_of(m_finishingAttempts.begin(), m_finishingAttempts.end(), [instance](const auto& attempt) {
    return attempt->Instance() == instance && !attempt->Result() && !attempt->Done();
  });
}

// Also true when there are no attempts, since all_of holds for an empty list.
bool CPlugrunnerDlg::AttemptsOver() const {
  return (!m_attempt || m_attempt->Over()) && std::all_of(m_finishingAttempts.begin(), m_finishingAttempts.end(),
                                                          [](const auto& attempt) { return attempt->Over(); });
}

// Erasing destroys the attempt; by taking only those that are over, the window thread does not
// wait for a running one.
void CPlugrunnerDlg::ForgetOverAttempts() {
  std::erase_if(m_finishingAttempts, [](const auto& attempt) { return attempt->Over(); });
}

// Serves a fresh connect and a link that came back. Type and version are asked separately, and the
// status text tells which of them failed; false keeps CompleteConnect from going on.
bool CPlugrunnerDlg::ShowConnectedStatus(uint32_t instance) {
  uint32_t connType = 0, instrType = 0;
  if (qzSdkGetType(instance, &connType, &instrType) != QZSDK_SUCCESS) {
    ShowStatus(plugrunner::kNoTypeText);
    return false;
  }
  qzSdkVersion version{};
  if (qzSdkGetVersion(instance, &version) != QZSDK_SUCCESS) {
    ShowStatus(plugrunner::kNoVersionText);
    return false;
  }
  ShowStatus(plugrunner::ConnectedText(connType, instrType, version.procMajor, version.procMinor, version.procRelease,
                                       version.procBeta)
                 .c_str());
  return true;
}

void CPlugrunnerDlg::CompleteConnect(uint32_t instance) {
  if (!ShowConnectedStatus(instance)) return;
  // Registered before the plugin-info command goes out, so log records that follow it find the
  // callback in place. The library now holds a pointer to this dialog, so the instance must be
  // closed before the dialog is gone.
  qzSdkRegisterCallback(instance, QZSDK_CALLBACK_LOG, &CPlugrunnerDlg::SdkLogCallback, this);
  UpdateState();
  // Sent after UpdateState, so that the error text of a failed send stays in the status line.
  SendExtCommand(QZSDK_EXT_PLUGIN_INFO, "", true);
}

// A Connect under way is cancelled, which closes its instance without waiting for it.
void CPlugrunnerDlg::CloseInstance() {
  if (CancelConnect()) return UpdateState();
  const uint32_t instance = SdkInstance();
  m_opened[instance] = false;
  m_linkLost[instance] = false;
  const qzSdkResult closed = qzSdkClose(instance);
  UpdateState();
  // Shown last, over the closed text that OnDisconnect and OnClose set beforehand and over
  // anything UpdateState wrote.
  if (closed != QZSDK_SUCCESS) ShowSdkResult(closed);
}

// The ways out wait for the attempts' threads, which a cancel ends soon.
void CPlugrunnerDlg::CloseEveryOpenedInstance() {
  CancelConnect();
  // Destroying the attempts is what waits for their threads. It comes before the loop, so no
  // attempt is still opening an instance while the instances are being closed.
  m_finishingAttempts.clear();
  for (uint32_t instance = 0; instance < QZSDK_INSTANCES; ++instance) {
    if (m_opened[instance]) qzSdkClose(instance);
    m_opened[instance] = false;
    m_linkLost[instance] = false;
  }
}

void CPlugrunnerDlg::OnDisconnect() {
  ShowStatus(plugrunner::kClosedText);
  CloseInstance();
}

void CPlugrunnerDlg::OnRun() {
  const qzSdkResult result = qzSdkSystem(SdkInstance(), QZSDK_SYSTEM_RUN);
  if (result != QZSDK_SUCCESS) return ShowSdkResult(result);
  // Reads the new state at once instead of at the next tick. After a failure this is skipped and
  // the error text stays.
  UpdateState();
}

void CPlugrunnerDlg::OnStandby() {
  const qzSdkResult result = qzSdkSystem(SdkInstance(), QZSDK_SYSTEM_STANDBY);
  if (result != QZSDK_SUCCESS) return ShowSdkResult(result);
  UpdateState();
}

void CPlugrunnerDlg::OnReboot() {
  SendExtCommand(QZSDK_EXT_REBOOT, "", true);
  Pause(5);
  // With both flags cleared, the way out does not close this instance a second time, and the next
  // Connect does not take it for a lost link.
  m_opened[SdkInstance()] = false;
  m_linkLost[SdkInstance()] = false;
  qzSdkClose(SdkInstance());
  UpdateState();
}

// Sends one command to the chosen instance. The structure starts zeroed and at most QZSDK_TEXT - 1
// characters are copied, so the text stays terminated. A longer text is cut, which is why OnUpload
// checks the length of its move first. The history grows only after a successful send.
void CPlugrunnerDlg::SendExtCommand(uint32_t kind, const std::string& text, bool addToHistory) {
  qzSdkExtCmd command{};
  command.kind = kind;
  std::memcpy(command.text, text.data(), std::min<size_t>(text.size(), QZSDK_TEXT - 1));
  const qzSdkResult result = qzSdkExtDoCommand(SdkInstance(), &command);
  if (result != QZSDK_SUCCESS) ShowSdkResult(result);
  else if (addToHistory) AddToHistory();
}

// ---- upload ----

void CPlugrunnerDlg::OnBrowseFile() {
  UpdateData(TRUE);
  CFileDialog dialog(TRUE, nullptr, m_strFile, OFN_FILEMUSTEXIST, kSourceFilter, this);
  if (dialog.DoModal() != IDOK) return;
  m_strFile = dialog.GetPathName();
  // The picked path must be in the edit before UpdateState, which reads the edit back into
  // m_strFile.
  UpdateData(FALSE);
  UpdateState();
}

// ResetContent also empties the edit; selecting entry 0 after the refill gives it a text again.
void CPlugrunnerDlg::PutOnTopOfFileList(const std::string& path) {
  std::vector<std::string> entries = EntriesOf(m_comboFiles);
  plugrunner::AddToHistory(entries, path);
  m_comboFiles.ResetContent();
  for (size_t k = 0; k < entries.size(); ++k) m_comboFiles.InsertString(int(k), entries[k].c_str());
  m_comboFiles.SetCurSel(0);
}

void CPlugrunnerDlg::OnUpload() {
  UpdateData(TRUE);
  const std::string fileText = m_strFile.GetString();
  if (fileText.empty()) return ShowStatus(plugrunner::SdkResultText(QZSDK_INVALID_PARAM));
  // Done before the checks and the send, so a path that is then refused is in the list as well.
  PutOnTopOfFileList(fileText);
  const plugrunner::UploadParts parts = plugrunner::SplitUpload(fileText);
  // Both texts must fit the library's text whole.
  if (parts.file.size() >= QZSDK_TEXT) return ShowInputError(parts.file);
  if (parts.move && parts.move->size() >= QZSDK_TEXT) return ShowInputError(*parts.move);
  qzSdkExtCmd upload{};
  upload.kind = QZSDK_EXT_UPLOAD;
  // The size was checked to be below QZSDK_TEXT, so the zeroed text keeps at least one terminating
  // zero.
  std::memcpy(upload.text, parts.file.data(), parts.file.size());
  const qzSdkResult result = qzSdkExtDoCommand(SdkInstance(), &upload);
  if (result != QZSDK_SUCCESS) return ShowSdkResult(result);
  AddToHistory();
  // The move is a command of its own and goes out only after the library has accepted the upload.
  if (parts.move) SendExtCommand(QZSDK_EXT_COMMAND, *parts.move, true);
}

// ---- command line ----

void CPlugrunnerDlg::AddToHistory() {
  std::vector<std::string> entries = EntriesOf(m_comboCommands);
  // What is recorded is the text of the command edit, also when a button sent the command.
  // ResetContent empties that edit, so the text is put back after the refill.
  plugrunner::AddToHistory(entries, m_strCommand.GetString());
  m_comboCommands.ResetContent();
  for (const std::string& entry : entries) m_comboCommands.AddString(entry.c_str());
  m_comboCommands.SetWindowText(m_strCommand);
}

void CPlugrunnerDlg::ClearOutput() {
  // Without this the next OnLogArrived would write the old lines back, since it sets the control
  // from m_output.
  m_output.Clear();
  m_editOutput.SetWindowText("");
}

void CPlugrunnerDlg::OnCommand() {
  // Enter while the command line is disabled, or before a cancelled attempt has closed what
  // it may have opened.
  if (Connecting() || CancelledAttemptOn(SdkInstance())) return;
  UpdateData(TRUE);
  uint32_t instance = SdkInstance();
  // Copied before the run, because commands of the line may add to the history as they are sent.
  const std::vector<std::string> history = EntriesOf(m_comboCommands);
  m_inputErrorShown = false;
  const plugrunner::LineEnd end = plugrunner::RunCommandLine(m_strCommand.GetString(), instance, *this);
  m_nInstance = int(instance);
  if (m_inputErrorShown) {
    // The history keeps lines that were sent; one that stopped on an input error stays in
    // the edit for correcting, and the history is as it was.
    m_comboCommands.ResetContent();
    for (const std::string& entry : history) m_comboCommands.AddString(entry.c_str());
    m_comboCommands.SetWindowText(m_strCommand);
  }
  // Stop leaves the edit, the focus and the controls as they are.
  if (end == plugrunner::LineEnd::Stop) return;
  UpdateState();
  m_comboCommands.SetFocus();
  m_strCommand = "";
  UpdateData(FALSE);
  m_comboCommands.SetWindowText("");  // an empty text would select the first entry
}

// OK is what Enter triggers in a dialog by default; it runs the line here and does not close the
// window.
void CPlugrunnerDlg::OnOK() { OnCommand(); }

// Return runs the command line whichever control has the focus, and is used up here so that it
// does not also press a button.
BOOL CPlugrunnerDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OnCommand();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// ---- log messages ----

void CPlugrunnerDlg::SdkLogCallback(uint32_t, uint32_t kind, const void* data, void* user) {
  if (kind != QZSDK_CALLBACK_LOG || !data || !user) return;
  const std::optional<std::string> text = plugrunner::LogRecordText(data);
  if (!text) return;
  auto* dialog = static_cast<CPlugrunnerDlg*>(user);
  // The library may call from a thread of its own, so the record is only queued under the lock and
  // the output control is left to OnLogArrived.
  std::lock_guard lock(dialog->m_arrivedLock);
  dialog->m_arrived.push_back(*text);
  // One message stands for many records: while it is pending, later ones just join the queue. If
  // the post fails the flag stays false, and the next record tries again.
  if (!dialog->m_arrivalPosted) dialog->m_arrivalPosted = dialog->PostMessage(WM_LOG_ARRIVED);
}

LRESULT CPlugrunnerDlg::OnLogArrived(WPARAM, LPARAM) {
  std::vector<std::string> arrived;
  {
    // The queue is emptied and the flag cleared under one lock, so a record arriving afterwards
    // finds the flag false and posts anew. The slower work on the control is done with the lock
    // released.
    std::lock_guard lock(m_arrivedLock);
    arrived.swap(m_arrived);
    m_arrivalPosted = false;
  }
  if (arrived.empty()) return 0;
  for (const std::string& text : arrived) m_output.Append(text);
  m_editOutput.SetWindowText(m_output.Text().c_str());
  const int end = m_editOutput.GetWindowTextLength();
  // SetWindowText replaced the whole text, so the caret is put back at the end, by the newest
  // lines.
  m_editOutput.SetSel(end, end);
  return 0;
}

// ---- closing ----

void CPlugrunnerDlg::OnClose() {
  UpdateData(TRUE);
  // Saved while the window and its lists still exist, as the histories are read out of the combo
  // boxes.
  SaveSettings();
  ShowStatus(plugrunner::kClosedText);
  CloseInstance();
  // CloseInstance dealt with the chosen instance or the attempt under way; this takes the other
  // opened ones and waits for parked attempts, so none calls back into a dialog that has ended.
  CloseEveryOpenedInstance();
  KillTimer(kStateTimer);
  EndDialog(IDCANCEL);
}

// Escape leaves without saving, but never leaves an instance calling back.
void CPlugrunnerDlg::OnCancel() {
  KillTimer(kStateTimer);
  CloseEveryOpenedInstance();
  CDialog::OnCancel();
}

void CPlugrunnerDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // OnInitDialog added this entry to the system menu. Other ids, such as move, size and close,
  // have to go on to CDialog.
  if (IsAboutEntry(id)) {
    CPlugrunnerAbout about(this);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

// ---- layout ----

void CPlugrunnerDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // A size can arrive before the controls are attached, and that of a minimised window is no
  // measure for a layout.
  if (IsIconic() || !m_editOutput.GetSafeHwnd()) return;
  Layout(cx, cy);
}

// Each rule changes a control's present rectangle to fit the client size, and sides it does not
// touch stay put. At 600 by 400 the output box becomes 578 wide and 255 high from its own corner,
// Upload ends at x = 590, and the command list is 400 wide with its bottom at y = 360.
void CPlugrunnerDlg::Layout(int cx, int cy) {
  auto place = [this](int id, auto rule) {
    CWnd* control = GetDlgItem(id);
    if (!control) return;
    CRect r;
    control->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates and MoveWindow takes client ones, so the corner
    // is converted and the size kept.
    CPoint corner(r.left, r.top);
    ScreenToClient(&corner);
    CRect now(corner.x, corner.y, corner.x + r.Width(), corner.y + r.Height());
    rule(now);
    control->MoveWindow(now);
  };
  // Shifts sideways without resizing: a button from 400 to 470 that should end at 590 moves by
  // 120, to 520 to 590.
  const auto rightAt = [](int right) { return [right](CRect& r) { r.OffsetRect(right - r.right, 0); }; };
  place(IDC_OUTPUT, [&](CRect& r) { r.right = r.left + cx - 22, r.bottom = r.top + cy - 145; });
  place(IDC_REBOOT, rightAt(cx - 10));
  place(IDC_UPLOAD, rightAt(cx - 10));
  place(IDC_FILE_LIST, [&](CRect& r) { r.right = r.left + cx - 138; });
  place(IDC_BROWSE, rightAt(cx - 100));
  place(IDC_INSTANCE_LIST, [&](CRect& r) { r.OffsetRect(0, cy - 40 - r.bottom); });
  place(IDC_COMMAND_LIST, [&](CRect& r) {
    r.OffsetRect(0, cy - 40 - r.bottom);
    r.right = r.left + cx - 200;
  });
  place(IDC_COMMAND, [&](CRect& r) { r.OffsetRect(cx - 10 - r.right, cy - 40 - r.bottom); });
  place(IDC_STATUS, [&](CRect& r) {
    r.OffsetRect(0, cy - 30 - r.top);
    r.right = r.left + cx - 80;
  });
  // Shares its top, cy - 30, with the status text, 10 below the command row's bottom at cy - 40.
  place(IDC_RUNLEVEL, [&](CRect& r) { r.OffsetRect(cx - 10 - r.right, cy - 30 - r.top); });
}
