// The main window's life: start-up, the message and command table, timers, keys and
// the ordered shutdown.

#include "NexoraSim/NexoraDlg.h"

#include "NexoraSim/ColourTable.h"
#include "NexoraSim/DlgDataLost.h"
#include "NexoraSim/NexoraDlgLaunch.h"
#include "NexoraSim/NexoraMenus.h"
#include "NexoraSim/NexoraResource.h"
#include "NexoraSim/ProgramLog.h"
#include "NexoraSim/PumpBridge.h"
#include "NexoraSim/SortingCommands.h"
#include "NexoraSim/engine/InstanceEngine.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "NexoraSim/engine/SorterModes.h"
#include "NexoraSim/services/CloseQuestions.h"
#include "NexoraSim/services/Workspace.h"
#include "Optiform/Optiform.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace nexora {

// Keys typed anywhere in the main window reach it before its controls.
class KeyFilter : public QObject {
 public:
  explicit KeyFilter(CNexoraDlg& window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !window_.GetWidget()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter is installed on the whole application and so sees the keys of other windows too.
    // Those pass untouched, which keeps typing in a separate dialog working.
    if (!widget || widget->window() != window_.GetWidget()) return false;
    return window_.PreTranslateKey(static_cast<QKeyEvent*>(event)->key());
  }

 private:
  CNexoraDlg& window_;
};

namespace {

// Room for the longest line of OpenErrorText: the spike cache's 34 characters and a number padded
// to 20 make 54.
constexpr int kMaxErrorText = 55;

bool EqualsNoCase(const CString& text, const char* other) { return strcasecmp(text.c_str(), other) == 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CNexoraDlg, CDialog)
  ON_MESSAGE(kMsgDataLoss, &CNexoraDlg::OnDataLoss)
  ON_MESSAGE(kMsgCriticalLog, &CNexoraDlg::OnCriticalLog)
  ON_MESSAGE(kMsgNoInstrumentRunning, &CNexoraDlg::OnInstrumentSilent)
  ON_MESSAGE(kMsgNetworkSilent, &CNexoraDlg::OnNetworkFailed)
  ON_MESSAGE(kMsgProcessorReport, &CNexoraDlg::OnProcessorReport)
  ON_MESSAGE(kMsgOldSystemReport, &CNexoraDlg::OnOldSystemReport)
  ON_MESSAGE(kMsgConfigurationComplete, &CNexoraDlg::OnConfigurationComplete)
  ON_MESSAGE(kMsgResetInstruments, &CNexoraDlg::OnResetMessage)
  ON_MESSAGE(WM_CLOSE_PROGRAM, &CNexoraDlg::OnCloseMessage)
  ON_MESSAGE(WM_NOTHING, &CNexoraDlg::OnNothing)
  ON_MESSAGE(WM_SET_RMS_MULTIPLIER, &CNexoraDlg::OnSetRmsMultiplier)
  ON_BN_CLICKED(IDC_RESET, &CNexoraDlg::OnResetButton)
  ON_BN_CLICKED(IDC_ADD_COMMENT, &CNexoraDlg::OnAddComment)
  ON_COMMAND(ID_ABOUT_NEXORA, &CNexoraDlg::OnAbout)
  ON_COMMAND(IDM_ABOUTBOX, &CNexoraDlg::OnAbout)
  ON_COMMAND(ID_HARDWARE_SHUTDOWN_CLOSE, &CNexoraDlg::OnHardwareClose)
  ON_COMMAND(ID_HARDWARE_STANDBY_CLOSE, &CNexoraDlg::OnHardwareClose)
  ON_COMMAND(IDC_CLOSE_APPS, &CNexoraDlg::OnCloseCommand)
  ON_COMMAND(ID_CLOSE_APPLICATIONS, &CNexoraDlg::OnCloseCommand)
  ON_MESSAGE(kMsgSortingStatus, &CNexoraDlg::OnSorterStatus)
  ON_MESSAGE(kMsgSortingStatistics, &CNexoraDlg::OnNothing)
  ON_MESSAGE(WM_PCA_PROGRESS, &CNexoraDlg::OnPcaProgressStep)
  ON_COMMAND_RANGE(ID_REBUILD_SORTING_MODEL, ID_REBUILD_SORTING_MODEL, &CNexoraDlg::OnSortingCommand)
  ON_COMMAND_RANGE(ID_LOCK_UNIT_STATISTICS, ID_CONTINUOUS_SORTING, &CNexoraDlg::OnSortingCommand)
  ON_COMMAND_RANGE(ID_BUILD_PCA, ID_ALL_PCA_SORTING, &CNexoraDlg::OnSortingCommand)
  NEXORA_LAUNCH_MESSAGE_ENTRIES
END_MESSAGE_MAP()

CNexoraDlg::CNexoraDlg(CWnd* parent) : CDialog(kNexoraTemplate, parent) {
  // The instance number comes first because the engine and the shared dialogs are both set up with
  // it.
  if (const COvoApp* app = GetOvoApp()) m_nInstance = unsigned(app->GetInstance());
  m_engine = std::make_unique<InstanceEngine>(m_nInstance);
  Optiform::Initialize(m_nInstance);  // before any shared dialog can exist
  CreateLaunchState();
}

CNexoraDlg::~CNexoraDlg() {
  // Does nothing when a close handler has already shut down; otherwise it closes the engine while
  // the members it works with are still alive.
  Shutdown();
  CDlgDataLost::DeleteAll();
}

BOOL CNexoraDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateSettings();
  SetWindowText("Nexora SIM");  // "SIM" tells the other programs the instrument is simulated
  std::vector<std::string> refusals;
  if (const CWinApp* app = AfxGetApp()) ParseCommandLine(app->Arguments(), m_network, &refusals);
  for (const std::string& refusal : refusals) MessageBox(refusal.c_str(), "Nexora", MB_OK | MB_ICONEXCLAMATION);
  m_menu.Attach(this, NexoraMenus());
  m_rateChart.SubclassDlgItem(IDC_RATE_CHART, this);
  CRect chart;
  m_rateChart.GetClientRect(&chart);
  m_rateChart.Bitmap().Resize(chart.Width(), chart.Height());

