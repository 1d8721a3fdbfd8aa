/*
 * Edits one channel's noise boundary, as a centre, axis lengths and rotation angles, together with
 * a detection threshold that is shared by all channels. ReadFromTessaly and incoming boundary
 * packets fill the fields and also keep the original values and the texts shown for them. When
 * settings are sent, a field whose text has not changed goes out as the original value, so that
 * rounding on display never alters it. The edits must be pulled in with UpdateData(TRUE) before
 * SendBoundary runs. Most controls are disabled during a recording.
 */
#include "Optiform/CDlgAutoThreshold.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using A = CDlgAutoThreshold;
using K = ControlKind;

// The boundary is exchanged in radians but shown and edited in degrees.
constexpr float kToDegrees = 57.295826f;
constexpr float kToRadians = 0.01745328f;
constexpr float kDefaultCentre[3] = {0, 0, 0};
constexpr float kDefaultLengths[3] = {50.0f, 50.0f, 50.0f};
constexpr float kDefaultAngles[3] = {0, 0, 0};
// SaveToTessaly sends this share of the threshold as the second detection value: a threshold of 4
// goes out with 2.8.
constexpr float kThresholdToMultiplier = 0.7f;

// The edits in the order of m_shownTexts: centre, lengths, angles, then the multiplier.
constexpr int kValueIds[10] = {A::kCentreXId, A::kCentreYId, A::kCentreZId, A::kLengthXId, A::kLengthYId,
                               A::kLengthZId, A::kAngleXId,  A::kAngleYId,  A::kAngleZId,  A::kMultiplierId};
// Positions in kValueIds and m_shownTexts: 0 to 2 are the centre, 3 to 5 the lengths, 6 to 8 the
// angles and 9 the multiplier.
constexpr size_t kFirstLength = 3, kMultiplierField = 9;

constexpr short kColumnX[3] = {90, 136, 182};

const DialogTemplate kAutoThresholdTemplate{A::kTemplateId, "Auto Thresholding Properties", 232, 172, {
    {IDC_STATIC, K::Static, "Channel:", 8, 8, 40, 9},
    {A::kChannelId, K::ComboBox, "", 50, 6, 100, 120, WS_TABSTOP | WS_VSCROLL},
    {IDC_STATIC, K::GroupBox, "Noise Boundary", 6, 24, 220, 86},
    {IDC_STATIC, K::Static, "X", kColumnX[0], 34, 40, 9, SS_CENTER},
    {IDC_STATIC, K::Static, "Y", kColumnX[1], 34, 40, 9, SS_CENTER},
    {IDC_STATIC, K::Static, "Z", kColumnX[2], 34, 40, 9, SS_CENTER},
    {IDC_STATIC, K::Static, "Center:", 12, 46, 76, 9},
    {A::kCentreXId, K::Edit, "", kColumnX[0], 44, 40, 12, WS_TABSTOP},
    {A::kCentreYId, K::Edit, "", kColumnX[1], 44, 40, 12, WS_TABSTOP},
    {A::kCentreZId, K::Edit, "", kColumnX[2], 44, 40, 12, WS_TABSTOP},
    {IDC_STATIC, K::Static, "Axis Lengths:", 12, 62, 76, 9},
    {A::kLengthXId, K::Edit, "", kColumnX[0], 60, 40, 12, WS_TABSTOP},
    {A::kLengthYId, K::Edit, "", kColumnX[1], 60, 40, 12, WS_TABSTOP},
    {A::kLengthZId, K::Edit, "", kColumnX[2], 60, 40, 12, WS_TABSTOP},
    {IDC_STATIC, K::Static, "Rotation (degrees):", 12, 78, 76, 9},
    {A::kAngleXId, K::Edit, "", kColumnX[0], 76, 40, 12, WS_TABSTOP},
    {A::kAngleYId, K::Edit, "", kColumnX[1], 76, 40, 12, WS_TABSTOP},
    {A::kAngleZId, K::Edit, "", kColumnX[2], 76, 40, 12, WS_TABSTOP},
    {A::kApplyToAllId, K::PushButton, "Apply to All", 90, 92, 56, 14, WS_TABSTOP},
    {A::kResetId, K::PushButton, "Reset to Defaults", 150, 92, 72, 14, WS_TABSTOP},
    {IDC_STATIC, K::GroupBox, "Detection", 6, 114, 220, 30},
    {IDC_STATIC, K::Static, "Threshold Multiplier:", 12, 128, 76, 9},
    {A::kMultiplierId, K::Edit, "", kColumnX[0], 126, 40, 12, WS_TABSTOP},
    {IDOK, K::DefPushButton, "OK", 62, 152, 50, 14, WS_TABSTOP},
    {IDCANCEL, K::PushButton, "Cancel", 116, 152, 50, 14, WS_TABSTOP},
    {A::kApplyId, K::PushButton, "Apply", 170, 152, 50, 14, WS_TABSTOP},
    {A::kDefaultsId, K::PushButton, "Defaults", 8, 152, 50, 14, 0, true},
}};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAutoThreshold, CListenerDialog)
  ON_BN_CLICKED(CDlgAutoThreshold::kApplyId, &CDlgAutoThreshold::OnApply)
  ON_BN_CLICKED(CDlgAutoThreshold::kApplyToAllId, &CDlgAutoThreshold::OnApplyToAll)
  ON_BN_CLICKED(CDlgAutoThreshold::kResetId, &CDlgAutoThreshold::OnResetToDefaults)
  ON_CBN_SELCHANGE(CDlgAutoThreshold::kChannelId, &CDlgAutoThreshold::OnSelchangeChannel)
