/*
 * Runs four modal boxes for the recording window: remote-control rules, storage options with a
 * split calculator, a help box laid out in code, and the status of the video-tracking program. The
 * first two work on copies: the caller passes settings or fills members, runs DoModal and reads
 * the result after OK, so Cancel changes nothing outside. Inside them controls drive each other, a
 * mode list its row's fields and the seconds the megabytes, so the order of filling matters.
 */
#include "File/FileDialogs.h"

#include "File/FileResource.h"
#include "File/core/RemoteControl.h"
#include "File/core/StorageOptions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

using filecore::BitRule;
using filecore::RemoteRule;

namespace {

struct RemoteRow {
  int label, mode, mask, value, bit, level;
};
// Row order is Start, Stop, Pause On, Pause Off, and the same index selects the rule in m_strMask,
// m_strValue, m_nMode and m_rowLabels. Moving a row here alone would attach a rule to another
// rule's controls.
constexpr RemoteRow kRemoteRows[4] = {
    {IDC_REMOTE_LABEL_START, IDC_REMOTE_MODE_START, IDC_REMOTE_MASK_START, IDC_REMOTE_VALUE_START,
     IDC_REMOTE_BIT_START, IDC_REMOTE_LEVEL_START},
    {IDC_REMOTE_LABEL_STOP, IDC_REMOTE_MODE_STOP, IDC_REMOTE_MASK_STOP, IDC_REMOTE_VALUE_STOP, IDC_REMOTE_BIT_STOP,
     IDC_REMOTE_LEVEL_STOP},
    {IDC_REMOTE_LABEL_PAUSE_ON, IDC_REMOTE_MODE_PAUSE_ON, IDC_REMOTE_MASK_PAUSE_ON, IDC_REMOTE_VALUE_PAUSE_ON,
     IDC_REMOTE_BIT_PAUSE_ON, IDC_REMOTE_LEVEL_PAUSE_ON},
    {IDC_REMOTE_LABEL_PAUSE_OFF, IDC_REMOTE_MODE_PAUSE_OFF, IDC_REMOTE_MASK_PAUSE_OFF, IDC_REMOTE_VALUE_PAUSE_OFF,
     IDC_REMOTE_BIT_PAUSE_OFF, IDC_REMOTE_LEVEL_PAUSE_OFF},
};
// The position in this list is the mode number kept in m_nMode. OnModeChanged compares it with
// kRemoteOff and kRemoteDigitalBit, so a new name must not shift the others.
constexpr const char* kModeNames[] = {"<disabled>", "Digital Input", "Serial Input", "Digital Bit Input"};

std::vector<ControlTemplate> RemoteControls() {
  std::vector<ControlTemplate> controls = {
      {IDC_REMOTE_ENABLE, ControlKind::CheckBox, "Remote Recording Control Enabled", 7, 7, 160, 10},
      {IDC_STATIC, ControlKind::Static, "Hex", 132, 22, 30, 8},
      {IDC_STATIC, ControlKind::Static, "Hex", 186, 22, 30, 8},
  };
  for (short r = 0; r < 4; ++r) {
    const RemoteRow& row = kRemoteRows[r];
    const short y = short(34 + 18 * r);
    const char* labels[] = {"Start", "Stop", "Pause On", "Pause Off"};
    controls.push_back({row.label, ControlKind::Static, labels[r], 7, short(y + 2), 40, 10});
    controls.push_back({row.mode, ControlKind::ComboBox, "", 48, y, 78, 60, WS_TABSTOP});
    controls.push_back({row.mask, ControlKind::Edit, "", 132, y, 30, 12, WS_TABSTOP});
    controls.push_back({IDC_STATIC, ControlKind::Static, "AND", 164, short(y + 2), 18, 10});
    controls.push_back({row.value, ControlKind::Edit, "", 186, y, 30, 12, WS_TABSTOP});
    controls.push_back({IDC_STATIC, ControlKind::Static, "=", 218, short(y + 2), 8, 10});
    // The two lists of the bit form lie over the mask and value edits, from x = 132 on.
    // OnModeChanged shows one pair and hides the other.
    controls.push_back({row.bit, ControlKind::ComboBox, "", 132, y, 36, 120, WS_TABSTOP, true});
    controls.push_back({row.level, ControlKind::ComboBox, "", 172, y, 44, 40, WS_TABSTOP, true});
  }
  controls.push_back({IDOK, ControlKind::DefPushButton, "OK", 120, 110, 50, 14, WS_GROUP});
  controls.push_back({IDCANCEL, ControlKind::PushButton, "Cancel", 176, 110, 50, 14});
  return controls;
}

}  // namespace

