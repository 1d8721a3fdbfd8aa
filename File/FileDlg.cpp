#include "File/FileDlg.h"

#include "File/FileResource.h"
#include "File/core/FileNames.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/MessageBox.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

using filecore::Layout;

namespace {

constexpr UINT kAboutCommand = 16;         // the system menu's about item
constexpr UINT kLastAboutCommand = 31;
constexpr uint32_t kFileProgram = 5;       // the launcher's number of this program
constexpr int kPatientLimits[][2] = {{IDC_PATIENT_ID, 50}, {IDC_PATIENT_FIRST, 50}, {IDC_PATIENT_MI, 1},
                                     {IDC_PATIENT_LAST, 50}, {IDC_DOB_MONTH, 2},    {IDC_DOB_DAY, 2},
                                     {IDC_DOB_YEAR, 4}};

static_assert(filecore::box::kYesNo == MB_YESNO && filecore::box::kIconWarning == MB_ICONWARNING &&
              filecore::box::kIconQuestion == MB_ICONQUESTION && filecore::box::kDefaultSecond == MB_DEFBUTTON2 &&
              filecore::box::kYes == IDYES && filecore::box::kNo == IDNO);

const DialogTemplate& TemplateOf(Layout layout) {
  return layout == Layout::Files ? kFilesTemplate : kSessionsTemplate;
}

}  // namespace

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

BOOL CFileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_menu.LoadMenu(kFileMenu);
  SetMenu(&m_menu);
  CInstanceChecker::SetRunningWindow(m_hWnd);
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

  m_recorder->Open(m_settings, m_commandLine);
  FillFormatList();
  ShowForm(m_recorder->Form());
  m_dataThread.Start(m_hWnd);
  RestoreWindowPosition(this);
  RegisterWorkspaceWindow();
  return TRUE;
}

void CFileDlg::FillFormatList() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
  if (!combo) return;
  combo->ResetContent();
  for (const std::string& name : m_recorder->FormatNames()) combo->AddString(name.c_str());
  combo->SetCurSel(m_recorder->Form().format);
}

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
  if (CWnd* start = GetDlgItem(IDC_START)) start->SetFocus();
}

void CFileDlg::OnClose() {
  if (!m_recorder->ConfirmClose()) return;
  EndRecorderWindow();
}

void CFileDlg::EndRecorderWindow() {
  if (m_ended) return;
  m_ended = true;
  m_recorder->Close();
  m_dataThread.Stop();
  for (CDialog* window : {static_cast<CDialog*>(&m_criticalNotice), static_cast<CDialog*>(&m_failureNotice),
                          static_cast<CDialog*>(&m_storageAlert)})
    if (window->IsWindow()) window->DestroyWindow();
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(0)) qzClearWorkspaceWindow(status, m_workspaceEntry);
  SaveSettings();
  EndDialog(IDCANCEL);
}

void CFileDlg::SaveSettings() {
  SaveWindowPosition(this);
  filecore::ProfileSettingsStore store("File", unsigned(GetOvoApp() ? GetOvoApp()->GetInstance() : 0));
  filecore::SaveFileSettings(store, m_recorder->CurrentSettings(), m_recorder->GetLayout());
}

// ---- messages ----

LRESULT CFileDlg::OnUser(WPARAM code, LPARAM) {
  if (m_recorder->OnWait(int(code))) m_dataThread.ClearPending();
  return 0;
}

LRESULT CFileDlg::OnDeferred(WPARAM, LPARAM) {
  if (m_recorder->RunDeferred()) m_dataThread.ClearPending();
  return 0;
}

void CFileDlg::OnTimer(UINT_PTR id) { m_recorder->OnTimer(unsigned(id)); }

void CFileDlg::OnBrowse() {
  if (m_recorder->GetLayout() != Layout::Files) return;  // the folder browser comes with the full window
  CFileDialog dialog(FALSE, nullptr, m_recorder->Form().fileName.c_str(), OFN_HIDEREADONLY,
                     "Neural Event + Sample Group files (*.nev; *.ns*)|*.nev; *.ns*||", this);
  if (dialog.DoModal() != IDOK) return;
  SetDlgItemText(IDC_FILE_NAME, dialog.GetPathName().c_str());
  m_recorder->OnFileNameChanged();
}

void CFileDlg::OnFormatChanged() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
  if (!combo) return;
  m_recorder->OnFormatSelected(combo->GetCurSel());
  // The format is kept at once.
  filecore::ProfileSettingsStore store("File", unsigned(GetOvoApp() ? GetOvoApp()->GetInstance() : 0));
  if (m_recorder->GetLayout() == Layout::Files)
    store.WriteInt("Options", "FileType", uint32_t(m_recorder->FileType()));
  else
    store.WriteInt("Options", "TocType", uint32_t(m_recorder->TocType()));
}

void CFileDlg::OnStorageOptions() {
  if (!m_recorder->MeasuredSpikeLoad().Usable()) {
    ShowMessageBox(this, filecore::kSpikeLoadPendingText, nullptr, MB_OK);
    return;
  }
  // The options window itself comes with the full recording window.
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
  if (CWnd* tracker = GetDlgItem(IDC_TRACKER_INFO)) tracker->ShowWindow(view.trackerButton ? SW_SHOW : SW_HIDE);
  m_menu.EnableMenuItem(ID_STORAGE_OPTIONS, MF_BYCOMMAND | (view.optionsEnabled ? MF_ENABLED : MF_GRAYED));
  const std::pair<int, const std::string*> texts[] = {
      {IDC_ELAPSED, &view.elapsed},         {IDC_RECORDED, &view.recorded},       {IDC_SPIKE_COUNT, &view.spikeCount},
      {IDC_PACKET_COUNT, &view.packetCount}, {IDC_FILE_SIZE, &view.fileSize},     {IDC_AVAILABLE, &view.available},
      {IDC_CURRENT_TIME, &view.currentTime}, {IDC_SECTION, &view.section},        {IDC_PATH_DISPLAY, &view.pathDisplay},
      {IDC_STATUS_LINE, &view.statusLine}};
  for (const auto& [id, text] : texts) SetDlgItemText(id, text->c_str());
}

int CFileDlg::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  return ShowMessageBox(this, text.c_str(), caption.empty() ? nullptr : caption.c_str(), type);
}

void CFileDlg::PostDeferred() { PostMessage(WM_FILE_DEFERRED); }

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

void CFileDlg::SetFocus(filecore::Focus where) {
  if (CWnd* control = GetDlgItem(where == filecore::Focus::FileName ? IDC_FILE_NAME : IDC_PATIENT_ID)) control->SetFocus();
}