END_MESSAGE_MAP()

CDlgAutoThreshold::CDlgAutoThreshold(CWnd* parent) : CListenerDialog(kAutoThresholdTemplate, parent) {}

CDlgAutoThreshold::~CDlgAutoThreshold() = default;

// Each range check directly follows the transfer of its own field, because a failed check puts the
// focus on the edit exchanged last. The lower limit of 0.001 rules out an axis of zero or negative
// length.
void CDlgAutoThreshold::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kChannelId, m_comboChannel);
  for (int axis = 0; axis < 3; ++axis) DDX_Text(pDX, kValueIds[axis], m_fCentre[axis]);
  for (int axis = 0; axis < 3; ++axis) {
    DDX_Text(pDX, kValueIds[kFirstLength + axis], m_fLengths[axis]);
    DDV_MinMaxDouble(pDX, m_fLengths[axis], 0.001, 1000000.0);
  }
  for (int axis = 0; axis < 3; ++axis) {
    DDX_Text(pDX, kValueIds[kFirstLength + 3 + axis], m_fAngles[axis]);
    DDV_MinMaxDouble(pDX, m_fAngles[axis], -180.0, 180.0);
  }
  DDX_Text(pDX, kMultiplierId, m_fMultiplier);
}

// The list must be filled before the current channel is taken from it, and the channel must be
// known before its settings are read.
BOOL CDlgAutoThreshold::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  FillChannelList();
  // The first listed channel is current (channel 1 when none is listed).
  m_nChan = optiform::SelectedItemData(m_comboChannel, 1);
  ReadFromTessaly();
  EnableCtlsRecording();
  return TRUE;
}

// Lists analog inputs whose capabilities and label can be read. Others are skipped, so rows do not
// match channel numbers and the number is kept as item data.
void CDlgAutoThreshold::FillChannelList() {
  m_comboChannel.ResetContent();
  const uint32_t total = optiform::ChannelTotal();
  CClientDC dc(&m_comboChannel);
  int widest = 0;
  for (uint32_t chan = 1; chan <= total; ++chan) {
    uint32_t caps = 0;
    char label[16] = {};
    if (qzGetChanCaps(chan, &caps) != qzRESULT_OK || !(caps & qzCHAN_AINP)) continue;
    if (qzGetChanLabel(chan, label, nullptr, nullptr) != qzRESULT_OK || !qzIsChanAinp(chan)) continue;
    const CString text(std::string(qzFieldText(label)));
    m_comboChannel.SetItemData(m_comboChannel.AddString(text), chan);
    widest = std::max(widest, int(dc.GetTextExtent(text).cx));
  }
  m_comboChannel.SetCurSel(0);
  m_comboChannel.SetDroppedWidth(widest + GetSystemMetrics(SM_CXVSCROLL) + int(dc.GetTextExtent("0").cx));
}

