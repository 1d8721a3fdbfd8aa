/*
 * Edits the spike width and the number of samples before the threshold as one pair. OnInitDialog
 * loads both from the system record and sets m_bHaveRecord, which EnableCtlsRecording and
 * SendValues both consult. OK and Apply share SendValues, and file configuration packets make the
 * dialog work out its lock again while it is open.
 */
#include "Optiform/CDlgGlobalSettings.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

namespace {

// UDS_AUTOBUDDY pairs a spin with the control created just before it, so in the template each spin
// has to follow its own edit directly. UDS_WRAP carries a step past one limit round to the other.
constexpr DWORD kUpDown = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_WRAP;
constexpr UINT kMinWidth = 30, kMaxWidth = 128;
constexpr UINT kMinPreThreshold = 1, kMaxPreThreshold = 20;

const DialogTemplate kGlobalTemplate{CDlgGlobalSettings::kTemplateId, "Global Settings", 190, 104, {
    {IDC_STATIC, ControlKind::GroupBox, "Spike Properties", 6, 4, 178, 48},
    {IDC_STATIC, ControlKind::Static, "Spike Width (samples):", 12, 18, 90, 8},
    {CDlgGlobalSettings::kWidthId, ControlKind::Edit, "", 110, 16, 40, 12, WS_TABSTOP | ES_NUMBER},
    {CDlgGlobalSettings::kWidthSpinId, ControlKind::Spin, "", 150, 16, 10, 12, kUpDown},
    {IDC_STATIC, ControlKind::Static, "Prethreshold Samples:", 12, 34, 90, 8},
    {CDlgGlobalSettings::kPreThresholdId, ControlKind::Edit, "", 110, 32, 40, 12, WS_TABSTOP | ES_NUMBER},
    {CDlgGlobalSettings::kPreThresholdSpinId, ControlKind::Spin, "", 150, 32, 10, 12, kUpDown},
    {IDC_STATIC, ControlKind::Static, "WARNING: Adjusting these parameters will ", 12, 58, 170, 8},
    {IDC_STATIC, ControlKind::Static, "change current sorting.", 12, 67, 170, 8},
    {IDOK, ControlKind::DefPushButton, "OK", 32, 84, 48, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 84, 84, 48, 14, WS_TABSTOP},
    {CDlgGlobalSettings::kApplyId, ControlKind::PushButton, "Apply", 136, 84, 48, 14, WS_TABSTOP},
}};

// Cancel is left out on purpose of the lock, so the dialog can still be closed while a recording
// runs.
constexpr int kLockedWhileRecording[] = {IDOK, CDlgGlobalSettings::kApplyId, CDlgGlobalSettings::kWidthId,
                                         CDlgGlobalSettings::kWidthSpinId, CDlgGlobalSettings::kPreThresholdId,
                                         CDlgGlobalSettings::kPreThresholdSpinId};

constexpr uint32_t kRecordingStarted = 2;
constexpr uint32_t kRecordingStopped = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgGlobalSettings, CListenerDialog)
  ON_BN_CLICKED(CDlgGlobalSettings::kApplyId, &CDlgGlobalSettings::OnBnClickedApply)
END_MESSAGE_MAP()

CDlgGlobalSettings::CDlgGlobalSettings(CWnd* parent) : CListenerDialog(kGlobalTemplate, parent) {}

CDlgGlobalSettings::~CDlgGlobalSettings() = default;

void CDlgGlobalSettings::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kWidthSpinId, m_spinWidth);
  DDX_Control(pDX, kPreThresholdSpinId, m_spinPreThreshold);
  DDX_Text(pDX, kWidthId, m_nSpikeWidth);
  // A range check reports on the edit exchanged last, so each one has to stay directly behind its
  // DDX_Text.
  DDV_MinMaxUInt(pDX, m_nSpikeWidth, kMinWidth, kMaxWidth);
  DDX_Text(pDX, kPreThresholdId, m_nPreThreshold);
  DDV_MinMaxUInt(pDX, m_nPreThreshold, kMinPreThreshold, kMaxPreThreshold);
}

BOOL CDlgGlobalSettings::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  uint32_t spikeLength = 0, preTrigger = 0, clock = 0;
  // Zero means the record was read. On any other result the members keep their initial 30 and 10,
  // and the flag keeps those from being sent.
  m_bHaveRecord = qzGetSpikeLength(&spikeLength, &preTrigger, &clock, 0) == 0;
  if (!m_bHaveRecord) {
    EnableCtlsRecording();
    return FALSE;
  }
  m_nSpikeWidth = spikeLength;
  m_nPreThreshold = preTrigger;
  // The range goes in before the position, because an up-down control holds its position inside
  // the range it has at that moment.
  m_spinWidth.SetRange32(int(kMinWidth), int(kMaxWidth));
  // The single entry {0, 2} makes the width spin move by 2 from the first moment, for example from
  // 30 to 32.
  m_spinWidth.SetAccel(1, &m_accel);
  m_spinWidth.SetPos32(int(m_nSpikeWidth));
  m_spinPreThreshold.SetRange32(int(kMinPreThreshold), int(kMaxPreThreshold));
  m_spinPreThreshold.SetPos32(int(m_nPreThreshold));
  UpdateData(FALSE);
  EnableCtlsRecording();
  return TRUE;
}

void CDlgGlobalSettings::EnableCtlsRecording() {
  const BOOL enable = m_bHaveRecord && !qzIsRecording(0);
  for (int id : kLockedWhileRecording)
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// The packet only triggers the update. The recording state itself is asked for again in
// EnableCtlsRecording.
void CDlgGlobalSettings::ProcessPktFileConfig(const qzPKT_FILECFG& packet) {
  if (packet.options == kRecordingStarted || packet.options == kRecordingStopped) EnableCtlsRecording();
}

bool CDlgGlobalSettings::SendValues() {
  // A width of 129 fails the range check in DoDataExchange, so UpdateData returns FALSE and
  // neither value is sent.
  if (!m_bHaveRecord || !UpdateData(TRUE)) return false;
  qzSetSpikeLength(m_nSpikeWidth, m_nPreThreshold, 0);
  return true;
}

void CDlgGlobalSettings::OnBnClickedApply() { SendValues(); }

void CDlgGlobalSettings::OnOK() {
  // The dialog closes only after the values went out, so a refused entry stays on screen for
  // correction.
  if (SendValues()) CListenerDialog::OnOK();
}
