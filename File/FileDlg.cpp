/*
 * Runs the recording window around a Recorder that makes the decisions. Handlers pass buttons,
 * timers and posted messages to the recorder, which works on the window through ReadForm,
 * ShowForm, ShowView, MessageBox and their neighbours. A data thread posts to the window, so the
 * recorder is opened before that thread starts, and the thread is stopped before the window goes.
 * Plain files and sessions use different templates, and shared code skips many controls that its
 * layout lacks. The end comes through EndRecorderWindow or CloseWithoutWindow, whichever is first,
 * with m_ended shared between them.
 */
#include "File/FileDlg.h"

#include "File/FileIcons.h"
#include "File/FileResource.h"
#include "File/core/FileNames.h"
#include "File/core/RemoteControl.h"
#include "File/core/StorageOptions.h"
#include "instlib/app/DlgAbout.h"
#include "platform/ui/ControlBars.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TerminationSignals.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

using filecore::Layout;

namespace {

// OnSysCommand takes 16 to 31 as about, because Windows uses the low four bits of a system
// command's id itself: 0x10 to 0x1F are one command.
constexpr UINT kAboutCommand = 16;         // the system menu's about item
constexpr UINT kLastAboutCommand = 31;
constexpr uint32_t kFileProgram = 5;       // the launcher's number of this program
constexpr int kPatientLimits[][2] = {{IDC_PATIENT_ID, 50}, {IDC_PATIENT_FIRST, 50}, {IDC_PATIENT_MI, 1},
                                     {IDC_PATIENT_LAST, 50}, {IDC_DOB_MONTH, 2},    {IDC_DOB_DAY, 2},
                                     {IDC_DOB_YEAR, 4}};

// The recorder names box styles and answers with its own constants, and MessageBox passes them on
// without translation. The build stops here if a value drifts apart.
static_assert(filecore::box::kYesNo == MB_YESNO && filecore::box::kIconWarning == MB_ICONWARNING &&
              filecore::box::kIconQuestion == MB_ICONQUESTION && filecore::box::kDefaultSecond == MB_DEFBUTTON2 &&
              filecore::box::kYes == IDYES && filecore::box::kNo == IDNO);

// The constructor calls this with setup.layout while initialising the base class, before setup is
// moved into the recorder.
const DialogTemplate& TemplateOf(Layout layout) {
  return layout == Layout::Files ? kFilesTemplate : kSessionsTemplate;
}

}  // namespace

// WM_USER carries a wait code for the recorder, WM_FILE_DEFERRED starts work it has waiting. The
// file name, number and seconds are taken over when their edit loses the focus, not at each key;
// the seconds share a handler with their check box.
BEGIN_MESSAGE_MAP(CFileDlg, CDialog)
  ON_MESSAGE(WM_USER, &CFileDlg::OnUser)
  ON_MESSAGE(WM_FILE_DEFERRED, &CFileDlg::OnDeferred)
  ON_BN_CLICKED(IDC_START, &CFileDlg::OnStart)
  ON_BN_CLICKED(IDC_PAUSE, &CFileDlg::OnPause)
  ON_BN_CLICKED(IDC_STOP, &CFileDlg::OnStop)
  ON_BN_CLICKED(IDC_BROWSE, &CFileDlg::OnBrowse)
  ON_EN_KILLFOCUS(IDC_FILE_NAME, &CFileDlg::OnFileNameKillFocus)
  ON_EN_KILLFOCUS(IDC_FILE_NUMBER, &CFileDlg::OnFileNumberKillFocus)
  ON_BN_CLICKED(IDC_AUTO_INCREMENT, &CFileDlg::OnAutoIncrement)
  ON_BN_CLICKED(IDC_RECORD_FOR, &CFileDlg::OnRecordFor)
  ON_EN_KILLFOCUS(IDC_RECORD_FOR_SECONDS, &CFileDlg::OnRecordFor)
  ON_BN_CLICKED(IDC_REMOTE_ENABLED, &CFileDlg::OnRemoteEnabled)
  ON_CBN_SELCHANGE(IDC_FORMAT, &CFileDlg::OnFormatChanged)
  ON_BN_CLICKED(IDC_REMOTE_SETUP, &CFileDlg::OnRemoteSetup)
  ON_BN_CLICKED(IDC_FORMAT_HELP, &CFileDlg::OnFileTypeHelp)
  ON_BN_CLICKED(IDC_TRACKER_INFO, &CFileDlg::OnTrackerInfo)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILE_OPTIONS, &CFileDlg::OnFileOptionItemChanged)
  ON_COMMAND(ID_NEW_SESSION, &CFileDlg::OnNewSession)
  ON_COMMAND(ID_STORAGE_OPTIONS, &CFileDlg::OnStorageOptions)
  ON_COMMAND(ID_ABOUT, &CFileDlg::OnAbout)
  ON_COMMAND(ID_APP_EXIT, &CFileDlg::OnExit)
