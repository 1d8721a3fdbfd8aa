/*
 * Shows and writes the function of one or more analog outputs: disabled, monitoring a continuous
 * or spike source, playing a custom or sine waveform, or the extension. The selected function
 * drives the layout, since ShowSourceType hides all function controls, shows the group that
 * belongs to the choice and sets the dialog's height. Reading goes through ReadRanges and then
 * SetMonitorOptions, which compares all channels with the first and loads the waveform of the
 * shown slot. Saving sends the scaling before the options, and the modified marks are cleared
 * after both, because the send methods test them.
 */
#include "Optiform/CDlgAnalogOut.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzBuffers.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ReplaceControl.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

using O = CDlgAnalogOut;
using K = ControlKind;
constexpr DWORD kTab = WS_TABSTOP;
// Read-only but still a tab stop, so the text can be reached with the keyboard and copied.
constexpr DWORD kReadOnlyEdit = ES_READONLY | WS_TABSTOP;
constexpr uint32_t kContinuousBit = 0x40;
constexpr uint32_t kSpikeBit = 0x80;
// All bits that select a function. Writers clear the whole mask before setting one bit, so that
// two functions are never requested together.
constexpr uint32_t kFunctionBits = kContinuousBit | kSpikeBit | O::kWaveformPlay | O::kExtensionPlay;

// clang-format off
const DialogTemplate kAnalogOutTemplate{O::kTemplateId, "Analog Output Properties", 330, 322, {
    {IDC_STATIC, K::Static, "Location", 8, 6, 40, 9},
    {O::kLocationId, K::Edit, "", 50, 4, 200, 12, ES_READONLY},
    {IDC_STATIC, K::Static, "Label:", 8, 22, 40, 9},
    {CCtrlManyChanListenerDialog::kLabelEditId, K::Edit, "", 50, 20, 100, 12, ES_READONLY | kTab},
    {CCtrlManyChanListenerDialog::kEditButtonId, K::PushButton, "Edit", 154, 20, 40, 12, kTab},
    {IDC_STATIC, K::Static, "Function:", 8, 40, 40, 9},
    {O::kFunctionId, K::ComboBox, "", 50, 38, 120, 100, kTab},
    {O::kOutRangeTextId, K::Static, "", 180, 40, 140, 9},
    // Monitoring.
    {O::kSourceGroupId, K::GroupBox, "Monitoring", 8, 54, 152, 46},
    {O::kSourceLabelId, K::Static, "Source:", 14, 68, 36, 9},
    {O::kSourceId, K::ComboBox, "", 52, 66, 100, 160, kTab | WS_VSCROLL},
    {O::kTrackId, K::ThreeStateBox, "Track Most Recently Selected", 14, 84, 140, 10, kTab},
    {O::kInGroupId, K::GroupBox, "Input Range", 8, 104, 152, 30},
    {O::kInMinId, K::Edit, "", 14, 116, 40, 12, kReadOnlyEdit},
    {O::kInToId, K::Static, "to", 58, 118, 10, 9},
    {O::kInMaxId, K::Edit, "", 70, 116, 40, 12, kReadOnlyEdit},
    {O::kInUnitId, K::Edit, "", 114, 116, 40, 12, kReadOnlyEdit},
    {O::kOutGroupId, K::GroupBox, "Output Range", 8, 138, 152, 30},
    {O::kOutMinId, K::Edit, "", 14, 150, 40, 12, kReadOnlyEdit},
    {O::kOutToId, K::Static, "to", 58, 152, 10, 9},
    {O::kOutMaxId, K::Edit, "", 70, 150, 40, 12, kReadOnlyEdit},
    {O::kOutUnitId, K::Edit, "", 114, 150, 40, 12, kReadOnlyEdit},
    // Slot and trigger.
    {O::kSlotLabelId, K::Static, "Wave number:", 8, 58, 52, 9},
    {O::kSlotId, K::ComboBox, "", 62, 56, 40, 80, kTab},
    {O::kSlotSpinId, K::Spin, "", 104, 56, 10, 12},
    {O::kTriggerLabelId, K::Static, "Trigger:", 8, 74, 50, 9},
    {O::kTriggerId, K::ComboBox, "", 60, 72, 100, 120, kTab},
    {O::kBitLabelId, K::Static, "Bit Number:", 8, 90, 50, 9},
    {O::kBitId, K::ComboBox, "", 60, 88, 60, 160, kTab | WS_VSCROLL},
    {O::kSpikeChanLabelId, K::Static, "Spike channel:", 8, 90, 50, 9},
    {O::kSpikeChanId, K::ComboBox, "", 60, 88, 100, 160, kTab | WS_VSCROLL},
    {O::kUnitLabelId, K::Static, "Unit Number:", 8, 106, 50, 9},
    {O::kUnitId, K::ComboBox, "", 60, 104, 60, 100, kTab},
    {O::kKinetraLabelId, K::Static, "Kinetra:", 8, 90, 50, 9},
    {O::kRegionId, K::ComboBox, "", 60, 88, 48, 100, kTab},
    {O::kEventId, K::ComboBox, "", 112, 88, 48, 60, kTab},
    {O::kTriggerCodeId, K::Edit, "", 8, 120, 60, 12, 0, true},
    {O::kWarningId, K::Static, "", 8, 122, 156, 18},
    // Sine.
    {O::kSineGroupId, K::GroupBox, "Sine Parameters", 168, 54, 154, 82},
    {O::kSineAmplitudeLabelId, K::Static, "Amplitude(mV):", 174, 68, 70, 9},
    {O::kSineAmplitudeId, K::Edit, "", 250, 66, 60, 12, kTab},
    {O::kSineFrequencyLabelId, K::Static, "Frequency(Hz):", 174, 84, 70, 9},
    {O::kSineFrequencyId, K::Edit, "", 250, 82, 60, 12, kTab},
    {O::kSineOffsetLabelId, K::Static, "Offset (mV):", 174, 100, 70, 9},
    {O::kSineOffsetId, K::Edit, "", 250, 98, 60, 12, kTab},
    {O::kSineRepeatsLabelId, K::Static, "Repeats:", 174, 116, 70, 9},
    {O::kSineRepeatsId, K::Edit, "", 250, 114, 60, 12, kTab},
    // Phases and preview; the small dialog ends below the offset label.
    {O::kPhaseFrameId, K::GroupBox, "Phase Settings", 8, 172, 152, 104},
    {O::kOffsetLabelId, K::Static, "Offset (mV):", 14, 186, 70, 10},
    {O::kOffsetId, K::Edit, "", 88, 184, 44, 12, kTab},
    {O::kRepeatsLabelId, K::Static, "Repeats:", 14, 202, 70, 10},
    {O::kRepeatsId, K::Edit, "", 88, 200, 44, 12, kTab},
    {O::kPhaseCountLabelId, K::Static, "Number of Phases:", 14, 218, 70, 10},
    {O::kPhaseCountId, K::Edit, "", 88, 216, 32, 12, kTab},
    {O::kPhaseCountSpinId, K::Spin, "", 122, 216, 10, 12},
    {O::kPhaseLabelId, K::Static, "Phase:", 14, 234, 70, 10},
    {O::kPhaseId, K::ComboBox, "", 88, 232, 44, 120, kTab | WS_VSCROLL},
    {O::kPhaseSpinId, K::Spin, "", 134, 232, 10, 12},
    {O::kAmplitudeLabelId, K::Static, "Amplitude(mV):", 14, 250, 70, 10},
    {O::kAmplitudeId, K::Edit, "", 88, 248, 44, 12, kTab},
    {O::kDurationLabelId, K::Static, "Duration(ms):", 14, 264, 70, 10},
    {O::kDurationId, K::Edit, "", 88, 262, 44, 12, kTab},
    {O::kCycleLabelId, K::Static, "Cycle Length (ms):", 168, 174, 70, 9},
    {O::kCycleLengthId, K::Static, "", 240, 174, 50, 9},
    {O::kFrequencyLabelId, K::Static, "Frequency (Hz):", 168, 186, 70, 9},
    {O::kFrequencyId, K::Static, "", 240, 186, 50, 9},
    {O::kAxisMaxId, K::Static, "", 168, 198, 24, 9},
    {O::kAxisUnitId, K::Static, "mV", 168, 230, 24, 9},
    {O::kAxisMinId, K::Static, "", 168, 262, 24, 9},
    {O::kSliderId, K::Static, "", 194, 198, 8, 72},
    {O::kPreviewFrameId, K::Static, "", 204, 198, 118, 72},
    {O::kPreviewId, K::Static, "", 206, 200, 114, 68},
    {O::kAxisZeroId, K::Static, "0", 204, 272, 20, 9},
    {O::kAxisLengthId, K::Static, "", 260, 272, 40, 9},
    {O::kAxisMsId, K::Static, "ms", 302, 272, 20, 9},
    // Buttons (moved with the dialog's height).
    {O::kResetId, K::PushButton, "Reset", 8, 302, 48, 14, kTab},
    {O::kLoadId, K::PushButton, "Load", 60, 302, 48, 14, kTab},
    {O::kSaveId, K::PushButton, "Save", 112, 302, 48, 14, kTab},
    {IDOK, K::DefPushButton, "OK", 170, 302, 48, 14, kTab},
    {IDCANCEL, K::PushButton, "Cancel", 222, 302, 48, 14, kTab},
    {O::kApplyId, K::PushButton, "Apply", 274, 302, 48, 14, kTab},
}};
// clang-format on