const DialogTemplate kRemoteCtrlTemplate{IDD_REMOTE_CTRL, "Remote Recording Control", 234, 131, RemoteControls()};

// ---- remote control ----

CRemoteCtrlDlg::CRemoteCtrlDlg(CWnd* parent) : CDialog(kRemoteCtrlTemplate, parent) {}

// Fills the lists and puts CHexEdit behind the edits before UpdateData copies the members into the
// controls. OnModeChanged comes last, because it reads the mode, mask and value back from the
// controls.
BOOL CRemoteCtrlDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int r = 0; r < 4; ++r) {
    const RemoteRow& row = kRemoteRows[r];
    SetDlgItemText(row.label, m_rowLabels[r].c_str());
    m_maskEdits[r].SubclassDlgItem(row.mask, this);
    m_valueEdits[r].SubclassDlgItem(row.value, this);
    // Four hexadecimal digits are 16 bits, FFFF at most, which matches the 16 entries D0 to D15 of
    // the bit list.
    m_maskEdits[r].LimitText(4);
    m_valueEdits[r].LimitText(4);
    auto* mode = dynamic_cast<CComboBox*>(GetDlgItem(row.mode));
    for (const char* name : kModeNames) mode->AddString(name);
    mode->SetCurSel(std::clamp(m_nMode[r], 0, 3));
    auto* bit = dynamic_cast<CComboBox*>(GetDlgItem(row.bit));
    for (int b = 0; b < 16; ++b) bit->AddString(("D" + std::to_string(b)).c_str());
    auto* level = dynamic_cast<CComboBox*>(GetDlgItem(row.level));
    level->AddString("Low");
    level->AddString("High");
  }
  UpdateData(FALSE);
  for (int r = 0; r < 4; ++r) OnModeChanged(r);
  return TRUE;
}

// Bit and level have no exchange of their own. OnBitChanged writes them as mask and value into the
// hidden edits, and those texts are what reaches m_strMask and m_strValue.
void CRemoteCtrlDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_REMOTE_ENABLE, m_bEnabled);
  for (int r = 0; r < 4; ++r) {
    DDX_Text(pDX, kRemoteRows[r].mask, m_strMask[r]);
    DDX_Text(pDX, kRemoteRows[r].value, m_strValue[r]);
    DDX_CBIndex(pDX, kRemoteRows[r].mode, m_nMode[r]);
  }
}