END_MESSAGE_MAP()

CFileDlg::CFileDlg(filecore::RecorderSetup setup, filecore::FileSettings settings, filecore::FileCommandLine commandLine,
                   filecore::RecorderServices services, CWnd* parent)
    : CDialog(TemplateOf(setup.layout), parent),
      m_settings(std::move(settings)),
      m_commandLine(std::move(commandLine)),
      m_recorder(std::make_unique<filecore::Recorder>(*this, std::move(setup), std::move(services))) {}

CFileDlg::~CFileDlg() {
  // The data thread posts to this window: it ends before the window does.
  m_dataThread.Stop();
}

// The order matters. The tool bar comes first, as it moves the controls. The recorder must be open
// before the option list, the format list and ShowView read it. The data thread starts only when
// these are filled, since its messages lead straight to the recorder, and the window position is
// restored before RegisterWorkspaceWindow reports the rectangle.
BOOL CFileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateLoadBar();
  m_menu.LoadMenu(kFileMenu);
  SetMenu(&m_menu);
  // A later start that finds the program running needs this window to bring it to the front.
  CInstanceChecker::SetRunningWindow(m_hWnd);
  RegisterFileIcons();
  SetIcon(LoadIcon(IDR_MAINFRAME), TRUE);  // what the desktop shows of it, minimised too
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  if (CMenu* system = GetSystemMenu(FALSE)) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, kAboutCommand, "&About File...");
  }
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(IDC_FILE_NAME))) edit->LimitText(int(filecore::kFileNameChars));
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(IDC_FILE_NUMBER))) edit->LimitText(3);
  if (m_recorder->GetLayout() == Layout::Sessions) {
    for (const auto& [id, limit] : kPatientLimits)
      if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->LimitText(limit);
  }
  m_quitKey = new QShortcut(QKeySequence(QStringLiteral("Alt+Q")), GetWidget());
  QObject::connect(m_quitKey, &QShortcut::activated, m_quitKey, [this] { EndRecorderWindow(); });

  m_pathDisplay.SubclassDlgItem(IDC_PATH_DISPLAY, this);
  m_recorder->Open(m_settings, m_commandLine);
  BuildFileOptions();
  ShowView(m_recorder->View());
  FillFormatList();
  ShowButtonIcons();
  ShowForm(m_recorder->Form());
  m_dataThread.Start(m_hWnd);
  RestoreWindowPosition(this);
  RegisterWorkspaceWindow();
  return TRUE;
}

// The receive ring's load level in a tool bar above the controls, which move down for it.
void CFileDlg::CreateLoadBar() {
  m_loadBar.SetOwner(this);
  if (!m_loadBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), AFX_IDW_TOOLBAR)) return;
  QWidget* widget = GetWidget();
  const int height = m_loadBar.GetBarHeight();
  // Direct children only: deeper widgets move along with their parents and would otherwise shift
  // twice.
  for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != m_loadBar.GetWidget()) child->move(child->x(), child->y() + height);
  // Equal limits mean a fixed height, which resize could not exceed, so the limit itself must grow
  // by the bar.
  if (widget->minimumHeight() == widget->maximumHeight())
    widget->setFixedHeight(widget->height() + height);
  else
    widget->resize(widget->width(), widget->height() + height);
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
}