  // Everything below uses the instance's buffers, so a failed open has to leave here. The sorting,
  // the bridge and the key filter are then not made.
  if (!OpenInstance()) {
    EndDialog(IDABORT);
    return TRUE;
  }
  qzSTATUSBUFF* status = qzGetStatusBuffer(m_nInstance);
  CString systemType;
  if (const COvoApp* app = GetOvoApp()) app->GetGlobalProfileString(systemType, "", "SystemType", "");
  // Writes the flag in both cases, so that one set earlier does not outlast a changed SystemType.
  if (EqualsNoCase(systemType, "lumivo")) qzSetSystemFlags(status, qzSYSFLAG_LUMIVO_SYSTEM);
  else qzClearSystemFlags(status, qzSYSFLAG_LUMIVO_SYSTEM);

  uint32_t kindFlags = 0;
  qzGetInstrumentType(1, &kindFlags, m_nInstance);
  // Needs the instrument type read just above, and has to settle m_network before OpenInstruments
  // takes its network mode.
  ApplyNetworkDefaults(m_network, m_nInstance, (kindFlags & qzINSTTYPE_PLAYBACK_SERVER) != 0);

  qzGetWritableCfgBuffer(m_nInstance)->mainWindow = m_hWnd;
  SetStatusText("Initializing Zephon Network");
  SetStatusText("Initializing Instrument Network");
  m_engine->OpenInstruments(m_network.networkMode);

  // The bridge has to exist before CreateWork, which is handed a reference to it, and the work is
  // created before the pump starts.
  m_bridge = std::make_unique<PumpBridge>(*this);
  m_engine->CreateWork(*m_bridge, kindFlags, SortChangeLog::DefaultPath(), m_nSortLogRule);
  CreateSorting();
  // A pump that does not start is reported without ending the dialog; restoring the position and
  // adapting the menus, controls and colours are left out.
  if (!m_engine->StartPump()) {
    MessageBox("Unable to Create MMTimer", "Error", MB_OK | MB_ICONSTOP);
  } else {
    RestoreWindowPosition(this);
    PruneMenus();
    HidePlaybackControls();
    ApplyColourTable();
  }
  m_keyFilter = std::make_unique<KeyFilter>(*this);
  // Installed on the application object, so Shutdown has to remove it again before the filter is
  // destroyed with the window.
  qApp->installEventFilter(m_keyFilter.get());
  WriteProgramLog("Instance " + std::to_string(m_nInstance) + " started with the simulated instrument.");
  return TRUE;
}

bool CNexoraDlg::OpenInstance() {
  const int result = m_engine->Open();
  if (result == qzRESULT_OK) return true;
  MessageBox(OpenErrorText(result, m_nInstance).c_str(), "System Error", MB_OK | MB_ICONSTOP);
  MessageBox("Unable to allocate shared Memory", "System Error", MB_OK | MB_ICONSTOP);
  // Marks the shutdown as done, so the destructor's Shutdown returns at once instead of closing an
  // instance that was not opened.
  m_bShutDown = true;
  if (COvoApp* app = GetOvoApp()) app->MarkStartRefused();
  return false;
}