void CDlgAutoThreshold::ProcessPktConfig(const qzPKT_CHANINFO&) {}

// Other options leave the controls alone. EnableCtlsRecording asks the library for the recording
// state rather than taking it from the packet.
void CDlgAutoThreshold::ProcessPktFileConfig(const qzPKT_FILECFG& packet) {
  if (packet.options == qzFILECFG_RECORDING || packet.options == qzFILECFG_STOPPED) EnableCtlsRecording();
}

void CDlgAutoThreshold::SetNoiseBoundary(const float centre[3], const float lengths[3], const float angles[3],
                                         bool toDegrees) {
  for (int axis = 0; axis < 3; ++axis) {
    m_fCentre[axis] = centre[axis];
    m_fLengths[axis] = lengths[axis];
    m_fAngles[axis] = toDegrees ? angles[axis] * kToDegrees : angles[axis];
  }
  // The boundary's edits only: the multiplier keeps what it shows.
  CDataExchange dx(this, FALSE);
  for (int axis = 0; axis < 3; ++axis) {
    DDX_Text(&dx, kValueIds[axis], m_fCentre[axis]);
    DDX_Text(&dx, kValueIds[kFirstLength + axis], m_fLengths[axis]);
    DDX_Text(&dx, kValueIds[kFirstLength + 3 + axis], m_fAngles[axis]);
  }
}

// The texts are remembered last, since they are read back from the edits just written. The
// multiplier's remembered text is left alone, so a multiplier typed but not yet sent still counts
// as changed.
void CDlgAutoThreshold::TakeStoredBoundary(const qzPKT_SS_NOISE_BOUNDARY& boundary) {
  float lengths[3], angles[3];
  qzCalcSSNoiseBoundaryLengths(&boundary, lengths);
  qzCalcSSNoiseBoundaryAngles(&boundary, angles);
  SetNoiseBoundary(boundary.center, lengths, angles, true);
  m_stored = boundary;
  m_bBoundaryKnown = true;
  RememberShownTexts(false);
}

void CDlgAutoThreshold::RememberShownTexts(bool multiplierToo) {
  for (size_t field = 0; field < m_shownTexts.size(); ++field)
    if (field != kMultiplierField || multiplierToo) GetDlgItemText(kValueIds[field], m_shownTexts[field]);
}

// Compares texts, not numbers: the text may show fewer digits than the stored value has, so a
// value parsed from it could differ although nobody edited it.
bool CDlgAutoThreshold::Unchanged(size_t field) const {
  CString text;
  GetDlgItemText(kValueIds[field], text);
  return text == m_shownTexts[field];
}

void CDlgAutoThreshold::ReadFromTessaly() {
  qzPKT_SS_NOISE_BOUNDARY boundary{};
  // Cleared first, so that after a failed read SendBoundary uses the fields and not the previous
  // channel's stored boundary.
  m_bBoundaryKnown = false;
  if (qzGetSSNoiseBoundary(m_nChan, boundary.center, boundary.axes[0], boundary.axes[1], boundary.axes[2]) ==
      qzRESULT_OK)
    TakeStoredBoundary(boundary);
  uint32_t threshold = 0;
  m_bThresholdKnown = qzGetSSDetect(&threshold, nullptr) == qzRESULT_OK;
  if (m_bThresholdKnown) {
    // The library returns the threshold as a 32-bit integer that carries the bits of a float, so
    // it is reinterpreted, not converted.
    m_fStoredThreshold = std::bit_cast<float>(threshold);
    m_fMultiplier = m_fStoredThreshold;
  }
  UpdateData(FALSE);
  RememberShownTexts(true);
}

void CDlgAutoThreshold::ProcessPktSSNoiseBoundary(const qzPKT_SS_NOISE_BOUNDARY& packet) {
  // The packet counts instruments from 0 and the lookup from 1. Boundaries of other channels are
  // ignored; one for the current channel replaces whatever the boundary edits show.
  if (qzGetSystemChan(packet.header.instrument + 1u, packet.chan) != m_nChan) return;
  TakeStoredBoundary(packet);
}