BOOL CRemoteCtrlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == CBN_SELCHANGE) {
    for (int r = 0; r < 4; ++r) {
      if (LOWORD(wParam) == kRemoteRows[r].mode) OnModeChanged(r);
      if (LOWORD(wParam) == kRemoteRows[r].bit || LOWORD(wParam) == kRemoteRows[r].level) OnBitChanged(r);
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CRemoteCtrlDlg::OnModeChanged(int r) {
  const RemoteRow& row = kRemoteRows[r];
  const int mode = std::max(0, dynamic_cast<CComboBox*>(GetDlgItem(row.mode))->GetCurSel());
  m_nMode[r] = mode;
  if (mode != filecore::kRemoteOff) CheckDlgButton(IDC_REMOTE_ENABLE, BST_CHECKED);
  const bool bitForm = mode == filecore::kRemoteDigitalBit;
  // The bit form stores nothing itself, so its lists start from whatever the edits hold, also when
  // the operator switches over from a typed mask and value.
  if (bitForm) {
    CString mask, value;
    GetDlgItemText(row.mask, mask);
    GetDlgItemText(row.value, value);
    RemoteRule rule{filecore::ParseHex(mask.c_str()), filecore::ParseHex(value.c_str()), mode};
    const BitRule bit = filecore::BitOf(rule);
    dynamic_cast<CComboBox*>(GetDlgItem(row.bit))->SetCurSel(bit.bit);
    dynamic_cast<CComboBox*>(GetDlgItem(row.level))->SetCurSel(bit.high ? 1 : 0);
  }
  // Three looks result: bit mode shows the lists and hides the edits, disabled shows the edits
  // greyed, the two other modes show them ready for typing.
  for (int id : {row.bit, row.level}) GetDlgItem(id)->ShowWindow(bitForm ? SW_SHOW : SW_HIDE);
  for (int id : {row.mask, row.value}) {
    GetDlgItem(id)->ShowWindow(bitForm ? SW_HIDE : SW_SHOW);
    GetDlgItem(id)->EnableWindow(mode != filecore::kRemoteOff);
  }
}

// Turns the chosen bit and level into a mask and value. It starts from a fresh rule instead of the
// old texts, so a mask typed earlier does not carry over.
void CRemoteCtrlDlg::OnBitChanged(int r) {
  const RemoteRow& row = kRemoteRows[r];
  RemoteRule rule;
  BitRule bit;
  bit.bit = std::max(0, dynamic_cast<CComboBox*>(GetDlgItem(row.bit))->GetCurSel());
  bit.high = dynamic_cast<CComboBox*>(GetDlgItem(row.level))->GetCurSel() == 1;
  filecore::SetBit(rule, bit);
  SetDlgItemText(row.mask, filecore::HexText(rule.mask).c_str());
  SetDlgItemText(row.value, filecore::HexText(rule.value).c_str());
}

// ---- storage options ----

namespace {

std::vector<ControlTemplate> TrainOptsControls() {
  return {
      {IDC_STATIC, ControlKind::GroupBox, "Options", 7, 4, 236, 66},
      {IDC_TRAIN_PULSE, ControlKind::CheckBox, "Enable Sync Pulse", 14, 16, 200, 10},
      {IDC_TRAIN_INVERTED, ControlKind::CheckBox, "Invert Sync Pulse (High - Going Low)", 14, 28, 200, 10},
      {IDC_REMOVE_NOISE, ControlKind::CheckBox, "Remove Noise", 14, 40, 200, 10},
      {IDC_KINETRA_SYNC, ControlKind::CheckBox, "Sync with Kinetra (if present)", 14, 52, 200, 10},
      {IDC_STATIC, ControlKind::GroupBox, "File Splitting Options (TOC mode only)", 7, 74, 236, 96},
      {IDC_STATIC, ControlKind::Static,
       "Enter a duration to see the estimated file size of each split. Alternatively, enter a file size to see how "
       "many seconds you can record before the file splits. These values are based on the current configuration of "
       "all electrodes.",
       14, 86, 222, 40},
      {IDC_STATIC, ControlKind::Static, "Estimated Time", 14, 132, 64, 10},
      {IDC_SPLIT_SECONDS, ControlKind::Edit, "", 80, 130, 50, 12, ES_NUMBER | WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "Seconds", 134, 132, 40, 10},
      {IDC_STATIC, ControlKind::Static, "Estimated File Size", 14, 150, 64, 10},
      {IDC_SPLIT_MEGABYTES, ControlKind::Edit, "", 80, 148, 50, 12, ES_NUMBER | WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "MB", 134, 150, 20, 10},
      {IDC_CALCULATE_TIME, ControlKind::PushButton, "Calculate Time", 176, 147, 60, 14},
      {IDC_DISABLE_RAW, ControlKind::CheckBox, "Disable recording of RAW datastream", 7, 176, 200, 10, 0, true},
      {IDOK, ControlKind::DefPushButton, "OK", 132, 192, 50, 14, WS_GROUP},
      {IDCANCEL, ControlKind::PushButton, "Cancel", 190, 192, 50, 14},
  };
}

}  // namespace

const DialogTemplate kTrainOptsTemplate{IDD_TRAIN_OPTS, "File Storage Options", 250, 213, TrainOptsControls()};

// The first size shown is derived from the stored split time at the given data rate, which stays
// fixed while the box is open.
TrainOptsDlg::TrainOptsDlg(const filecore::FileSettings& settings, uint32_t rateKb, bool rawChoice, CWnd* parent)
    : CDialog(kTrainOptsTemplate, parent),
      m_settings(settings),
      m_rateKb(rateKb),
      m_rawChoice(rawChoice),
      m_bPulse(settings.trainPulseEnabled),
      m_bInverted(settings.trainPulseInverted),
      m_bNoise(settings.removeNoise),
      m_bKinetra(settings.kinetraSync),
      m_bNoRaw(settings.disableRaw),
      m_nSeconds(settings.fileSplitInterval),
      m_nMegabytes(filecore::PieceMegabytes(rateKb, settings.fileSplitInterval)) {}

BOOL TrainOptsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* raw = GetDlgItem(IDC_DISABLE_RAW)) raw->ShowWindow(m_rawChoice ? SW_SHOW : SW_HIDE);
  // Filling the seconds edit raises EN_CHANGE just as typing does. The flag tells OnCommand to
  // ignore it; otherwise m_nMegabytes would be recomputed in the middle of the exchange.
  m_showing = true;
  UpdateData(FALSE);
  m_showing = false;
  return TRUE;
}

void TrainOptsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_TRAIN_PULSE, m_bPulse);
  DDX_Check(pDX, IDC_TRAIN_INVERTED, m_bInverted);
  DDX_Check(pDX, IDC_REMOVE_NOISE, m_bNoise);
  DDX_Check(pDX, IDC_KINETRA_SYNC, m_bKinetra);
  DDX_Check(pDX, IDC_DISABLE_RAW, m_bNoRaw);
  DDX_Text(pDX, IDC_SPLIT_SECONDS, m_nSeconds);
  DDX_Text(pDX, IDC_SPLIT_MEGABYTES, m_nMegabytes);
}

// The two directions differ: each change to the seconds updates the size at once, while a typed
// size gives new seconds only when Calculate Time is pressed.
BOOL TrainOptsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDC_SPLIT_SECONDS && HIWORD(wParam) == EN_CHANGE && !m_showing) {
    // The operator's seconds give the size of a piece.
    m_nSeconds = GetDlgItemInt(IDC_SPLIT_SECONDS, nullptr, FALSE);
    m_showing = true;
    SetDlgItemInt(IDC_SPLIT_MEGABYTES, filecore::PieceMegabytes(m_rateKb, m_nSeconds), FALSE);
    m_showing = false;
  } else if (id == IDC_CALCULATE_TIME && HIWORD(wParam) == BN_CLICKED) {
    // Reads the whole box, check boxes included, because the UpdateData(FALSE) below writes
    // everything back. Without it, ticks made since opening would be lost.
    UpdateData(TRUE);
    m_nSeconds = filecore::PieceSeconds(m_rateKb, m_nMegabytes);
    // With the flag set the new seconds do not recompute the size, so the megabytes stay as the
    // operator typed them.
    m_showing = true;
    UpdateData(FALSE);
    m_showing = false;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Starts from the settings given to the constructor, so options without a control here pass
// through unchanged. The split is returned as seconds only; the megabytes serve the calculator.
filecore::FileSettings TrainOptsDlg::Settings() const {
  filecore::FileSettings s = m_settings;
  s.trainPulseEnabled = m_bPulse;
  s.trainPulseInverted = m_bInverted;
  s.removeNoise = m_bNoise;
  s.kinetraSync = m_bKinetra;
  s.disableRaw = m_bNoRaw;
  s.fileSplitInterval = m_nSeconds;
  return s;
}

// ---- the file-type help box ----

const DialogTemplate kFileSpecInfoTemplate{IDD_FILE_SPEC_INFO, "File Type Information", 100, 40, {}};

CFileSpecInfoDlg::CFileSpecInfoDlg(CWnd* parent) : CDialog(kFileSpecInfoTemplate, parent) {}

// The icon part of a message-box style is a number, not a set of flags: 0x30 contains the bits of
// 0x10 and 0x20. It is therefore cut out with 0xF0 and compared whole; 0x44 gives 0x40,
// information. Without a match m_hIcon stays 0 and the box has no icon.
void CFileSpecInfoDlg::SetIconByStyle(UINT style) {
  if (m_hIcon) return;
  const std::pair<UINT, std::pair<UINT, QStyle::StandardPixmap>> icons[] = {
      {MB_ICONHAND, {IDI_SPEC_HAND, QStyle::SP_MessageBoxCritical}},
      {MB_ICONQUESTION, {IDI_SPEC_QUESTION, QStyle::SP_MessageBoxQuestion}},
      {MB_ICONEXCLAMATION, {IDI_SPEC_EXCLAMATION, QStyle::SP_MessageBoxWarning}},
      {MB_ICONINFORMATION, {IDI_SPEC_INFORMATION, QStyle::SP_MessageBoxInformation}}};
  for (const auto& [kind, icon] : icons) {
    if ((style & 0xF0) != kind) continue;
    m_hIcon = LoadIcon(icon.first);
    if (!m_hIcon)
      m_hIcon = RegisterIcon(icon.first, QApplication::style()->standardIcon(icon.second).pixmap(32, 32).toImage());
  }
}

// The template has no controls and only a nominal size. The icon, text and OK button are created
// here, each placed from the sizes before it, and the window is then fitted around them.
BOOL CFileSpecInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle.c_str());
  // Dialog units in pixels, from a rectangle of 1000 by 1000 units.
  const CRect thousand = MapDialogRect(CRect(0, 0, 1000, 1000));
  // Measuring 1000 units keeps the fraction of a pixel per unit: if they span 1500 pixels, du(8)
  // is 8 * 1500 / 1000 = 12.
  const auto du = [&](int x) { return x * thousand.Width() / 1000; };
  const auto duY = [&](int y) { return y * thousand.Height() / 1000; };
  int iconW = 0, iconH = 0;
  if (m_hIcon) {
    iconW = iconH = 32;
    m_icon.Create("", WS_CHILD | WS_VISIBLE | WS_DISABLED, CRect(du(8), duY(8), du(8) + iconW, duY(8) + iconH), this,
                  IDC_SPEC_ICON);
    m_icon.SetIcon(m_hIcon);
  }
  int textW = 0, textH = 0;
  const int textX = m_hIcon ? du(16) + iconW : du(8);
  if (!m_strText.empty()) {
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a screen 1920 wide the text may take 960 + 100 = 1060 pixels. With an icon and du(8) =
    // 12, the margins and the icon take 24 + 32, which leaves 1004.
    int widest = screen.width() / 2 + 100;
    if (m_hIcon) widest -= 2 * du(8) + iconW;
    const QFontMetrics metrics(GetWidget()->font());
    // The height of 100000 only gives the wrapped lines room to run down; the bounds returned are
    // the size the text needs.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, widest, 100000), Qt::TextWordWrap, QString::fromStdString(m_strText));
    textW = bounds.width();
    textH = bounds.height();
    m_text.Create(m_strText.c_str(), WS_CHILD | WS_VISIBLE, CRect(textX, duY(8), textX + textW, duY(8) + textH), this,
                  IDC_SPEC_TEXT);
  }
  const QFontMetrics metrics(GetWidget()->font());
  const int buttonW = std::max(du(40), metrics.horizontalAdvance("OK") + 2 * du(4));
  const int buttonH = std::max(duY(14), metrics.height() + 2 * duY(1));
  // Top edge of the button: 8 units above the text and 12 below it, or 8 above the icon and 16
  // below, whichever reaches further down.
  const int contentH = std::max(duY(20) + textH, m_hIcon ? duY(24) + iconH : 0);
  // With du(8) = 12, an icon of 32 and text 400 wide this is 36 + 400 + 12 + 32 = 480. Short text
  // still leaves room for the button and a margin on both sides.
  const int width = std::max(du(24) + textW + (m_hIcon ? du(8) + iconW : 0), du(16) + buttonW);
  m_ok.Create("OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(width - buttonW - du(8), contentH, width - du(8), contentH + buttonH),
              this, IDOK);
  GetWidget()->setFixedSize(width, contentH + duY(8) + buttonH);
  CenterWindow();
  return TRUE;
}