const char* const kFunctionRows[] = {"<disabled>",   "Monitor (Continuous)", "Monitor (Spike)",
                                     "Custom Waveform", "Sine Waveform",     "Extension"};

CString NumberText(long long value) {
  CString text;
  text.Format("%lld", value);
  return text;
}

CString UnitText(const char (&unit)[8]) { return CString(std::string(qzFieldText(unit))); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAnalogOut, CCtrlManyChanListenerDialog)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kFunctionId, &CDlgAnalogOut::OnSelchangeSourcetype)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kSourceId, &CDlgAnalogOut::OnSelchangeSourcechan)
  ON_CBN_EDITCHANGE(CDlgAnalogOut::kSourceId, &CDlgAnalogOut::OnEditchangeSourcechan)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kSlotId, &CDlgAnalogOut::OnSelchangeTriggerIndex)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kTriggerId, &CDlgAnalogOut::OnSelchangeTriggerType)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kBitId, &CDlgAnalogOut::OnSelchangeTriggerBit)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kSpikeChanId, &CDlgAnalogOut::OnSelchangeTriggerSpikeChan)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kUnitId, &CDlgAnalogOut::OnSelchangeTriggerUnit)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kRegionId, &CDlgAnalogOut::OnSelchangeTriggerKtRoi)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kEventId, &CDlgAnalogOut::OnSelchangeTriggerKtEvent)
  ON_CBN_SELCHANGE(CDlgAnalogOut::kPhaseId, &CDlgAnalogOut::OnSelchangePhase)
  ON_EN_CHANGE(CDlgAnalogOut::kTriggerCodeId, &CDlgAnalogOut::OnEnChangeCommentColorEdit)
  ON_EN_CHANGE(CDlgAnalogOut::kAmplitudeId, &CDlgAnalogOut::OnEnChangePhaseAmplitude)
  ON_EN_CHANGE(CDlgAnalogOut::kDurationId, &CDlgAnalogOut::OnEnChangePhaseDuration)
  ON_EN_CHANGE(CDlgAnalogOut::kRepeatsId, &CDlgAnalogOut::OnEnChangeRepeats)
  ON_EN_CHANGE(CDlgAnalogOut::kOffsetId, &CDlgAnalogOut::OnEnChangeOffset)
  ON_EN_CHANGE(CDlgAnalogOut::kPhaseCountId, &CDlgAnalogOut::OnEnChangePhaseNum)
  ON_EN_CHANGE(CDlgAnalogOut::kSineAmplitudeId, &CDlgAnalogOut::OnEnChangeSineAmplitudeEdit)
  ON_EN_CHANGE(CDlgAnalogOut::kSineFrequencyId, &CDlgAnalogOut::OnEnChangeSineFrequencyEdit)
  ON_EN_CHANGE(CDlgAnalogOut::kSineOffsetId, &CDlgAnalogOut::OnEnChangeSineOffsetEdit)
  ON_EN_CHANGE(CDlgAnalogOut::kSineRepeatsId, &CDlgAnalogOut::OnEnChangeSineRepeatsEdit)
  ON_NOTIFY(UDN_DELTAPOS, CDlgAnalogOut::kPhaseSpinId, &CDlgAnalogOut::OnDeltaposSpinPhase)
  ON_NOTIFY(UDN_DELTAPOS, CDlgAnalogOut::kPhaseCountSpinId, &CDlgAnalogOut::OnDeltaposSpinPhaseNum)
  ON_NOTIFY(UDN_DELTAPOS, CDlgAnalogOut::kSlotSpinId, &CDlgAnalogOut::OnDeltaposSpinTriggerIndex)
  ON_BN_CLICKED(CDlgAnalogOut::kResetId, &CDlgAnalogOut::OnBnClickedResetWaveform)
  ON_BN_CLICKED(CDlgAnalogOut::kLoadId, &CDlgAnalogOut::OnFileOpenWaveForm)
  ON_BN_CLICKED(CDlgAnalogOut::kSaveId, &CDlgAnalogOut::OnFileSaveWaveForm)
  ON_MESSAGE(CScopeSlider::kMarkerMessage, &CDlgAnalogOut::OnVerticalSliderChange)