// Record, pause and stop pictures; sessions pause with the stop picture (a pause ends the
// piece), and plain files of the first format, which cannot pause, show it crossed out.
void CFileDlg::ShowButtonIcons() {
  RegisterFileIcons();
  const bool files = m_recorder->GetLayout() == Layout::Files;
  const std::pair<int, UINT> icons[] = {
      {IDC_START, IDI_RECORD},
      {IDC_PAUSE, files ? (m_recorder->FileType() == 0 ? IDI_NO_PAUSE : IDI_PAUSE) : IDI_STOP},
      {IDC_STOP, files ? IDI_STOP : IDI_PAUSE},
      {IDC_TRACKER_INFO, IDI_TRACKER}};
  for (const auto& [id, icon] : icons)
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetIcon(LoadIcon(icon));
}

// The index in this list is the format number: ReadForm and OnFormatChanged hand GetCurSel to the
// recorder unchanged. The names must therefore stay in the order FormatNames gives them, unsorted.
void CFileDlg::FillFormatList() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
  if (!combo) return;
  combo->ResetContent();
  for (const std::string& name : m_recorder->FormatNames()) combo->AddString(name.c_str());
  combo->SetCurSel(m_recorder->Form().format);
}

// ---- the file options list (plain files) ----

namespace {
constexpr COLORREF kUnavailableText = RGB(0xB4, 0xB4, 0xB4);
constexpr COLORREF kAvailableText = RGB(0, 0, 0);
constexpr int kEventRows = 2;  // item data of a group row: 1 + the group's number
}  // namespace