const char* FileTypeHelpText(bool sessions) {
  if (sessions)
    return "The format decides how a session is stored. Every session has a .toc file that lists every file of the "
           "set, and a .sif file that holds the patient and institution information.\n\n"
           "TOC 1.0: the continuous (.NSx) files cannot be paused.\n"
           "TOC 2.0: the event (.NEV) files have channel headers and comments; the .NSx files can be paused and have "
           "channel headers.\n"
           "TOC 3.0: 64-bit time stamps, and recording events in the .NEV files.";
  return "The format decides what the data files (.NEV and .NSx) can hold.\n\n"
         "File Specification 2.1: the .NEV file holds spikes and events; the .NSx files cannot be paused, but are "
         "read by the most analysis tools.\n"
         "File Specification 2.2: the .NSx files can be paused and have channel headers.\n"
         "File Specification 2.3: adds the video-tracking system and comments.\n"
         "File Specification 3.0: 64-bit time stamps.\n\n"
         "The data file format documentation has the details of each.";
}

// ---- the video-tracking program's box ----

const DialogTemplate kKtInfoTemplate{IDD_KT_INFO, "Kinetra", 200, 78, {
    {IDC_STATIC, ControlKind::Static, "Filename:", 7, 7, 50, 10},
    {IDC_KT_FILE, ControlKind::Static, "", 60, 7, 133, 10},
    {IDC_STATIC, ControlKind::Static, "Username:", 7, 19, 50, 10},
    {IDC_KT_USER, ControlKind::Static, "", 60, 19, 133, 10},
    {IDC_STATIC, ControlKind::Static, "Video Source:", 7, 31, 50, 10},
    {IDC_KT_SOURCE, ControlKind::Static, "", 60, 31, 133, 10},
    {IDC_STATIC, ControlKind::Static, "Status:", 7, 43, 50, 10},
    {IDC_KT_STATUS, ControlKind::Static, "", 60, 43, 133, 10},
    {IDOK, ControlKind::DefPushButton, "OK", 143, 58, 50, 14, WS_GROUP},
}};

CKtInfoDlg::CKtInfoDlg(CWnd* parent) : CDialog(kKtInfoTemplate, parent) {}

BOOL CKtInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Show(IDC_KT_FILE, m_fileName);
  Show(IDC_KT_USER, m_userName);
  Show(IDC_KT_SOURCE, m_videoSource);
  Show(IDC_KT_STATUS, m_status);
  return TRUE;
}

// Does nothing without a window. The setters store first and show second, so they may be called
// before the box opens, when OnInitDialog shows the stored texts, or while it is open.
void CKtInfoDlg::Show(int id, const std::string& text) {
  if (IsWindow()) SetDlgItemText(id, text.c_str());
}

void CKtInfoDlg::SetFileName(const std::string& text) {
  m_fileName = text;
  Show(IDC_KT_FILE, text);
}
void CKtInfoDlg::SetUserName(const std::string& text) {
  m_userName = text;
  Show(IDC_KT_USER, text);
}
void CKtInfoDlg::SetVideoSource(const std::string& text) {
  m_videoSource = text;
  Show(IDC_KT_SOURCE, text);
}
void CKtInfoDlg::SetStatus(const std::string& text) {
  m_status = text;
  Show(IDC_KT_STATUS, text);
}