END_MESSAGE_MAP()

CDlgAnalogOut::CDlgAnalogOut(CWnd* parent, const std::vector<int>& channels, CString cartType)
    : CCtrlManyChanListenerDialog(kAnalogOutTemplate, parent, channels),
      m_strTitle("Analog Output Properties"),
      m_strCartType(std::move(cartType)) {}

CDlgAnalogOut::~CDlgAnalogOut() = default;

void CDlgAnalogOut::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kFunctionId, m_comboFunction);
  DDX_Control(pDX, kSourceId, m_comboSource);
  DDX_Control(pDX, kTrackId, m_chkTrack);
  DDX_Control(pDX, kInMinId, m_editInMin);
  DDX_Control(pDX, kInMaxId, m_editInMax);
  DDX_Control(pDX, kInUnitId, m_editInUnit);
  DDX_Control(pDX, kOutMinId, m_editOutMin);
  DDX_Control(pDX, kOutMaxId, m_editOutMax);
  DDX_Control(pDX, kOutUnitId, m_editOutUnit);
  DDX_Control(pDX, kSlotId, m_comboSlot);
  DDX_Control(pDX, kTriggerId, m_comboTrigger);
  DDX_Control(pDX, kBitId, m_comboBit);
  DDX_Control(pDX, kSpikeChanId, m_comboSpikeChan);
  DDX_Control(pDX, kUnitId, m_comboUnit);
  DDX_Control(pDX, kRegionId, m_comboRegion);
  DDX_Control(pDX, kEventId, m_comboEvent);
  DDX_Control(pDX, kTriggerCodeId, m_editTriggerCode);
  DDX_Control(pDX, kPhaseCountId, m_editPhaseCount);
  DDX_Control(pDX, kPhaseId, m_comboPhase);
  DDX_Control(pDX, kAmplitudeId, m_editAmplitude);
  DDX_Control(pDX, kDurationId, m_editDuration);
  DDX_Control(pDX, kOffsetId, m_editOffset);
  DDX_Control(pDX, kRepeatsId, m_editRepeats);
  DDX_Control(pDX, kSineAmplitudeId, m_editSineAmplitude);
  DDX_Control(pDX, kSineFrequencyId, m_editSineFrequency);
  DDX_Control(pDX, kSineOffsetId, m_editSineOffset);
  DDX_Control(pDX, kSineRepeatsId, m_editSineRepeats);
}

// A processor number of 0 counts as unknown, so channels that all report 0 are not taken as being
// on one processor. Needs at least one channel, because of front().
bool CDlgAnalogOut::AllOnOneProcessor() const {
  const uint32_t proc = qzGetChanProc(uint32_t(m_vChannels.front()));
  return proc != 0 && std::all_of(m_vChannels.begin(), m_vChannels.end(),
                                  [&](int chan) { return qzGetChanProc(uint32_t(chan)) == proc; });
}

// All three conditions must hold: a status buffer exists, it does not describe several
// instruments, and the type text equals "Research" in upper or lower case.
bool CDlgAnalogOut::ExtensionAllowed() const {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  return status && !qzIsMultiInstrument(status) && strcasecmp(m_strCartType.c_str(), "Research") == 0;
}

// Gives the index in kFunctionRows, which is what the function constants are compared with, and -1
// when nothing is selected.
int CDlgAnalogOut::FunctionRow() const {
  // The "Extension" row may be gone: rows are read by their text.
  const int row = m_comboFunction.GetCurSel();
  if (row < 0) return -1;
  CString text;
  m_comboFunction.GetLBText(row, text);
  for (int f = 0; f < int(std::size(kFunctionRows)); ++f)
    if (text == kFunctionRows[f]) return f;
  return -1;
}