void CFileDlg::BuildFileOptions() {
  if (m_recorder->GetLayout() != Layout::Files) return;
  if (!m_fileOptions.IsWindow()) m_fileOptions.SubclassDlgItem(IDC_FILE_OPTIONS, this);
  m_fileOptions.DeleteAllItems();
  while (m_fileOptions.GetColumnCount() > 0) m_fileOptions.DeleteColumn(0);
  m_fileOptions.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The widths are those of the dialog font the layout was made for (6 pixels a character
  // on a screen of 96 dots per inch), scaled to the font drawn here.
  const double scale = DialogBaseUnits().cx / 6.0;
  // Example: with characters 8 pixels wide the scale is 8 / 6 = 1.33, so the type column gets 86 *
  // 1.33, cut to 114 pixels, and this one 22.
  m_fileOptions.InsertColumn(0, "", LVCFMT_LEFT, int(17 * scale));
  m_fileOptions.InsertColumn(1, "Type", LVCFMT_LEFT, int(86 * scale));
  m_fileOptions.InsertColumn(2, "Ext", LVCFMT_LEFT, int(30 * scale));
  const std::pair<const char*, LPARAM> events[] = {{"Spike Events", 0}, {"External Events", 1}};
  for (const auto& [name, data] : events) {
    const int row = m_fileOptions.InsertItem(m_fileOptions.GetItemCount(), "", data);
    m_fileOptions.SetItemText(row, 1, name);
    m_fileOptions.SetItemText(row, 2, "nev");
  }
  const filecore::RecorderView& view = m_recorder->View();
  // Absent groups get no row, so a row number says nothing about the group; the item data does.
  // Group index 4 has extension ns5 and data 2 + 4 = 6, whatever row it lands in.
  for (int g = 0; g < int(view.groups.size()); ++g) {
    if (!view.groups[g].present) continue;
    const int row = m_fileOptions.InsertItem(m_fileOptions.GetItemCount(), "", LPARAM(kEventRows + g));
    m_fileOptions.SetItemText(row, 1, view.groups[g].label.c_str());
    m_fileOptions.SetItemText(row, 2, ("ns" + std::to_string(g + 1)).c_str());
  }
}

// Brings checks and colours in line with the view. SetCheck raises the same notification as a
// click, and OnFileOptionItemChanged answers that with ShowView, which ends here again;
// m_showingOptions breaks this circle.
void CFileDlg::ShowFileOptions(const filecore::RecorderView& view) {
  if (!m_fileOptions.IsWindow()) return;
  m_showingOptions = true;
  m_fileOptions.EnableWindow(view.listEnabled);
  for (int row = 0; row < m_fileOptions.GetItemCount(); ++row) {
    const auto data = int(m_fileOptions.GetItemData(row));
    const bool group = data >= kEventRows;
    // Event rows are available whenever the list is, and their checks live in this window, in
    // m_eventRows. Group rows take both from the view, at index data - 2.
    const bool available = view.listEnabled && (!group || view.groups[data - kEventRows].available);
    const bool checked = group ? view.groups[data - kEventRows].checked : m_eventRows[data];
    m_fileOptions.SetRowTextColor(row, available ? kAvailableText : kUnavailableText);
    if (bool(m_fileOptions.GetCheck(row)) != checked) m_fileOptions.SetCheck(row, checked);
  }
  m_showingOptions = false;
}

void CFileDlg::OnFileOptionItemChanged(NMHDR* header, LRESULT*) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (m_showingOptions || !(change->uChanged & LVIF_STATE)) return;
  // Selection and focus changes arrive here too. The check box is held in the state-image bits,
  // 0x1000 clear and 0x2000 ticked: a tick gives 0x1000 ^ 0x2000 = 0x3000, which the mask 0xF000
  // keeps, while selecting a row changes only 0x2 and is dropped.
  if (((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  const int row = change->iItem;
  const int data = int(m_fileOptions.GetItemData(row));
  const bool checked = m_fileOptions.GetCheck(row);
  if (data < kEventRows) m_eventRows[data] = checked;
  // An unavailable row gets its stored check back from the view the recorder shows.
  m_recorder->OnFileOptionChanged(data, checked);
  ShowView(m_recorder->View());
}

// Records in the status buffer where the window stands. The entry returned is kept, because
// EndRecorderWindow needs it to clear the same one. Without a status buffer the window stays
// unlisted.
void CFileDlg::RegisterWorkspaceWindow() {
  qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  if (!status) return;
  CRect rect;
  GetWindowRect(&rect);
  m_workspaceEntry = qzSetWorkspaceWindow(status, m_workspaceEntry, kFileProgram, UINT32_MAX, rect.left, rect.top,
                                          rect.right, rect.bottom);
}

// ---- closing ----

void CFileDlg::OnOK() {
  // Enter lands in OnOK, where the base class would end the dialog. Moving the focus to Start
  // keeps the window open and makes a file name, number or seconds being typed lose the focus, so
  // its handler takes the entry over.
  if (CWnd* start = GetDlgItem(IDC_START)) start->SetFocus();
}

// The question belongs here and not in EndRecorderWindow, which termination signals call as well.
void CFileDlg::OnClose() {
  if (!m_recorder->ConfirmClose()) return;
  EndRecorderWindow();
}

// The flag is set first, so a call that arrives while closing returns at once. The recorder closes
// before the thread stops; the settings are saved after that but before EndDialog, while the
// window still exists for SaveWindowPosition to measure.
void CFileDlg::EndRecorderWindow() {
  if (m_ended) return;
  m_ended = true;
  m_recorder->Close();
  m_dataThread.Stop();
  for (CDialog* window : {static_cast<CDialog*>(&m_criticalNotice), static_cast<CDialog*>(&m_failureNotice),
                          static_cast<CDialog*>(&m_storageAlert)})
    if (window->IsWindow()) window->DestroyWindow();
  for (CDialog* modal : {static_cast<CDialog*>(&m_trackerInfo), static_cast<CDialog*>(&m_fileTypeHelp)})
    if (modal->IsWindow()) modal->EndDialog(IDCANCEL);
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(0)) qzClearWorkspaceWindow(status, m_workspaceEntry);
  SaveSettings();
  EndDialog(IDCANCEL);
}

// The way out when the program ends without its windows. It shares m_ended with EndRecorderWindow,
// so only the first of the two acts. The recorder's settings are saved, the window position is
// not.
void CFileDlg::CloseWithoutWindow() {
  if (m_ended) return;
  m_ended = true;
  m_recorder->CloseWithoutWindow();
  SaveRecorderSettings();
}

void CFileDlg::SaveSettings() {
  SaveWindowPosition(this);
  SaveRecorderSettings();
}

// Takes the settings from the recorder, not from m_settings, with which it was opened. The store
// is chosen by instance, 0 when there is no application object.
void CFileDlg::SaveRecorderSettings() {
  filecore::ProfileSettingsStore store("File", unsigned(GetOvoApp() ? GetOvoApp()->GetInstance() : 0));
  filecore::SaveFileSettings(store, m_recorder->CurrentSettings(), m_recorder->GetLayout());
}

// ---- messages ----

LRESULT CFileDlg::OnUser(WPARAM code, LPARAM) {
  // The data thread's pending mark is cleared only when the recorder returns true; OnDeferred
  // follows the same rule.
  if (m_recorder->OnWait(int(code))) m_dataThread.ClearPending();
  return 0;
}

LRESULT CFileDlg::OnDeferred(WPARAM, LPARAM) {
  if (m_recorder->RunDeferred()) m_dataThread.ClearPending();
  return 0;
}

void CFileDlg::OnTimer(UINT_PTR id) { m_recorder->OnTimer(unsigned(id)); }

void CFileDlg::OnBrowse() {
  if (m_recorder->GetLayout() == Layout::Sessions) {
    CFolderDialog dialog("Please select a folder and press 'OK'.", m_recorder->Form().storageFolder.c_str(), this,
                         BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE);
    if (dialog.DoModal() != IDOK) return;
    SetDlgItemText(IDC_FILE_NAME, dialog.GetFolderPath().c_str());
  } else {
    CFileDialog dialog(FALSE, nullptr, m_recorder->Form().fileName.c_str(), OFN_HIDEREADONLY,
                       "Neural Event + Sample Group files (*.nev; *.ns*)|*.nev; *.ns*||", this);
    if (dialog.DoModal() != IDOK) return;
    SetDlgItemText(IDC_FILE_NAME, dialog.GetPathName().c_str());
  }
  // Text set by code does not go through a focus change, so the recorder is told here directly.
  m_recorder->OnFileNameChanged();
}

void CFileDlg::OnFormatChanged() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
  if (!combo) return;
  m_recorder->OnFormatSelected(combo->GetCurSel());
  ShowButtonIcons();
  // The format is kept at once.
  filecore::ProfileSettingsStore store("File", unsigned(GetOvoApp() ? GetOvoApp()->GetInstance() : 0));
  // Each layout has its own entry, so choosing a session format does not overwrite the one kept
  // for plain files.
  if (m_recorder->GetLayout() == Layout::Files)
    store.WriteInt("Options", "FileType", uint32_t(m_recorder->FileType()));
  else
    store.WriteInt("Options", "TocType", uint32_t(m_recorder->TocType()));
}

void CFileDlg::OnStorageOptions() {
  const filecore::SpikeLoad& load = m_recorder->MeasuredSpikeLoad();
  // The split calculator needs a data rate, which is worked out from the measured spike load, the
  // spike length and the sampled channels. Until the load is usable the box is not opened.
  if (!load.Usable()) {
    ShowMessageBox(this, filecore::kSpikeLoadPendingText, nullptr, MB_OK);
    return;
  }
  uint32_t spikeLength = 0, pretrigger = 0, rate = 0;
  qzGetSpikeLength(&spikeLength, &pretrigger, &rate);
  const uint32_t rateKb = filecore::RateKilobytes(
      filecore::RecordingBytesPerSecond(load, spikeLength, filecore::SampledChannelsOfInstance()));
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  const bool rawChoice = status && (qzGetSystemFlags(status) & qzSYSFLAG_LUMIVO_SYSTEM);
  const filecore::FileSettings current = m_recorder->CurrentSettings();
  TrainOptsDlg dialog(current, rateKb, rawChoice, this);
  if (dialog.DoModal() != IDOK) return;
  m_recorder->OnStorageOptionsChanged(dialog.Settings());
}

void CFileDlg::OnRemoteSetup() {
  filecore::FileSettings settings = m_recorder->CurrentSettings();
  filecore::RemoteSettings& remote = settings.remote;
  // The order matches the rows of the dialog: start, stop, pause on, pause off. The pointers lead
  // into the local copy of the settings, so Cancel leaves the recorder's rules as they were.
  filecore::RemoteRule* rules[] = {&remote.start, &remote.stop, &remote.pauseOn, &remote.pauseOff};
  CRemoteCtrlDlg dialog(this);
  for (int r = 0; r < 4; ++r) {
    dialog.m_strMask[r] = filecore::HexText(rules[r]->mask);
    dialog.m_strValue[r] = filecore::HexText(rules[r]->value);
    dialog.m_nMode[r] = rules[r]->mode;
  }
  dialog.m_bEnabled = remote.enabled;
  // Sessions have no pause: their rows stop, start a new session and resume.
  if (m_recorder->GetLayout() == Layout::Sessions) dialog.m_rowLabels = {"Start", "New Session", "Stop", "Resume"};
  if (dialog.DoModal() != IDOK) return;
  for (int r = 0; r < 4; ++r) {
    rules[r]->mask = filecore::ParseHex(dialog.m_strMask[r].c_str());
    rules[r]->value = filecore::ParseHex(dialog.m_strValue[r].c_str());
    rules[r]->mode = dialog.m_nMode[r];
  }
  remote.enabled = dialog.m_bEnabled != 0;
  m_recorder->SetRemoteSettings(remote);
  if (!remote.enabled) ShowMessageBox(this, filecore::kRemoteDisabledText, "Warning", MB_OK | MB_ICONWARNING);
}

void CFileDlg::OnFileTypeHelp() {
  // The box is a member and can be open only once, so a second call while it runs is dropped;
  // OnTrackerInfo does the same.
  if (m_fileTypeHelp.IsWindow()) return;
  m_fileTypeHelp.SetTitle("File Type Information");
  m_fileTypeHelp.SetIconByStyle(MB_ICONINFORMATION);
  m_fileTypeHelp.SetText(FileTypeHelpText(m_recorder->GetLayout() == Layout::Sessions));
  m_fileTypeHelp.DoModal();
}

void CFileDlg::OnTrackerInfo() {
  if (m_trackerInfo.IsWindow()) return;
  ShowTracker(m_recorder->View());
  m_trackerInfo.DoModal();
}

// The "s" button shows while a video-tracking program is known; its box follows what the
// recorder knows of the program while open and closes when the button hides.
void CFileDlg::ShowTracker(const filecore::RecorderView& view) {
  if (CWnd* button = GetDlgItem(IDC_TRACKER_INFO)) button->ShowWindow(view.trackerButton ? SW_SHOW : SW_HIDE);
  if (!view.trackerButton) {
    if (m_trackerInfo.IsWindow()) m_trackerInfo.EndDialog(IDCANCEL);
    return;
  }
  // ShowView comes through here at each update, so an open box follows the recorder; a closed one
  // just stores the texts.
  const filecore::Recorder::Tracker& tracker = m_recorder->TrackerInfo();
  m_trackerInfo.SetFileName(tracker.fileName);
  m_trackerInfo.SetUserName(tracker.userName);
  m_trackerInfo.SetVideoSource(tracker.videoSource);
  m_trackerInfo.SetStatus(tracker.status);
}

void CFileDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if (id >= kAboutCommand && id <= kLastAboutCommand)
    OnAbout();
  else
    CDialog::OnSysCommand(id, lParam);
}