bool CNexoraDlg::IsInstanceOpen() const { return m_engine->IsOpen(); }

Pump* CNexoraDlg::GetPump() const { return m_engine->GetPump(); }

SortChangeLog* CNexoraDlg::SortLog() const { return m_engine->SortLog(); }

void CNexoraDlg::ApplyColourTable() {
  const CWinApp* app = AfxGetApp();
  qzCFGBUFF* cfg = qzGetWritableCfgBuffer(m_nInstance);
  for (const ColourTableEntry& entry : kColourTableEntries) {
    // Without an application object the table's own default text is parsed, so each listed colour
    // gets a value either way.
    const CString text = app ? app->GetProfileString("ColorTable", entry.key, entry.defaultText) : CString(entry.defaultText);
    cfg->colorTable.colors[entry.colourNumber] = ParseColor(text.c_str());
  }
}

void CNexoraDlg::PruneMenus() {
  for (UINT id : {ID_OPEN_NEV_FILE, ID_CLOSE_NEV_FILE, ID_OPEN_VIDEO_FILE, ID_CLOSE_VIDEO_FILE})
    m_menu.RemoveCommand(kMenuFile, id);
  // The default counts as any cart other than "mindara", so without a setting the Mindara item is
  // removed. That can leave a separator at the top of the menu, which goes as well.
  CString cartType = "meridane";
  if (const COvoApp* app = GetOvoApp()) app->GetGlobalProfileString(cartType, "", "CartType", "meridane");
  if (!EqualsNoCase(cartType, "mindara")) {
    m_menu.RemoveCommand(kMenuSettings, ID_MINDARA_OPTIONS);
    m_menu.RemoveLeadingSeparators(kMenuSettings);
  }
}

void CNexoraDlg::HidePlaybackControls() {
  CRect playback;
  GetDlgItem(IDC_PLAYBACK)->GetWindowRect(&playback);
  for (int id : {IDC_PLAYBACK, IDC_PLAY_SLIDER, IDC_PLAY, IDC_PAUSE, IDC_PLAY_TIME, IDC_PLAY_FILE, IDC_PLAY_LENGTH})
    GetDlgItem(id)->ShowWindow(SW_HIDE);
  // The sorting progress bar keeps its row between the status text and Reset.
  GetDlgItem(IDC_SORT_PROGRESS)->ShowWindow(SW_HIDE);
  // A negative growth: the window gives up the height of the playback group, measured before it
  // was hidden.
  GrowWindow(-playback.Height());
}

// Moves a control by dy, or by its own height when dy is 0, and returns the distance used; a
// control that does not exist gives 0. The window rectangle is in screen coordinates, so its
// corner is converted to the client coordinates that MoveWindow takes.
int CNexoraDlg::MoveControlDown(int control, int dy) {
  CWnd* item = GetDlgItem(control);
  if (!item) return 0;
  CRect rect;
  item->GetWindowRect(&rect);
  CPoint corner(rect.left, rect.top);
  ScreenToClient(&corner);
  if (dy == 0) dy = rect.Height();
  item->MoveWindow(corner.x, corner.y + dy, rect.Width(), rect.Height());
  return dy;
}