// UINT32_MAX means no selected row. Callers treat 0 as no source as well, so both have to be
// tested before the number is used as a channel.
uint32_t CDlgAnalogOut::SelectedSource() const {
  const int row = m_comboSource.GetCurSel();
  return row < 0 ? UINT32_MAX : uint32_t(m_comboSource.GetItemData(row));
}

void CDlgAnalogOut::ShowIds(std::initializer_list<int> ids, int show) {
  for (int id : ids)
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show);
}

BOOL CDlgAnalogOut::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  // The code below and the read methods use m_vChannels.front(), which needs a channel to be
  // there.
  if (m_vChannels.empty()) return TRUE;  // the dialog did not open
  SetWindowText(m_strTitle);
  ReplaceWindowControl(*this, m_preview, kPreviewId);
  ReplaceWindowControl(*this, m_slider, kSliderId);
  const std::pair<CColorDisplay*, int> labels[] = {
      {&m_lblOffset, kOffsetLabelId},     {&m_lblPhaseCount, kPhaseCountLabelId}, {&m_lblPhase, kPhaseLabelId},
      {&m_lblAmplitude, kAmplitudeLabelId}, {&m_lblDuration, kDurationLabelId},   {&m_lblRepeats, kRepeatsLabelId},
      {&m_axisMax, kAxisMaxId},           {&m_axisMin, kAxisMinId},             {&m_axisUnit, kAxisUnitId},
      {&m_axisZero, kAxisZeroId},         {&m_axisLength, kAxisLengthId},       {&m_axisMs, kAxisMsId}};
  // Each text is taken from the placeholder before the colour display takes its place, and then
  // given to the display.
  for (const auto& [display, id] : labels) {
    const CString text = GetDlgItem(id)->GetWindowText();
    ReplaceWindowControl(*this, *display, id);
    display->SetText(text);
  }

  // Heights of the dialog's inside: the small dialog ends below the offset label.
  CRect client, offsetLabel;
  // Measured while the dialog still has the full height of its template. In template units the
  // offset label starts at 186 and is 10 high, so the small dialog ends at 196 instead of 322; the
  // values kept here are the matching client pixels.
  GetClientRect(&client);
  GetDlgItem(kOffsetLabelId)->GetWindowRect(&offsetLabel);
  CPoint labelBottom(offsetLabel.left, offsetLabel.bottom);
  ScreenToClient(&labelBottom);
  m_nSmallHeight = labelBottom.y;
  m_nLargeHeight = client.Height();
  // 1 means large and 0 small. It has to match the real size at this point, as SetWindowSmall and
  // SetWindowLarge return at once when the size seems right already.
  m_nWindowSize = 1;

  m_comboFunction.ResetContent();
  for (const char* row : kFunctionRows) m_comboFunction.AddString(row);
  // Slots are shown from 1 but held from 0, so m_nSlot equals the row: slot 0 is the row with the
  // text "1".
  for (int slot = 1; slot <= 5; ++slot) m_comboSlot.AddString(NumberText(slot));
  for (int bit = 1; bit <= 16; ++bit) m_comboBit.AddString("Bit " + NumberText(bit));
  // "Any" takes row 0, which makes the row of each unit equal to its number: "Unit 3" is row 3.
  m_comboUnit.AddString("Any");
  for (int unit = 1; unit <= 5; ++unit) m_comboUnit.AddString("Unit " + NumberText(unit));
  for (int region = 1; region <= 4; ++region) m_comboRegion.AddString("ROI" + NumberText(region));
  m_comboEvent.AddString("Enter");
  m_comboEvent.AddString("Exit");
  // The arrows count down from the top: the up arrow asks for a step of -1.
  for (int id : {int(kSlotSpinId), int(kPhaseCountSpinId), int(kPhaseSpinId)})
    static_cast<CSpinButtonCtrl*>(GetDlgItem(id))->SetRange32(100, 0);

  // The waveform editor's set-up.
  m_editPhaseCount.SetMin(1, TRUE);
  m_editPhaseCount.SetMax(kMaxPhases, TRUE);
  m_editDuration.SetMin(0, TRUE);
  m_editDuration.SetMax(1000, TRUE);
  // Colours are in the Windows order blue, green, red from the high byte down: 0x0000E1 is a red,
  // and 0x007BCE has red 0xCE, green 0x7B and no blue.
  m_lblOffset.SetTextColor(0x007BCE);
  m_lblPhaseCount.SetTextColor(0xAE00E8);
  m_lblPhase.SetTextColor(0x8B9300);
  m_lblDuration.SetTextColor(0x3C9500);
  m_lblAmplitude.SetTextColor(0x0000E1);
  m_lblRepeats.SetTextColor(0xC45C00);
  for (CColorDisplay* label : {&m_lblOffset, &m_lblPhaseCount, &m_lblPhase, &m_lblAmplitude, &m_lblDuration,
                               &m_lblRepeats}) {
    label->m_bLeftAlign = TRUE;
    label->m_bTransparent = TRUE;
  }
  // The time axis texts share the colour of the preview's levels, and the amplitude axis texts
  // below share the colour of the slider's marker. Change each pair together.
  for (CColorDisplay* axis : {&m_axisLength, &m_axisZero, &m_axisMs}) axis->SetTextColor(0x32CD32);
  m_axisLength.m_bRightAlign = TRUE;
  for (CColorDisplay* axis : {&m_axisMin, &m_axisMax, &m_axisUnit}) axis->SetTextColor(0x2FACFF);
  m_preview.SetLevelColor(0x32CD32);
  m_preview.SetEdgeColor(0xFF901E);
  // The slider keeps the range its own size gives it: marker 1 stays inside the strip and
  // reaches both ends of the output's range.
  m_slider.ShowMarker1(1);
  m_slider.SetMarker1Color(0x2FACFF);
  PlaceOffsetMarker();
  // Slot and trigger need their start values before ReadFromTessaly, since SetMonitorOptions asks
  // for the waveform of m_nSlot.
  m_nSlot = 0;
  m_nTriggerType = 0;
  m_nTriggerChan = 1;
  m_nTriggerValue = 0;
  UpdatePhaseComboList();
  SetWaveFormDefault();
  InitialSpikeChanList();
  m_comboSlot.SetCurSel(m_nSlot);

  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  // Load and Save are offered only when the dialog stands for a single channel.
  if (m_vChannels.size() > 1) {
    GetDlgItem(kLoadId)->EnableWindow(FALSE);
    GetDlgItem(kSaveId)->EnableWindow(FALSE);
  }
  ReadFromTessaly();
  // The row goes only after the channels have been read. If it was the selected one, no function
  // is selected any more, and SendMonitoring then keeps the function bits of the channel as they
  // are. Later lookups go by text, so they cope with the missing row.
  if (!ExtensionAllowed()) {
    const int row = m_comboFunction.FindStringExact(-1, kFunctionRows[kExtension]);
    if (row >= 0) m_comboFunction.DeleteString(row);
  }
  return TRUE;
}