void CFileDlg::OnAbout() {
  CDlgAbout about(this);
  about.DoModal();
}

// ---- IRecorderWindow ----

void CFileDlg::ReadForm(filecore::RecorderForm& form) {
  // Fields that the layout lacks keep what the caller's form held: sessions leave the file number
  // alone, plain files the patient data. The file name edit holds the storage folder in sessions.
  CString text;
  GetDlgItemText(IDC_FILE_NAME, text);
  (m_recorder->GetLayout() == Layout::Files ? form.fileName : form.storageFolder) = text.c_str();
  GetDlgItemText(IDC_DESCRIPTION, text);
  form.description = text.c_str();
  form.recordFor = IsDlgButtonChecked(IDC_RECORD_FOR) == BST_CHECKED;
  form.recordForSeconds = GetDlgItemInt(IDC_RECORD_FOR_SECONDS, nullptr, FALSE);
  form.remoteEnabled = IsDlgButtonChecked(IDC_REMOTE_ENABLED) == BST_CHECKED;
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))) form.format = combo->GetCurSel();
  if (m_recorder->GetLayout() == Layout::Files) {
    GetDlgItemText(IDC_FILE_NUMBER, text);
    form.fileNumber = text.c_str();
    form.autoIncrement = IsDlgButtonChecked(IDC_AUTO_INCREMENT) == BST_CHECKED;
    return;
  }
  form.disableSplitting = IsDlgButtonChecked(IDC_DISABLE_SPLITTING) == BST_CHECKED;
  filewriters::SessionInfo& p = form.patient;
  // ShowForm has the same table for the other direction. A new patient field belongs in both, and
  // in ShowView's list of entries to enable.
  const std::pair<int, std::string*> fields[] = {{IDC_PATIENT_ID, &p.id},     {IDC_PATIENT_FIRST, &p.first},
                                                 {IDC_PATIENT_MI, &p.middleInitial}, {IDC_PATIENT_LAST, &p.last},
                                                 {IDC_DOB_MONTH, &p.month},   {IDC_DOB_DAY, &p.day},
                                                 {IDC_DOB_YEAR, &p.year},     {IDC_INSTITUTION, &p.institution}};
  for (const auto& [id, field] : fields) {
    GetDlgItemText(id, text);
    *field = text.c_str();
  }
}