// Each centre coordinate is chosen separately between stored and typed. The stored axis vectors
// depend on lengths and angles together, so they can be reused only if all six of those texts are
// unchanged; one edit among them has the axes rebuilt from the fields.
void CDlgAutoThreshold::SendBoundary(uint32_t chan) const {
  float centre[3];
  for (size_t axis = 0; axis < 3; ++axis)
    centre[axis] = m_bBoundaryKnown && Unchanged(axis) ? m_stored.center[axis] : m_fCentre[axis];
  bool axesUnchanged = m_bBoundaryKnown;
  for (size_t field = kFirstLength; field < kMultiplierField; ++field) axesUnchanged = axesUnchanged && Unchanged(field);
  if (axesUnchanged) {
    qzSetSSNoiseBoundary(chan, centre, m_stored.axes[0], m_stored.axes[1], m_stored.axes[2]);
    return;
  }
  float radians[3];
  for (int axis = 0; axis < 3; ++axis) radians[axis] = m_fAngles[axis] * kToRadians;
  qzSetSSNoiseBoundaryByAngles(chan, centre, m_fLengths, radians);
}

// The default angles are all 0, which is the same in degrees and radians, so they need no
// conversion.
void CDlgAutoThreshold::SendDefaultBoundary(uint32_t chan) {
  qzSetSSNoiseBoundaryByAngles(chan, kDefaultCentre, kDefaultLengths, kDefaultAngles);
}

// Returns false when a field fails validation, before anything is sent. OnOK relies on this to
// keep the dialog open.
bool CDlgAutoThreshold::SaveToTessaly() {
  if (!UpdateData(TRUE)) return false;
  SendBoundary(m_nChan);
  const float threshold = m_bThresholdKnown && Unchanged(kMultiplierField) ? m_fStoredThreshold : m_fMultiplier;
  qzSetSSDetect(threshold, threshold * kThresholdToMultiplier);
  return true;
}

void CDlgAutoThreshold::OnApply() { SaveToTessaly(); }

void CDlgAutoThreshold::OnOK() {
  if (SaveToTessaly()) CListenerDialog::OnOK();
}

// Edits not yet applied to the previous channel are replaced by the new channel's settings.
void CDlgAutoThreshold::OnSelchangeChannel() {
  m_nChan = optiform::SelectedItemData(m_comboChannel, m_nChan);
  ReadFromTessaly();
}

void CDlgAutoThreshold::OnApplyToAll() {
  // A refused value stops here: it never reaches every channel.
  if (!UpdateData(TRUE)) return;
  if (MessageBox("Are you sure you want to apply these settings to all channels?", nullptr, MB_YESNO) != IDYES) return;
  const uint32_t total = optiform::ChannelTotal();
  // Unchanged fields carry the current channel's stored boundary to every analog input. The
  // multiplier is not sent here.
  for (uint32_t chan = 1; chan <= total; ++chan)
    if (qzIsChanAinp(chan)) SendBoundary(chan);
}

// Cancel changes nothing, No resets the current channel only, and Yes resets every analog input.
void CDlgAutoThreshold::OnResetToDefaults() {
  const int answer = MessageBox("Apply the default boundary to all channels?", nullptr, MB_YESNOCANCEL);
  if (answer == IDCANCEL) return;
  // The remembered texts still belong to the last boundary read, so a default that differs from
  // them counts as an edit if the operator applies afterwards.
  SetNoiseBoundary(kDefaultCentre, kDefaultLengths, kDefaultAngles, false);
  if (answer != IDYES) {
    SendDefaultBoundary(m_nChan);
    return;
  }
  const uint32_t total = optiform::ChannelTotal();
  for (uint32_t chan = 1; chan <= total; ++chan)
    if (qzIsChanAinp(chan)) SendDefaultBoundary(chan);
}

// Cancel and the multiplier edit are not touched, so the dialog can still be closed during a
// recording.
void CDlgAutoThreshold::EnableCtlsRecording() {
  const BOOL enable = !qzIsRecording();
  for (int id : {kChannelId, kResetId, kApplyId, kDefaultsId, kApplyToAllId, int(IDOK)}) GetDlgItem(id)->EnableWindow(enable);
  for (size_t field = 0; field < kMultiplierField; ++field) GetDlgItem(kValueIds[field])->EnableWindow(enable);
}