int CDlgAnalogOut::SliderSpan() const { return m_slider.m_nRangeMax - m_slider.m_nRangeMin; }

void CDlgAnalogOut::ReadFromTessaly() {
  // Passes 0 when the channels are spread over several processors or the processor is unknown.
  const unsigned char proc = AllOnOneProcessor() ? uint8_t(qzGetChanProc(uint32_t(m_vChannels.front()))) : 0;
  // The source list must be filled before SetMonitorOptions, which finds the monitored channel by
  // its item data.
  m_comboSource.FillAnalogInputs(proc);
  FillTriggerModeCombo();
  ReadRanges();
  SetMonitorOptions();
}

// Combines two scalings: the one set for the channels fills the input range, and the physical one
// of the first channel fills the output range. The physical maximum also sets the limits of the
// amplitude and sine edits, the preview and the axis texts.
void CDlgAnalogOut::ReadRanges() {
  qzSCALING first{};
  if (qzGetAoutScaling(uint32_t(m_vChannels.front()), &first) == 0) {
    bool anamin = true, anamax = true, unit = true;
    for (size_t i = 1; i < m_vChannels.size(); ++i) {
      qzSCALING other{};
      qzGetAoutScaling(uint32_t(m_vChannels[i]), &other);
      anamin &= other.anamin == first.anamin;
      anamax &= other.anamax == first.anamax;
      unit &= std::strncmp(other.anaunit, first.anaunit, sizeof first.anaunit) == 0;
    }
    // A value on which the channels differ is shown as blank, and one the operator has changed is
    // not overwritten.
    m_editInMin.SetTextUnlessModified(anamin ? NumberText(first.anamin) : CString());
    m_editInMax.SetTextUnlessModified(anamax ? NumberText(first.anamax) : CString());
    m_editInUnit.SetTextUnlessModified(unit ? UnitText(first.anaunit) : CString());
  }
  qzSCALING physical{};
  qzGetAoutCaps(uint32_t(m_vChannels.front()), nullptr, &physical, nullptr);
  m_editOutMin.SetTextUnlessModified(NumberText(physical.anamin));
  m_editOutMax.SetTextUnlessModified(NumberText(physical.anamax));
  m_editOutUnit.SetTextUnlessModified(UnitText(physical.anaunit));
  CString range;
  // The range text is symmetric and uses the maximum alone: 5000 gives "-5000 to 5000".
  range.Format("%d to %d", -physical.anamax, physical.anamax);
  SetDlgItemText(kOutRangeTextId, range);
  m_nOutputMax = physical.anamax;
  m_nOutputDigMax = physical.digmax;

  const int M = m_nOutputMax;
  // These limits are set here and not once in OnInitDialog because they depend on the output; they
  // have to follow when a scaling report calls this method again.
  for (SmartIntEdit* edit : {&m_editAmplitude, &m_editSineAmplitude, &m_editSineOffset}) {
    edit->SetMin(-M, TRUE);
    edit->SetMax(M, TRUE);
  }
  m_editSineFrequency.SetMin(1, TRUE);
  m_editSineFrequency.SetMax(2000, TRUE);
  m_editSineRepeats.SetMin(-5000, TRUE);
  m_editSineRepeats.SetMax(5000, TRUE);
  m_preview.SetRange(M, -M);
  CString label;
  label.Format("%4d", M);
  m_axisMax.SetText(label);
  label.Format("%4d", -M);
  m_axisMin.SetText(label);
  VerifyWaveLength();
}

// Shows the input range that the selected source and function would give, before anything is
// written. It acts only for the two monitoring functions with a real source; otherwise the fields
// keep what they show.
void CDlgAnalogOut::ReadModifiedRanges() {
  const uint32_t source = SelectedSource();
  if (source == 0 || source == UINT32_MAX) return;
  const int function = FunctionRow();
  if (function != kMonitorCont && function != kMonitorSpike) return;
  qzSCALING scaling{};
  int32_t contMax = 0, spikeMax = 0;
  if (qzGetAinpScaling(source, &scaling) != 0 || qzGetAinpDisplay(source, nullptr, &contMax, &spikeMax, nullptr) != 0)
    return;
  if (scaling.digmax == 0) {
    // No range can be computed from this source.
    m_editInMin.SetWindowText("");
    m_editInMax.SetWindowText("");
  } else {
    // With anamax 5000, digmax 20000 and a display maximum of 4000, the result is 5000 * 4000 /
    // 20000 = 1000, shown as -1000 to 1000. The product is taken in 64 bits, as it can exceed 32.
    // SendRange uses the same formula when it writes.
    const int64_t shown = int64_t(scaling.anamax) * (function == kMonitorCont ? contMax : spikeMax) / scaling.digmax;
    m_editInMin.SetWindowText(NumberText(-shown));
    m_editInMax.SetWindowText(NumberText(shown));
  }
  m_editInUnit.SetWindowText(UnitText(scaling.anaunit));
}