void CFileDlg::ShowForm(const filecore::RecorderForm& form) {
  if (!IsWindow()) return;
  const bool files = m_recorder->GetLayout() == Layout::Files;
  SetDlgItemText(IDC_FILE_NAME, (files ? form.fileName : form.storageFolder).c_str());
  SetDlgItemText(IDC_DESCRIPTION, form.description.c_str());
  CheckDlgButton(IDC_RECORD_FOR, form.recordFor ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(IDC_RECORD_FOR_SECONDS, form.recordForSeconds, FALSE);
  CheckDlgButton(IDC_REMOTE_ENABLED, form.remoteEnabled ? BST_CHECKED : BST_UNCHECKED);
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))) combo->SetCurSel(form.format);
  if (files) {
    SetDlgItemText(IDC_FILE_NUMBER, form.fileNumber.c_str());
    CheckDlgButton(IDC_AUTO_INCREMENT, form.autoIncrement ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  CheckDlgButton(IDC_DISABLE_SPLITTING, form.disableSplitting ? BST_CHECKED : BST_UNCHECKED);
  const filewriters::SessionInfo& p = form.patient;
  const std::pair<int, const std::string*> fields[] = {{IDC_PATIENT_ID, &p.id},     {IDC_PATIENT_FIRST, &p.first},
                                                       {IDC_PATIENT_MI, &p.middleInitial}, {IDC_PATIENT_LAST, &p.last},
                                                       {IDC_DOB_MONTH, &p.month},   {IDC_DOB_DAY, &p.day},
                                                       {IDC_DOB_YEAR, &p.year},     {IDC_INSTITUTION, &p.institution}};
  for (const auto& [id, field] : fields) SetDlgItemText(id, field->c_str());
}

// Writes the whole view each time instead of the differences, so a caller only has to pass the
// recorder's current one. The checks of Start and Pause are set too, so a pressed button returns
// to the state the recorder gives it.
void CFileDlg::ShowView(const filecore::RecorderView& view) {
  if (!IsWindow()) return;
  SetWindowText(view.title.c_str());
  auto button = [this](int id, bool checked, bool enabled) {
    CWnd* control = GetDlgItem(id);
    if (!control) return;
    if (auto* check = dynamic_cast<CButton*>(control)) check->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    control->EnableWindow(enabled);
  };
  button(IDC_START, view.startChecked, view.startEnabled);
  button(IDC_PAUSE, view.pauseChecked, view.pauseEnabled);
  if (CWnd* stop = GetDlgItem(IDC_STOP)) stop->EnableWindow(view.stopEnabled);
  for (int id : {IDC_BROWSE, IDC_FILE_NAME, IDC_DESCRIPTION, IDC_FORMAT, IDC_PATIENT_ID, IDC_PATIENT_FIRST,
                 IDC_PATIENT_MI, IDC_PATIENT_LAST, IDC_DOB_MONTH, IDC_DOB_DAY, IDC_DOB_YEAR, IDC_INSTITUTION})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(view.entriesEnabled);
  for (int id : {IDC_RECORD_FOR, IDC_RECORD_FOR_SECONDS})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(view.recordForEnabled);
  if (CWnd* number = GetDlgItem(IDC_FILE_NUMBER)) number->EnableWindow(view.numberEnabled);
  ShowTracker(view);
  m_menu.EnableMenuItem(ID_STORAGE_OPTIONS, MF_BYCOMMAND | (view.optionsEnabled ? MF_ENABLED : MF_GRAYED));
  const std::pair<int, const std::string*> texts[] = {
      {IDC_ELAPSED, &view.elapsed},         {IDC_RECORDED, &view.recorded},       {IDC_SPIKE_COUNT, &view.spikeCount},
      {IDC_PACKET_COUNT, &view.packetCount}, {IDC_FILE_SIZE, &view.fileSize},     {IDC_AVAILABLE, &view.available},
      {IDC_CURRENT_TIME, &view.currentTime}, {IDC_SECTION, &view.section},        {IDC_STATUS_LINE, &view.statusLine}};
  for (const auto& [id, text] : texts) SetDlgItemText(id, text->c_str());
  if (m_pathDisplay.IsWindow()) m_pathDisplay.SetPath(view.pathDisplay);
  // Levels above 3 are shown as 3, so the cast to qzLevelOfConcern gets 0 to 3: a level of 7
  // becomes 3.
  if (m_loadBar.IsWindow()) m_loadBar.Update(qzLevelOfConcern(std::min(view.loadLevel, 3u)));
  ShowFileOptions(view);
}

// An empty caption goes on as null, as in OnStorageOptions. Type and answer pass through
// unchanged, which rests on the static_assert at the top.
int CFileDlg::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  return ShowMessageBox(this, text.c_str(), caption.empty() ? nullptr : caption.c_str(), type);
}