// Sized as the window's own request, which keeps a shown window whole on the screen as it grows.
void CNexoraDlg::GrowWindow(int dy) {
  const QWidget* window = GetWidget();
  SetWindowPos(nullptr, 0, 0, window->width(), window->height() + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The launch buttons' layout: every optional button that is shown opens one row.
void CNexoraDlg::InsertButtonRow(int control) {
  // The buttons from top to bottom. The shown button and those after it move down one row, and the
  // ones before it stay: for IDC_LUMIVO, it moves together with IDC_ADD_COMMENT and IDC_TAVREL. A
  // new optional button needs its place in this list, since a control not found here opens no row.
  static constexpr int kOrder[] = {IDC_THRESHOLDING, IDC_IMPEDANCE, IDC_CROSSTALK, IDC_NTRODE, IDC_PULSEWIRE,
                                   IDC_OSCILLOSCOPE, IDC_FILTER_EDITOR, IDC_LUMIVO, IDC_ADD_COMMENT, IDC_TAVREL};
  static constexpr int kBelow[] = {IDC_RATE_LABEL, IDC_DATA_RATE, IDC_RATE_UNIT, IDC_RATE_CHART, IDC_FULL_SCALE,
                                   IDC_HALF_SCALE, IDC_ZERO_SCALE, IDC_STATUS, IDC_SORT_PROGRESS, IDC_RESET,
                                   IDC_SENT_LABEL, IDC_SENT, IDC_RECEIVED_LABEL, IDC_RECEIVED};
  const auto first = std::find(std::begin(kOrder), std::end(kOrder), control);
  if (first == std::end(kOrder)) return;
  for (auto it = first; it != std::end(kOrder); ++it) MoveControlDown(*it, 0);
  CRect row;
  GetDlgItem(IDC_TAVREL)->GetWindowRect(&row);
  // Everything below the buttons moves by one common distance, the height of the last button, and
  // the window grows by the same amount so that the lowest controls stay inside.
  for (int id : kBelow) MoveControlDown(id, row.Height());
  GetDlgItem(IDC_SORT_PROGRESS)->ShowWindow(SW_HIDE);
  GrowWindow(row.Height());
}

void CNexoraDlg::ShowLaunchButton(int program, int control, bool hide) {
  CWnd* button = GetDlgItem(control);
  if (!button) return;
  // The comment button belongs to no program, so it is shown without asking whether one is
  // installed, and its program number 0 is not looked up. Any other button needs its program
  // installed and hide false.
  if (control == IDC_ADD_COMMENT || (!hide && IsProgramInstalled(program))) {
    InsertButtonRow(control);
    button->ShowWindow(SW_SHOW);
  } else {
    button->ShowWindow(SW_HIDE);
    // The Windows menu uses the button's control id as its command id, so one number removes the
    // matching item.
    m_menu.RemoveCommand(kMenuWindows, UINT(control));
  }
}

LRESULT CNexoraDlg::OnConfigurationComplete(WPARAM instrument, LPARAM) {
  // Arranging runs once, because each shown button opens a new row and a second pass would push
  // the layout down again. The channel count below is made for every such message.
  if (!m_bButtonsArranged) {
    m_bButtonsArranged = true;
    uint32_t kindFlags = 0;
    qzGetInstrumentType(1, &kindFlags, m_nInstance);
    static constexpr std::pair<int, int> kOptional[] = {
        {6, IDC_THRESHOLDING}, {10, IDC_IMPEDANCE}, {11, IDC_CROSSTALK}, {12, IDC_NTRODE},
        {14, IDC_PULSEWIRE},   {15, IDC_OSCILLOSCOPE}, {16, IDC_FILTER_EDITOR}, {0, IDC_ADD_COMMENT},
        {17, IDC_LUMIVO}};
    for (const auto& [program, control] : kOptional) ShowLaunchButton(program, control, false);
    // The last argument means hide: this button appears only when the instrument type carries the
    // player flag.
    ShowLaunchButton(13, IDC_TAVREL, (kindFlags & qzINSTTYPE_PLAYER) == 0);
    Invalidate();
    ShowWindow(SW_SHOW);
  }
  CountChannelKinds(uint32_t(instrument));
  return 0;
}

// Turns a failed open into one line of text. The buffer cases print 0 as their handle, the mutex
// case prints the instance number, and an unknown result prints its own code. The number is
// left-aligned and padded, so instance 2 gives "Cannot open instance 2" followed by 19 spaces.
std::string CNexoraDlg::OpenErrorText(int result, unsigned instance) {
  const char* format = nullptr;
  int value = result;
  switch (result) {
    case qzRESULT_REC_BUFFER: format = "Receive buffer handle: %-20d"; value = 0; break;
    case qzRESULT_XMT_GLOBAL: format = "Global transmit buffer handle: %-20d"; value = 0; break;
    case qzRESULT_XMT_LOCAL: format = "Local transmit buffer handle: %-20d"; value = 0; break;
    case qzRESULT_CFG_BUFFER: format = "Shared config buffer handle: %-20d"; value = 0; break;
    case qzRESULT_STATUS_BUFFER: format = "Shared pc status buffer handle: %-20d"; value = 0; break;
    case qzRESULT_SPK_BUFFER: format = "Shared spike cache buffer handle: %-20d"; value = 0; break;
    case qzRESULT_SIGNAL_EVENT: return "Couldn't create shared event signal.";
    case qzRESULT_MUTEX: format = "Cannot open instance %-20d"; value = int(instance); break;
    default: format = "Unknown qzopen error: %-20d"; break;
  }
  char text[kMaxErrorText + 1];
  // snprintf cuts a longer text at the buffer's end and still terminates it.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- closing ----

void CNexoraDlg::OnCancel() {
  uint32_t kindFlags = 0;
  // A closed instance is not asked for its type. The hardware close is taken only when both the
  // playback server and the Halvix flag are set.
  if (IsInstanceOpen() && qzGetInstrumentType(1, &kindFlags, m_nInstance) == 0 &&
      (kindFlags & qzINSTTYPE_PLAYBACK_SERVER) && (kindFlags & qzINSTTYPE_HALVIX)) {
    OnHardwareClose();
    return;
  }
  SaveWindowPosition(this);
  SaveWorkspace();
  // Position and workspace are saved before the question, so they are kept even when the operator
  // decides to stay.
  if (!ConfirmClose()) return;
  Shutdown();
}

void CNexoraDlg::OnHardwareClose() {
  SaveWindowPosition(this);
  SaveWorkspace();
  if (!ConfirmClose()) return;
  Shutdown();
}

void CNexoraDlg::OnCloseCommand() { OnCancel(); }

LRESULT CNexoraDlg::OnCloseMessage(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}

// The same steps as an ordinary close without ConfirmClose. The application runs it on a
// termination signal, when nobody may be there to answer.
void CNexoraDlg::CloseWithoutQuestions() {
  SaveWindowPosition(this);
  SaveWorkspace();
  Shutdown();
}

void CNexoraDlg::Shutdown() {
  // Reached from the close handlers and again from the destructor; the flag lets the work happen
  // once.
  if (m_bShutDown) return;
  // The engine is handed the last steps to run as part of its own closing, and its result decides
  // whether the shutdown is logged.
  const bool closed = m_engine->Close([this] {
    SetStatusText("Shutting Down");
    m_filterEditor->End();
    // Background file work may still read the instance.
    QThreadPool::globalInstance()->waitForDone();
  });
  if (closed) WriteProgramLog("Instance " + std::to_string(m_nInstance) + " shut down.");
  m_bShutDown = true;
  if (m_keyFilter) qApp->removeEventFilter(m_keyFilter.get());
  KillTimer(kTimerRecordingWatch);
  // The destructor can come here without a widget, and then there is no dialog to end.
  if (GetWidget()) EndDialog(IDCANCEL);
}

// ---- keys, timers, commands ----

bool CNexoraDlg::PreTranslateKey(int key) {
  // True means the key is used up. Escape and Enter are swallowed so that they neither cancel the
  // main window nor press its default button.
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
  const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
  if (!digit && !letter) return false;
  // Starts a comment with the typed character: the A key arrives as 65, which is 'A'. The key
  // counts as used even when no comment dialog opens.
  OpenCommentDialog(char(key));  // Qt's key codes of letters are the upper-case characters
  return true;
}

void CNexoraDlg::OnTimer(UINT_PTR id) {
  // The launch timers are asked first, and one they claim goes no further. Any other id also
  // reaches the sorting, the recording watch's included.
  if (OnLaunchTimer(id)) return;
  if (id == kTimerRecordingWatch) RecordingWatchExpired();
  if (m_sorting && IsInstanceOpen()) m_sorting->OnTimer(id);
  CDialog::OnTimer(id);
}

// The recording program stopped confirming its recording: every running instrument is
// told to stop.
void CNexoraDlg::RecordingWatchExpired() {
  // Stops the timer first, so the watch fires once per start. With no open instance or no
  // recording there is nothing left to stop.
  KillTimer(kTimerRecordingWatch);
  if (!IsInstanceOpen() || !qzIsRecording(m_nInstance)) return;
  SendStopRecording(m_nInstance, qzFILECFG_TIMEDOUT);
  SetStatusText("Running - Timed Out");
}

LRESULT CNexoraDlg::OnSetRmsMultiplier(WPARAM bits, LPARAM) {
  // The message carries the bits of a float, not a rounded number, so they are copied unchanged:
  // 0x40A00000 becomes 5.0. A value that AcceptableRmsMultiplier refuses is dropped, and the
  // sender gets 0 in either case.
  const uint32_t word = uint32_t(bits & 0xFFFFFFFFu);
  float multiplier = 0;
  std::memcpy(&multiplier, &word, sizeof multiplier);
  if (IsInstanceOpen() && AcceptableRmsMultiplier(multiplier)) qzSetRmsMultiplier(multiplier, m_nInstance);
  return 0;
}

void CNexoraDlg::OnAbout() {
  CDlgAbout about(this);
  about.DoModal();
}


}  // namespace nexora