void CDlgAnalogOut::SetChkStyle(UINT style) {
  m_chkTrack.SetButtonStyle(style);
  m_chkTrack.Invalidate();
}

// Reads each channel once, compares it with the first, and sets the function, track box, trigger
// values and source from the result. The layout is refreshed at the end, when the function list
// has its final row.
void CDlgAnalogOut::SetMonitorOptions() {
  struct State {
    uint32_t options = 0, monitor = 0, trigger = 0;
    int32_t value = 0;
    uint16_t mode = 0;
    uint8_t trigType = 0;
    uint16_t trigChan = 0, trigValue = 0;
  };
  std::vector<qzPKT_AOUT_WAVEFORM> records;
  // Besides returning the state, each call appends the channel's waveform to records. It must
  // therefore run exactly once per channel; records then follows the order of m_vChannels, with
  // the first channel in front, for ReadWaveform.
  auto read = [&](int chan) {
    State s;
    qzGetAoutOptions(uint32_t(chan), &s.options, &s.monitor, &s.trigger, &s.value);
    qzPKT_AOUT_WAVEFORM record{};
    qzGetAoutWaveform(uint32_t(chan), m_nSlot, &record.mode, &record.repeats, &record.trigType, &record.trigChan,
                      &record.trigValue, &record.wave);
    records.push_back(record);
    s.mode = record.mode;
    s.trigType = record.trigType;
    s.trigChan = record.trigChan;
    s.trigValue = record.trigValue;
    return s;
  };
  const State first = read(m_vChannels.front());
  bool same = true, monitor = true, trigType = true, trigChan = true, trigValue = true;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    const State s = read(m_vChannels[i]);
    // The whole option word is compared, not just the function bits, so channels that differ in
    // another option, such as tracking, are treated as mixed too.
    same &= s.options == first.options && s.mode == first.mode;
    monitor &= s.monitor == first.monitor;
    trigType &= s.trigType == first.trigType;
    trigChan &= s.trigChan == first.trigChan;
    trigValue &= s.trigValue == first.trigValue;
  }
  // The row is found by its text because "Extension" may have been removed. If the text is absent,
  // the selection stays as it is.
  auto selectFunction = [&](int function) {
    const int row = m_comboFunction.FindStringExact(-1, kFunctionRows[function]);
    if (row >= 0) m_comboFunction.SetCurSelUnlessModified(row);
  };
  // Mixed channels: the box needs its third state to show that it is undecided, and no function is
  // selected.
  if (!same) {
    SetChkStyle(BS_AUTO3STATE);
    m_chkTrack.SetCheckUnlessModified(BST_INDETERMINATE);
    SetWindowSmall();
    m_comboFunction.SetCurSelUnlessModified(-1);
  } else {
    SetChkStyle(BS_AUTOCHECKBOX);
    m_chkTrack.SetCheckUnlessModified((first.options & kTrackBits) ? BST_CHECKED : BST_UNCHECKED);
    // The bits are tested in a fixed order and the first one set decides. For waveform playing the
    // bit is not enough: the mode of the slot tells a custom waveform from a sine, and another
    // mode leaves the selection unchanged.
    if (first.options & kContinuousBit) selectFunction(kMonitorCont);
    else if (first.options & kSpikeBit) selectFunction(kMonitorSpike);
    else if (first.options & kExtensionPlay) selectFunction(kExtension);
    else if (first.options & kWaveformPlay) {
      if (first.mode == qzWAVEMODE_PHASES) selectFunction(kCustomWave);
      else if (first.mode == qzWAVEMODE_SINE) selectFunction(kSineWave);
    } else {
      selectFunction(kDisabled);
    }
  }
  // The waveform of the shown slot, whatever the function: switching to a waveform
  // function shows what the slot holds.
  SetWaveFormDefault();
  // Taken from the first channel for now; ShowSourceType replaces it below when a waveform
  // function is selected.
  m_nMode = first.mode;
  // -1 marks a trigger value on which the channels differ. The members are signed so that they can
  // hold this mark beside the unsigned values of the record.
  m_nTriggerType = trigType ? int16_t(first.trigType) : int16_t(-1);
  m_nTriggerChan = trigChan ? int16_t(first.trigChan) : int16_t(-1);
  m_nTriggerValue = trigValue ? int16_t(first.trigValue) : int16_t(-1);
  ReadWaveform(records);

  if (monitor) {
    // A shared source that is not in the list leaves the selection alone, whereas differing
    // sources clear it.
    const int row = optiform::RowOfItemData(m_comboSource, first.monitor);
    if (row >= 0) m_comboSource.SetCurSelUnlessModified(row);
  } else {
    m_comboSource.SetCurSelUnlessModified(-1);
  }
  // Has to come after the function is selected, as the layout is derived from the selected row.
  ShowSourceType();
  SetWaveAttributes();
}

void CDlgAnalogOut::ShowGeneral(int show) {
  ShowIds({kInGroupId, kInMinId, kInToId, kInMaxId, kInUnitId, kOutGroupId, kOutMinId, kOutToId, kOutMaxId,
           kOutUnitId},
          show);
}

void CDlgAnalogOut::ShowSource(int show) { ShowIds({kSourceId, kTrackId, kSourceLabelId, kSourceGroupId}, show); }