// Posted, not sent: the current handler returns first, and the message loop then reaches
// OnDeferred, which runs the recorder's waiting work.
void CFileDlg::PostDeferred() { PostMessage(WM_FILE_DEFERRED); }

// The program is ending: every box answers what changes nothing from now on.
void CFileDlg::EndMessageBoxes() {
  EndBoxesThen([] {});
}

void CFileDlg::ShowNotice(filecore::Notice notice, const std::string& text) {
  Notice(notice).ShowText(this, GetWindowText().c_str(), text);
}

filecore::StorageAlertState CFileDlg::GetStorageAlert() const {
  filecore::StorageAlertState state;
  state.exists = m_storageAlert.IsWindow();
  state.visible = state.exists && m_storageAlert.IsWindowVisible();
  state.snoozeMinutes = m_storageAlert.SnoozeMinutes();
  return state;
}

// Create makes the window only when there is none and leaves it hidden, also one that was showing.
// Showing is a separate command, so the recorder decides when the alert appears.
void CFileDlg::SetStorageAlert(filecore::AlertCommand command) {
  switch (command) {
    case filecore::AlertCommand::Create:
      if (!m_storageAlert.IsWindow()) m_storageAlert.Create(this);
      m_storageAlert.ShowWindow(SW_HIDE);
      break;
    case filecore::AlertCommand::Show: m_storageAlert.ShowWindow(SW_SHOW); break;
    case filecore::AlertCommand::Hide: m_storageAlert.ShowWindow(SW_HIDE); break;
    case filecore::AlertCommand::Flash: m_storageAlert.FlashWindow(TRUE); break;
  }
}

// Any value but FileName goes to the patient ID. A layout without that control keeps the focus
// where it is.
void CFileDlg::SetFocus(filecore::Focus where) {
  if (CWnd* control = GetDlgItem(where == filecore::Focus::FileName ? IDC_FILE_NAME : IDC_PATIENT_ID)) control->SetFocus();
}