// Everything is hidden first because groups of different functions share the same area of the
// template; the source list and the slot controls, for example, overlap. Without this, controls of
// the previous function would remain on top of the new ones.
void CDlgAnalogOut::ShowSourceType() {
  ShowGeneral(SW_HIDE);
  ShowSource(SW_HIDE);
  ShowSourceWaveform(SW_HIDE);
  ShowWaveformEquation(SW_HIDE);
  ShowWaveformParameters(SW_HIDE);
  switch (FunctionRow()) {
    case kDisabled: SetWindowSmall(); break;
    case kMonitorCont:
    case kMonitorSpike:
      ShowGeneral(SW_SHOW);
      ShowSource(SW_SHOW);
      SetWindowSmall();
      break;
    case kCustomWave:
      // The mode follows the selected function here, and SendMonitoring later builds its request
      // from m_nMode. A save therefore relies on this method having run since the function was
      // last changed.
      m_nMode = qzWAVEMODE_PHASES;
      ShowSourceWaveform(SW_SHOW);
      ShowWaveformParameters(SW_SHOW);
      SetWindowLarge();
      UpdateWaveFreq();
      VerifyWaveLength();
      UpdateAmplitude();
      break;
    case kSineWave:
      m_nMode = qzWAVEMODE_SINE;
      ShowSourceWaveform(SW_SHOW);
      ShowWaveformEquation(SW_SHOW);
      SetWindowSmall();
      UpdateAmplitude();
      break;
    case kExtension:
      ShowGeneral(SW_SHOW);
      SetWindowSmall();
      break;
    // With no function selected, all groups stay hidden and the height is left as it is.
    default: break;
  }
  VerifyWaveLength();
}

void CDlgAnalogOut::SetWindowLarge() {
  if (m_nWindowSize == 1) return;
  ResizeTo(m_nLargeHeight);
  m_nWindowSize = 1;
}

void CDlgAnalogOut::SetWindowSmall() {
  if (m_nWindowSize == 0) return;
  ResizeTo(m_nSmallHeight);
  m_nWindowSize = 0;
}

void CDlgAnalogOut::ResizeTo(int height) {
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Taken before the window is resized, as it compares the new height with the old one. Going from
  // 600 to 400 gives -200, which moves a button at 560 up to 360; growing again gives +200 and
  // restores it.
  const int shift = height - client.Height();
  MoveWindow(window.left, window.top, client.Width(), height);
  for (int id : {int(IDOK), int(IDCANCEL), int(kApplyId), int(kLoadId), int(kSaveId), int(kResetId)}) {
    CWnd* button = GetDlgItem(id);
    CRect place;
    button->GetWindowRect(&place);
    CPoint topLeft(place.left, place.top);
    // GetWindowRect answers in screen coordinates, while moving a child window needs those of the
    // dialog, hence the conversion.
    ScreenToClient(&topLeft);
    button->MoveWindow(topLeft.x, topLeft.y + shift, place.Width(), place.Height());
  }
  Invalidate();
}

void CDlgAnalogOut::OnPaint() {
  // The black frame lies behind the preview and is painted only at the large size; the small
  // dialog ends above it.
  if (m_nWindowSize == 1) {
    CPaintDC dc(this);
    CRect frame;
    GetDlgItem(kPreviewFrameId)->GetWindowRect(&frame);
    CPoint topLeft(frame.left, frame.top);
    ScreenToClient(&topLeft);
    dc.FillSolidRect(CRect(topLeft.x, topLeft.y, topLeft.x + frame.Width(), topLeft.y + frame.Height()), 0);
  }
  CCtrlManyChanListenerDialog::OnPaint();
}

// ---- writing ----

void CDlgAnalogOut::SaveToTessaly() {
  CCtrlManyChanListenerDialog::SaveToTessaly();
  // The scaling is sent for all channels before the options that switch the outputs to their
  // function.
  SetRangesToTessaly();
  SetMonitoringToTessaly();
  // Cleared last: SendRange and SendMonitoring test the marks for each channel, so clearing them
  // earlier would make the remaining channels look unchanged.
  for (SmartEdit* edit : std::initializer_list<SmartEdit*>{
           &m_editInMin, &m_editInMax, &m_editInUnit, &m_editOutMin, &m_editOutMax, &m_editOutUnit, &m_editPhaseCount,
           &m_editAmplitude, &m_editDuration, &m_editOffset, &m_editRepeats, &m_editSineAmplitude,
           &m_editSineFrequency, &m_editSineOffset, &m_editSineRepeats, &m_editTriggerCode})
    edit->SetModified(false);
  for (SmartComboBox* combo : {&m_comboFunction, &m_comboSource, &m_comboTrigger, &m_comboBit, &m_comboSpikeChan,
                               &m_comboUnit, &m_comboRegion, &m_comboEvent, &m_comboPhase})
    combo->SetModified(false);
  m_chkTrack.SetModified(false);
}

void CDlgAnalogOut::SetRangesToTessaly() {
  for (int chan : m_vChannels) SendRange(chan);
}

// Writes the scaling of one output, and only when the function or the source was changed. The
// current scaling is read first, so fields that are not set below keep their values.
void CDlgAnalogOut::SendRange(int channel) {
  if (!m_comboSource.IsModified() && !m_comboFunction.IsModified()) {
    ShowSourceType();
    return;
  }
  const int function = FunctionRow();
  const uint32_t source = SelectedSource();
  qzSCALING scaling{};
  if (qzGetAoutScaling(uint32_t(channel), &scaling) != 0) return;
  qzSCALING sourceScaling{};
  int32_t contMax = 0, spikeMax = 0;
  // The tests run from left to right, so neither query is made without a real source number, and a
  // source whose scaling or display values cannot be read counts as none.
  const bool haveSource = source != 0 && source != UINT32_MAX && qzGetAinpScaling(source, &sourceScaling) == 0 &&
                          qzGetAinpDisplay(source, nullptr, &contMax, &spikeMax, nullptr) == 0;
  if (function == kMonitorCont || function == kMonitorSpike) {
    // Monitoring is scaled from its source; without one (or with one whose scaling
    // cannot divide) nothing is sent.
    if (!haveSource || sourceScaling.digmax == 0) {
      ShowSourceType();
      return;
    }
    const int32_t dispmax = function == kMonitorCont ? contMax : spikeMax;
    // The field has 16 bits, so the display maximum is held to 0 through 32767: 40000 becomes
    // 32767, where a plain cast would turn negative.
    scaling.digmax = int16_t(std::clamp<int32_t>(dispmax, 0, INT16_MAX));
    scaling.digmin = int16_t(-scaling.digmax);
    // Uses the held digmax, not the raw display maximum, so analog and digital range keep the
    // ratio of the source. For a source with 5000 at 20000 and a display maximum of 4000, this
    // writes 1000 at 4000.
    scaling.anamax = int32_t(int64_t(sourceScaling.anamax) * scaling.digmax / sourceScaling.digmax);
    scaling.anamin = -scaling.anamax;
    std::memcpy(scaling.anaunit, sourceScaling.anaunit, sizeof scaling.anaunit);
  } else {
    // Outside monitoring no range is set. Waveforms get "mV" as their unit, and other functions
    // take the unit of the source if there is one.
    scaling.digmin = scaling.digmax = 0;
    scaling.anamin = scaling.anamax = 0;
    if (function == kCustomWave || function == kSineWave) qzSetFieldText(scaling.anaunit, "mV");
    else if (haveSource) std::memcpy(scaling.anaunit, sourceScaling.anaunit, sizeof scaling.anaunit);
  }
  qzSetAoutScaling(uint32_t(channel), &scaling);
  ShowSourceType();
}

void CDlgAnalogOut::SetMonitoringToTessaly() {
  for (int chan : m_vChannels) SendMonitoring(chan);
}

// Starts from the options the channel holds now, so bits that belong neither to the function nor
// to tracking survive. If they cannot be read, nothing is sent for the channel.
void CDlgAnalogOut::SendMonitoring(int channel) {
  uint32_t options = 0, monitor = 0, trigger = 0;
  int32_t value = 0;
  if (qzGetAoutOptions(uint32_t(channel), &options, &monitor, &trigger, &value) != 0) return;
  bool trackChanged = false;
  if (m_chkTrack.IsModified()) {
    const int state = m_chkTrack.GetCheck();
    if (state == BST_CHECKED) options |= 0x4;
    else if (state == BST_UNCHECKED) options &= ~0x4u;
    // An undecided box changes no bit. The flag matters in the default case below, where tracking
    // is the only thing that may be written.
    trackChanged = state != BST_INDETERMINATE;
  }
  const uint32_t source = SelectedSource() == UINT32_MAX ? 0 : SelectedSource();
  switch (FunctionRow()) {
    case kDisabled:
      // Clearing every function bit is what disables the output; monitor and trigger go back to 0
      // with it.
      qzSetAoutOptions(uint32_t(channel), options & ~kFunctionBits, 0, 0, 0);
      return;
    case kMonitorCont:
      qzSetAoutOptions(uint32_t(channel), (options & ~kFunctionBits) | kContinuousBit, source, 0, 0);
      return;
    case kMonitorSpike:
      qzSetAoutOptions(uint32_t(channel), (options & ~kFunctionBits) | kSpikeBit, source, 0, 0);
      return;
    case kExtension:
      qzSetAoutOptions(uint32_t(channel), (options & ~kFunctionBits) | kExtensionPlay, source, 0, 0);
      return;
    case kCustomWave:
    case kSineWave: {
      options = (options & ~kFunctionBits) | kWaveformPlay;
      qzPKT_AOUT_WAVEFORM request{};
      // If no request can be made, the options are not sent either, so the channel is not switched
      // to playing without its waveform.
      if (!MakeWaveRequest(channel, m_nMode, request)) return;
      // The waveform goes out before the options that set kWaveformPlay.
      SendWaveRequest(request);
      switch (request.trigType) {
        case qzWAVETRIG_SPIKEUNIT:
          // The record holds the trigger channel together with its processor, and the call turns
          // the two into one channel number. trigProc counts from 0 while the call is given a
          // number from 1, so processor 0 is passed as 1.
          qzSetAoutOptions(uint32_t(channel), options, 0, qzGetSystemChan(request.trigProc + 1u, request.trigChan), 0);
          break;
        case qzWAVETRIG_DINP_RISING:
        case qzWAVETRIG_DINP_FALLING:
        case qzWAVETRIG_EXTENSION:
          // These triggers keep the monitor and trigger values read from the channel at the top;
          // the remaining types reset both to 0.
          qzSetAoutOptions(uint32_t(channel), options, monitor, trigger, 0);
          break;
        default:
          qzSetAoutOptions(uint32_t(channel), options, 0, 0, 0);
          break;
      }
      return;
    }
    default:
      // Reached when no function is selected, as with mixed channels. The function bits are those
      // just read, so each channel keeps its own function and only a decided track box is written.
      if (trackChanged) qzSetAoutOptions(uint32_t(channel), options, source, 0, 0);
      return;
  }
}

// ---- function and source ----

void CDlgAnalogOut::OnSelchangeSourcetype() {
  // Only the display follows the new choice here; the channels are not written until the operator
  // saves.
  ReadModifiedRanges();
  ShowSourceType();
  VerifyWaveLength();
}

void CDlgAnalogOut::OnSelchangeSourcechan() { ReadModifiedRanges(); }
void CDlgAnalogOut::OnEditchangeSourcechan() { ReadModifiedRanges(); }

// Goes through the same reading as at the start, so edits the operator has changed keep their text
// when a report arrives.
void CDlgAnalogOut::ProcessPktScaling(const qzPKT_CHANINFO&) { ReadRanges(); }

void CDlgAnalogOut::ProcessPktAOut(const qzPKT_CHANINFO&) {
  // Ranges come first here as in ReadFromTessaly, so the output maximum is up to date when the
  // waveform is shown again.
  ReadRanges();
  SetMonitorOptions();
}
