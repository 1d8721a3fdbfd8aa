/*
 * Edits how one or several digital outputs behave: monitoring an electrode, running a timed pulse
 * train, or firing a pulse on a trigger. ReadFromTessaly reads the stored options of the selected
 * channels and shows a value where they agree, or a blank or undetermined control where they
 * differ. Handlers keep the pending mode and trigger in members and redraw the controls that
 * belong to them. SaveToTessaly reads each channel again, changes the fields its mode uses and
 * writes the result back, guided by the modified flags of the controls.
 */
#include "Optiform/CDlgPinwriter.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

using P = CDlgPinwriter;
using K = ControlKind;

// The three mode groups share the area below the function row, because ShowModeControls shows at
// most one of them at a time.
const DialogTemplate kPinwriterTemplate{
    P::kTemplateId,
    "Digital Output Properties",
    260,
    206,
    {
        {P::kLocationId, K::Edit, "", 8, 6, 244, 12, ES_READONLY},
        {IDC_STATIC, K::Static, "Label:", 8, 26, 30, 8},
        {CCtrlManyChanListenerDialog::kLabelEditId, K::Edit, "", 40, 24, 140, 12, ES_READONLY | WS_TABSTOP},
        {CCtrlManyChanListenerDialog::kEditButtonId, K::PushButton, "Edit", 186, 24, 48, 13, WS_TABSTOP},
        {IDC_STATIC, K::Static, "Function:", 8, 44, 40, 8},
        {P::kFunctionId, K::ComboBox, "", 50, 42, 120, 60, WS_TABSTOP},
        {P::kEnableId, K::CheckBox, "Enable Channel", 180, 44, 70, 10, 0, true},
        // Monitor Electrode
        {P::kTrackId, K::ThreeStateBox, "Track Most Recently Selected", 8, 60, 160, 10, WS_TABSTOP},
        {P::kSourceLabelId, K::Static, "Source:", 8, 76, 40, 8},
        {P::kSourceId, K::ComboBox, "", 50, 74, 140, 120, WS_TABSTOP | WS_VSCROLL},
        {P::kUnitsGroupId, K::GroupBox, "Monitored Units", 8, 92, 244, 28},
        {P::kUnclassifiedId, K::ThreeStateBox, "UnClassified", 14, 104, 54, 10, WS_TABSTOP},
        {P::kUnclassifiedId + 1, K::ThreeStateBox, "1", 74, 104, 28, 10, WS_TABSTOP},
        {P::kUnclassifiedId + 2, K::ThreeStateBox, "2", 106, 104, 28, 10, WS_TABSTOP},
        {P::kUnclassifiedId + 3, K::ThreeStateBox, "3", 138, 104, 28, 10, WS_TABSTOP},
        {P::kUnclassifiedId + 4, K::ThreeStateBox, "4", 170, 104, 28, 10, WS_TABSTOP},
        {P::kUnclassifiedId + 5, K::ThreeStateBox, "5", 202, 104, 28, 10, WS_TABSTOP},
        // Timed
        {P::kFrequencyLabelId, K::Static, "Frequency:", 8, 60, 120, 8},
        {P::kFrequencySliderId, K::Slider, "", 8, 70, 244, 16, WS_TABSTOP},
        {P::kDutyLabelId, K::Static, "Duty Cycle:", 8, 90, 120, 8},
        {P::kDutySliderId, K::Slider, "", 8, 100, 244, 16, WS_TABSTOP},
        {P::kHighLabelId, K::Static, "Samples High:", 8, 122, 60, 8},
        {P::kHighId, K::Edit, "", 70, 120, 50, 12, WS_TABSTOP},
        {P::kLowLabelId, K::Static, "Samples Low:", 8, 138, 60, 8},
        {P::kLowId, K::Edit, "", 70, 136, 50, 12, WS_TABSTOP},
        {P::kOffsetLabelId, K::Static, "Samples Offset:", 8, 154, 60, 8},
        {P::kOffsetId, K::Edit, "", 70, 152, 50, 12, WS_TABSTOP},
        // Triggered
        {P::kTriggerLabelId, K::Static, "Trigger", 8, 60, 40, 8},
        {P::kTriggerId, K::ComboBox, "", 70, 58, 130, 100, WS_TABSTOP},
        {P::kOption1LabelId, K::Static, "Bit Number", 8, 78, 60, 8},
        {P::kOption1Id, K::ComboBox, "", 70, 76, 130, 120, WS_TABSTOP | WS_VSCROLL},
        {P::kOption2LabelId, K::Static, "Unit Number", 8, 96, 60, 8},
        {P::kOption2Id, K::ComboBox, "", 70, 94, 130, 80, WS_TABSTOP},
        {P::kPulseLabelId, K::Static, "Samples High:", 8, 114, 60, 8},
        {P::kPulseId, K::Edit, "", 70, 112, 50, 12, WS_TABSTOP},
        {P::kWarningId, K::Static, "", 8, 130, 244, 18},
        {IDOK, K::DefPushButton, "OK", 100, 184, 48, 14, WS_TABSTOP},
        {IDCANCEL, K::PushButton, "Cancel", 152, 184, 48, 14, WS_TABSTOP},
        {P::kApplyId, K::PushButton, "Apply", 204, 184, 48, 14, WS_TABSTOP},
    }};

// The values double as rows of the function combo box, so OnInitDialog must add its strings in
// this order. A mode of -1 means the channels disagree or could not be read.
enum Mode : int { kMonitor = 0, kTimed = 1, kTriggered = 2 };
// The values serve both as trigger combo rows and as the stored trigger type, so kTriggerKinds
// must keep this order. kExtension has to stay last because its row is optional, and leaving it
// out then shifts no other row.
enum TriggerKind : int { kOff, kRisingEdge, kFallingEdge, kSpikeUnit, kRegion, kRecordingStart, kExtension };

// Monitoring has no mode bit of its own: it is stored by clearing both the timed and the triggered
// bit.
constexpr uint32_t kTrackBit = 0x20000;
constexpr uint32_t kTimedBit = 0x40000;
constexpr uint32_t kTriggeredBit = 0x80000;
constexpr uint32_t kUnclassifiedBit = 0x1000000;  // units 1 to 5 follow
// The stored value behind the Any row of the unit list; units 1 to 5 are stored as their own
// number.
constexpr uint16_t kAnyUnitTrigger = 254;
constexpr int kMaxSamples = 65535;  // a count travels in 16 bits of the monitor field

constexpr const char* kTriggerKinds[] = {"Off", "Digital Input Rising Edge", "Digital Input Falling Edge",
                                         "Spike Unit", "Kinetra ROI", "Recording Start", "Extension"};

constexpr int kMonitorControls[] = {P::kTrackId, P::kSourceLabelId, P::kSourceId, P::kUnitsGroupId,
                                    P::kUnclassifiedId, P::kUnclassifiedId + 1, P::kUnclassifiedId + 2,
                                    P::kUnclassifiedId + 3, P::kUnclassifiedId + 4, P::kUnclassifiedId + 5};
constexpr int kTimedControls[] = {P::kFrequencyLabelId, P::kFrequencySliderId, P::kDutyLabelId, P::kDutySliderId,
                                  P::kHighLabelId, P::kHighId, P::kLowLabelId, P::kLowId, P::kOffsetLabelId,
                                  P::kOffsetId};
constexpr int kTriggerControls[] = {P::kTriggerLabelId, P::kTriggerId};
// Kept apart from kTriggerControls because the trigger kind, not just the mode, decides which of
// these appear.
constexpr int kTriggerOptionControls[] = {P::kOption1LabelId, P::kOption1Id, P::kOption2LabelId, P::kOption2Id,
                                          P::kPulseLabelId, P::kPulseId, P::kWarningId};

// Box 0 is the unclassified one, so box 3 gives 0x1000000 << 3 = 0x8000000, the bit of unit 3.
uint32_t UnitBit(size_t box) { return kUnclassifiedBit << box; }

template <typename Record, typename Field>
bool AllAgree(const std::vector<Record>& outputs, Field field) {
  // An empty vector counts as agreement, so callers must test for empty before they use the front
  // element.
  return std::all_of(outputs.begin(), outputs.end(), [&](const Record& o) { return field(o) == field(outputs.front()); });
}

// A sample count typed into an edit: blank keeps the channel's own, anything else is
// held to 1..65535 so it never spills into the other half of the monitor field.
uint32_t SamplesOrKeep(const CWnd& edit, uint32_t current) {
  CString text = edit.GetWindowText();
  text.Trim();
  if (text.IsEmpty()) return current;
  // Text without a number parses as 0 and becomes 1; 70000 becomes 65535.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return uint32_t(std::clamp<long long>(value, 1, kMaxSamples));
}

// Falls back to 30000 when the query fails or reports 0, so the result is always positive.
int SysFreq() {
  uint32_t freq = 0;
  return qzGetSysFreq(&freq, 0) == 0 && freq > 0 ? int(std::min<uint32_t>(freq, INT_MAX)) : 30000;
}

// The whole number an edit holds, 0 when it holds none.
int EditNumber(const CWnd& edit) {
  const long long value = std::strtoll(edit.GetWindowText().c_str(), nullptr, 10);
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPinwriter, CCtrlManyChanListenerDialog)
  ON_CBN_SELCHANGE(CDlgPinwriter::kFunctionId, &CDlgPinwriter::OnCbnSelchangePinwriterTypeCombo)
  ON_EN_CHANGE(CDlgPinwriter::kHighId, &CDlgPinwriter::OnEnChangeTimedTxt)
  ON_EN_CHANGE(CDlgPinwriter::kLowId, &CDlgPinwriter::OnEnChangeTimedTxt)
  ON_EN_KILLFOCUS(CDlgPinwriter::kHighId, &CDlgPinwriter::OnEnKillfocusTimedTxt)
  ON_EN_KILLFOCUS(CDlgPinwriter::kLowId, &CDlgPinwriter::OnEnKillfocusTimedTxt)
  ON_CBN_SELCHANGE(CDlgPinwriter::kTriggerId, &CDlgPinwriter::OnCbnSelchangeCboTriggertype)
  ON_CBN_SELCHANGE(CDlgPinwriter::kOption1Id, &CDlgPinwriter::OnCbnSelchangeCboTriggerOption1)
  ON_CBN_SELCHANGE(CDlgPinwriter::kOption2Id, &CDlgPinwriter::OnCbnSelchangeCboTriggerOption2)
END_MESSAGE_MAP()

CDlgPinwriter::CDlgPinwriter(CWnd* parent, const std::vector<int>& channels, CString cartType)
    : CCtrlManyChanListenerDialog(kPinwriterTemplate, parent, channels), m_strCartType(std::move(cartType)) {}

CDlgPinwriter::~CDlgPinwriter() = default;

// The unit boxes have consecutive ids from kUnclassifiedId, so the box index gives the id. The
// function row maps straight to m_nMode, with -1 for no selection.
void CDlgPinwriter::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kTrackId, m_chkTrack);
  DDX_Control(pDX, kSourceId, m_comboSource);
  for (size_t box = 0; box < m_chkUnits.size(); ++box) DDX_Control(pDX, kUnclassifiedId + int(box), m_chkUnits[box]);
  DDX_Control(pDX, kFunctionId, m_comboFunction);
  DDX_Control(pDX, kFrequencySliderId, m_sliderFrequency);
  DDX_Control(pDX, kDutySliderId, m_sliderDuty);
  DDX_Control(pDX, kHighId, m_editHigh);
  DDX_Control(pDX, kLowId, m_editLow);
  DDX_Control(pDX, kOffsetId, m_editOffset);
  DDX_Control(pDX, kPulseId, m_editPulse);
  DDX_Control(pDX, kTriggerId, m_comboTrigger);
  DDX_Control(pDX, kOption1Id, m_comboOption1);
  DDX_Control(pDX, kOption2Id, m_comboOption2);
  DDX_CBIndex(pDX, kFunctionId, m_nMode);
}

BOOL CDlgPinwriter::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  if (m_vChannels.empty()) return TRUE;
  for (const char* row : {"Monitor Electrode", "Timed", "Triggered"}) m_comboFunction.AddString(row);
  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  // Slider positions are indexes into kFrequencies, not frequencies.
  m_sliderFrequency.SetRange(0, int(kFrequencies.size()) - 1);
  ReadFromTessaly();
  return TRUE;
}

void CDlgPinwriter::OnInitDialogMany() { CCtrlManyChanListenerDialog::OnInitDialogMany(); }

// A single output cannot disagree with itself, so the unit boxes lose their third state.
void CDlgPinwriter::OnInitDialogSingle() {
  UnTristateChecks();
  CCtrlManyChanListenerDialog::OnInitDialogSingle();
}

// The tracking box is left out here because ReadTracking sets its style from the stored options.
void CDlgPinwriter::UnTristateChecks() {
  for (SmartCheck& box : m_chkUnits) box.SetButtonStyle(BS_AUTOCHECKBOX);
}

// The packet serves only as a signal: the whole selection is read again, since agreement between
// the channels has to be judged anew.
void CDlgPinwriter::ProcessPktDoutp(const qzPKT_CHANINFO&) { ReadFromTessaly(); }

// Channels whose options cannot be read are skipped, so an entry's index need not match
// m_vChannels and the result can be empty.
std::vector<CDlgPinwriter::Output> CDlgPinwriter::ReadOutputs() const {
  std::vector<Output> outputs;
  for (int chan : m_vChannels) {
    Output o;
    if (qzGetDoutOptions(uint32_t(chan), &o.options, &o.monitor, &o.value, &o.trigType, &o.trigChan, &o.trigValue,
                         0) == 0)
      outputs.push_back(o);
  }
  return outputs;
}

// Gives 0 when no channel is selected or when the channels sit on different processors;
// UpdateTriggerList then disables the spike options.
uint32_t CDlgPinwriter::CommonProcessor() const {
  if (m_vChannels.empty()) return 0;
  const uint32_t first = qzGetChanProc(uint32_t(m_vChannels.front()), 0);
  for (int chan : m_vChannels)
    if (qzGetChanProc(uint32_t(chan), 0) != first) return 0;
  return first;
}

// The order matters: the source list is filled before SetMonitoring looks up a row in it, and the
// trigger list before the final handler call selects one.
void CDlgPinwriter::ReadFromTessaly() {
  // ReadMode returns early when the channels disagree or none can be read, so -1 must be in place
  // first.
  m_nMode = -1;
  m_comboSource.FillAnalogInputs((unsigned char)CommonProcessor());
  ReadMode();
  SetMonitoring();
  SetUnits();
  ReadTracking();
  SetOffset();
  // Blank sample edits (channels that disagree) stay blank: each channel keeps its own.
  if (!m_editHigh.GetWindowText().empty() && !m_editLow.GetWindowText().empty()) OnEnKillfocusTimedTxt();
  FillTriggerModeCombo();
  // SetCurSel sends no selection message, so the handler is called directly. Row and m_nMode are
  // already equal by then, so it does not take this for a mode change and leaves the source alone.
  m_comboFunction.SetCurSel(m_nMode);
  OnCbnSelchangePinwriterTypeCombo();
}

void CDlgPinwriter::ReadMode() {
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty()) return;
  const auto timed = [](const Output& o) { return (o.options & kTimedBit) != 0; };
  const auto triggered = [](const Output& o) { return (o.options & kTriggeredBit) != 0; };
  if (!AllAgree(outputs, timed)) return;  // -1: the channels disagree
  // The timed bit is looked at first, so outputs carrying both bits are shown as Timed.
  if (timed(outputs.front())) m_nMode = kTimed;
  else m_nMode = std::all_of(outputs.begin(), outputs.end(), triggered) ? kTriggered : kMonitor;
}

// Shows the 32-bit monitor field both ways, as item data of the source list and as two 16-bit
// counts, because its meaning depends on the mode. 0x00640032 puts 100 in the high edit and 50 in
// the low one.
void CDlgPinwriter::SetMonitoring() {
  m_comboSource.SetCurSelUnlessModified(-1);
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty() || !AllAgree(outputs, [](const Output& o) { return o.monitor; })) {
    m_bUpdatingTimed = true;
    m_editHigh.SetWindowText("");
    m_editLow.SetWindowText("");
    m_bUpdatingTimed = false;
    return;
  }
  const uint32_t monitor = outputs.front().monitor;
  m_comboSource.SetCurSelUnlessModified(optiform::RowOfItemData(m_comboSource, monitor));
  CString text;
  text.Format("%d", int(monitor >> 16));
  m_editHigh.SetWindowText(text);
  text.Format("%d", int(monitor & 0xFFFF));
  m_editLow.SetWindowText(text);
}

void CDlgPinwriter::SetUnits() {
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty()) return;
  for (size_t box = 0; box < m_chkUnits.size(); ++box) {
    const auto has = [&](const Output& o) { return (o.options & UnitBit(box)) != 0; };
    const bool all = std::all_of(outputs.begin(), outputs.end(), has);
    const bool none = std::none_of(outputs.begin(), outputs.end(), has);
    // A bit set on only some channels gives the undetermined state, which SetOptionsFromCheckboxes
    // leaves alone.
    m_chkUnits[box].SetCheckUnlessModified(all ? BST_CHECKED : none ? BST_UNCHECKED : BST_INDETERMINATE);
  }
}

void CDlgPinwriter::ReadTracking() {
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty()) return;
  const auto tracks = [](const Output& o) { return (o.options & kTrackBit) != 0; };
  if (AllAgree(outputs, tracks)) {
    // With two states the operator cannot click back to undetermined, so the third state is
    // offered only where the channels differ.
    m_chkTrack.SetButtonStyle(BS_AUTOCHECKBOX);
    m_chkTrack.SetCheckUnlessModified(tracks(outputs.front()) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    m_chkTrack.SetButtonStyle(BS_AUTO3STATE);
    m_chkTrack.SetCheckUnlessModified(BST_INDETERMINATE);
  }
}

void CDlgPinwriter::SetOffset() {
  m_editOffset.SetWindowText("");
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty() || !AllAgree(outputs, [](const Output& o) { return o.value; })) return;
  CString text;
  text.Format("%d", int(outputs.front().value));
  m_editOffset.SetWindowText(text);
}

void CDlgPinwriter::FillTriggerModeCombo() {
  m_comboTrigger.ResetContent();
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  // Extension is offered only for the Research cart type, compared without regard to case, and not
  // on a multi-instrument system. A null status buffer counts as not multi-instrument.
  const bool extension = strcasecmp(m_strCartType.c_str(), "Research") == 0 && !(status && qzIsMultiInstrument(status));
  for (int kind = kOff; kind <= kExtension; ++kind)
    if (kind != kExtension || extension) m_comboTrigger.AddString(kTriggerKinds[kind]);
  m_comboTrigger.SetCurSel(0);
}

void CDlgPinwriter::Show(int id, bool shown) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// A mode of -1 matches none of the comparisons and hides all three groups. Trigger options are
// only hidden here; UpdateTriggerList shows the ones a kind needs.
void CDlgPinwriter::ShowModeControls() {
  for (int id : kMonitorControls) Show(id, m_nMode == kMonitor);
  for (int id : kTimedControls) Show(id, m_nMode == kTimed);
  for (int id : kTriggerControls) Show(id, m_nMode == kTriggered);
  if (m_nMode != kTriggered)
    for (int id : kTriggerOptionControls) Show(id, false);
}

void CDlgPinwriter::OnCbnSelchangePinwriterTypeCombo() {
  const int mode = m_comboFunction.GetCurSel();
  if (mode != m_nMode) {
    // Another mode: the monitor field no longer names a channel.
    m_comboSource.SetCurSel(0);
    // Marked as changed so that a save as Monitor writes the data of the selected row in place of
    // a leftover pair of sample counts.
    m_comboSource.SetModified(true);
  }
  m_nMode = mode;
  ShowModeControls();
  // The first call selects the trigger kind, which UpdateTriggerList needs to fill the option
  // lists. Filling them clears their selection, so a second call has to set the option rows.
  SetTriggering();
  UpdateTriggerList(m_nMode == kTriggered);
  SetTriggering();
  // With the flags set, a save writes what the edits show even if nobody typed. A blank sample
  // edit still keeps the channel's own count through SamplesOrKeep.
  for (SmartEdit* edit : {&m_editOffset, &m_editHigh, &m_editLow, &m_editPulse}) edit->SetModified(true);
}

// Shows the stored trigger and copies it to the pending members that a save draws on. The pulse
// length is compared on its own, so it can appear even where the trigger settings differ.
void CDlgPinwriter::SetTriggering() {
  if (m_nMode != kTriggered) return;
  m_editPulse.SetWindowText("");
  const std::vector<Output> outputs = ReadOutputs();
  if (outputs.empty()) return;
  if (AllAgree(outputs, [](const Output& o) { return o.monitor; })) {
    CString text;
    const uint32_t high = outputs.front().monitor >> 16;
    text.Format("%d", int(high ? high : 1));
    m_editPulse.SetWindowText(text);
  }
  const bool agree = AllAgree(outputs, [](const Output& o) { return o.trigType; }) &&
                     AllAgree(outputs, [](const Output& o) { return o.trigChan; }) &&
                     AllAgree(outputs, [](const Output& o) { return o.trigValue; });
  if (!agree) {
    m_comboTrigger.SetCurSel(-1);
    return;
  }
  const Output& o = outputs.front();
  m_nTrigType = o.trigType;
  m_nTrigChan = o.trigChan;
  m_nTrigValue = o.trigValue;
  // A stored kind without a row, such as 6 when Extension is not listed, gives no selection.
  m_comboTrigger.SetCurSel(o.trigType < m_comboTrigger.GetCount() ? int(o.trigType) : -1);
  switch (o.trigType) {
    case kRisingEdge:
    // Stored inputs count from 1 and rows from 0, so a stored 1 selects row 0, Bit 0.
    case kFallingEdge: m_comboOption1.SetCurSel(int(o.trigChan) - 1); break;
    case kRegion:
      // The low four bits hold the region and the upper byte the event, both counting from 1.
      // 0x0203 selects ROI 3 and Exit, rows 2 and 1.
      m_comboOption1.SetCurSel(int(o.trigValue & 15) - 1);
      m_comboOption2.SetCurSel(int(o.trigValue >> 8) - 1);
      break;
    case kSpikeUnit:
    case kRecordingStart:
    case kExtension:
      m_comboOption1.SetCurSelUnlessModified(optiform::RowOfItemData(m_comboOption1, o.trigChan));
      // Rows and stored unit numbers match from 1 to 5; only the any-unit value has to be mapped
      // to row 0.
      m_comboOption2.SetCurSel(o.trigType == kSpikeUnit && o.trigValue == kAnyUnitTrigger ? 0 : int(o.trigValue));
      break;
    default: break;
  }
}

// Refills the option lists for the selected kind and shows only the controls it uses. Both lists
// lose their selection, so a caller that needs one must set it afterwards.
void CDlgPinwriter::UpdateTriggerList(bool show) {
  m_comboOption1.ResetContent();
  m_comboOption2.ResetContent();
  const int kind = m_comboTrigger.GetCurSel();
  for (int id : kTriggerOptionControls) Show(id, false);
  if (!show || kind <= kOff) return;
  Show(kPulseLabelId, true);
  Show(kPulseId, true);
  switch (kind) {
    case kRisingEdge:
    case kFallingEdge:
      for (int bit = 0; bit < 16; ++bit) {
        CString text;
        text.Format("Bit %d", bit);
        m_comboOption1.SetItemData(m_comboOption1.AddString(text), DWORD_PTR(bit));
      }
      SetDlgItemText(kOption1LabelId, "Bit Number");
      Show(kOption1LabelId, true);
      Show(kOption1Id, true);
      break;
    case kRegion:
      for (int region = 1; region <= 4; ++region) {
        CString text;
        text.Format("ROI %d", region);
        m_comboOption1.AddString(text);
      }
      m_comboOption2.AddString("Enter");
      m_comboOption2.AddString("Exit");
      SetDlgItemText(kOption1LabelId, "ROI Number");
      SetDlgItemText(kOption2LabelId, "Event");
      for (int id : {kOption1LabelId, kOption1Id, kOption2LabelId, kOption2Id}) Show(id, true);
      break;
    case kSpikeUnit: {
      const uint32_t proc = CommonProcessor();
      if (proc != 0) {
        const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
        const bool allProcessors = status && qzIsMultiInstrument(status);
        const uint32_t total = optiform::ChannelTotal();
        for (uint32_t chan = 1; chan <= total; ++chan) {
          // Keeps front-end channels of the common processor, or of every processor on a
          // multi-instrument system.
          if (!qzIsChanAinp(chan, 0) || (!allProcessors && qzGetChanProc(chan, 0) != proc)) continue;
          char label[16] = {};
          qzGetChanLabel(chan, label, nullptr, nullptr, 0);
          // The length is bounded at 16, so a label that fills the whole field without a
          // terminator is not read past its end.
          m_comboOption1.SetItemData(m_comboOption1.AddString(std::string(label, strnlen(label, 16)).c_str()), chan);
        }
      }
      m_comboOption2.AddString("Any");
      for (int unit = 1; unit <= 5; ++unit) {
        CString text;
        text.Format("Unit %d", unit);
        m_comboOption2.AddString(text);
      }
      SetDlgItemText(kOption1LabelId, "Channel Number");
      SetDlgItemText(kOption2LabelId, "Unit Number");
      for (int id : {kOption1LabelId, kOption1Id, kOption2LabelId, kOption2Id}) Show(id, true);
      // Without a common processor the channel list is empty, so both lists are disabled and the
      // warning tells the operator why.
      m_comboOption1.EnableWindow(proc != 0);
      m_comboOption2.EnableWindow(proc != 0);
      SetDlgItemText(kWarningId,
                     proc != 0 ? "" : "Selected channels span multiple processors.  Select channels from the same processor.");
      Show(kWarningId, proc == 0);
      break;
    }
    default: break;  // recording start and extension take only the pulse length
  }
}

// Clears the option flags along with the pending values, otherwise a choice made for the former
// kind would still count as a change when saving.
void CDlgPinwriter::OnCbnSelchangeCboTriggertype() {
  m_comboOption1.SetModified(false);
  m_comboOption2.SetModified(false);
  const int row = m_comboTrigger.GetCurSel();
  m_nTrigType = uint8_t(row < 0 ? 0 : row);
  // For an edge trigger the default of 1 stands for Bit 0, the same numbering
  // OnCbnSelchangeCboTriggerOption1 uses.
  m_nTrigChan = row >= kOff && row <= kRegion ? 1 : 0;
  m_nTrigValue = 0;
  UpdateTriggerList(true);
}

void CDlgPinwriter::OnCbnSelchangeCboTriggerOption1() {
  const int row = m_comboOption1.GetCurSel();
  switch (m_comboTrigger.GetCurSel()) {
    case kRisingEdge:
    case kFallingEdge:
      if (row >= 0) m_nTrigChan = uint16_t(row + 1);
      break;
    case kSpikeUnit:
      if (row >= 0) m_nTrigChan = uint16_t(m_comboOption1.GetItemData(row));
      break;
    // A region's value is built from both rows, so a change in either list leads to the same
    // calculation.
    case kRegion: OnCbnSelchangeCboTriggerOption2(); break;
    default: break;
  }
}

void CDlgPinwriter::OnCbnSelchangeCboTriggerOption2() {
  const int row1 = m_comboOption1.GetCurSel();
  const int row2 = m_comboOption2.GetCurSel();
  switch (m_comboTrigger.GetCurSel()) {
    case kSpikeUnit:
      // Row 0 becomes 254 and row 3 becomes 3, the reverse of the lookup in SetTriggering.
      if (row2 >= 0) m_nTrigValue = row2 == 0 ? kAnyUnitTrigger : uint16_t(row2);
      break;
    case kRegion:
      if (row1 >= 0 && row2 >= 0) {
        // ROI 3 with Exit is rows 2 and 1, giving (1 + 1) * 256 + (2 + 1) = 515, or 0x0203.
        m_nTrigValue = uint16_t((row2 + 1) * 256 + (row1 + 1));
        m_nTrigChan = 0;
      }
      break;
    default: break;
  }
}

// ---- timed controls ----

void CDlgPinwriter::UpdateTimedInfo(int high, int low) {
  // Both counts are at least 1 from here on, so the period is at least 2 and the divisions below
  // cannot meet a zero.
  high = std::clamp(high, 1, kMaxSamples);
  low = std::clamp(low, 1, kMaxSamples);
  const int period = high + low;
  const float frequency = float(SysFreq()) / float(period);
  CString text;
  text.Format(frequency < 1000 ? "Frequency %5.1fHz" : "Frequency %5.0fHz", double(frequency));
  SetDlgItemText(kFrequencyLabelId, text);
  for (int k = 0; k <= m_sliderFrequency.GetRangeMax() && k < int(kFrequencies.size()); ++k)
    if (float(kFrequencies[size_t(k)]) >= frequency) m_sliderFrequency.SetPos(k);
  // Setting an edit's text triggers its change handler, and the flag stops that handler from
  // calling back into this method.
  m_bUpdatingTimed = true;
  for (const auto& [edit, value] : {std::pair{&m_editHigh, high}, std::pair{&m_editLow, low}}) {
    CString number;
    number.Format("%d", value);
    // Text that already matches is left alone, which keeps the caret in place while the operator
    // types.
    if (edit->GetWindowText() != number) edit->SetWindowText(number);
  }
  m_bUpdatingTimed = false;
  text.Format("Duty Cycle %d%%", high * 100 / period);
  SetDlgItemText(kDutyLabelId, text);
  // The range leaves at least one sample for the low part, and its maximum plus 1 hands the period
  // back to OnHScroll.
  m_sliderDuty.SetRange(1, period - 1);
  m_sliderDuty.SetPos(high);
}

void CDlgPinwriter::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  CCtrlManyChanListenerDialog::OnHScroll(code, pos, scrollBar);
  if (!scrollBar) return;
  if (scrollBar->GetDlgCtrlID() == kFrequencySliderId) {
    const size_t position = size_t(std::clamp(m_sliderFrequency.GetPos(), 0, int(kFrequencies.size()) - 1));
    const int period = SysFreq() / kFrequencies[position];
    // The low part takes the odd sample: a period of 4285 gives 2142 high and 2143 low.
    const int high = period / 2;
    UpdateTimedInfo(high, period - high);
  } else if (scrollBar->GetDlgCtrlID() == kDutySliderId) {
    const int high = m_sliderDuty.GetPos();
    // The low part is what remains of the period: with a range up to 299, position 150 gives 299 +
    // 1 - 150 = 150.
    UpdateTimedInfo(high, m_sliderDuty.GetRangeMax() + 1 - high);
  } else {
    return;
  }
  // A slider's result reaches the channels through these two edits, which a save reads only when
  // they are marked as modified.
  m_editHigh.SetModified(true);
  m_editLow.SetModified(true);
}

void CDlgPinwriter::OnEnChangeTimedTxt() {
  if (m_bUpdatingTimed) return;
  const int high = EditNumber(m_editHigh);
  const int low = EditNumber(m_editLow);
  // An edit that is empty or 0 in the middle of typing is left alone here, since correcting it at
  // once would put a 1 in the operator's way. The focus handler raises it to 1 later.
  if (high != 0 && low != 0) UpdateTimedInfo(high, low);
}

void CDlgPinwriter::OnEnKillfocusTimedTxt() { UpdateTimedInfo(EditNumber(m_editHigh), EditNumber(m_editLow)); }

// ---- sending ----

UINT CDlgPinwriter::SetOptionsFromCheckboxes(UINT options) {
  const auto apply = [&](SmartCheck& box, uint32_t bit) {
    if (!box.IsModified()) return;
    const int state = box.GetCheck();
    if (state == BST_CHECKED) options |= bit;
    else if (state == BST_UNCHECKED) options &= ~bit;
  };
  for (size_t box = 0; box < m_chkUnits.size(); ++box) apply(m_chkUnits[box], UnitBit(box));
  apply(m_chkTrack, kTrackBit);
  return options;
}

// Reads, adjusts and writes back one channel at a time, so fields the mode does not use go back as
// they were read. A channel that cannot be read is skipped and not written.
void CDlgPinwriter::SaveToTessaly() {
  CCtrlManyChanListenerDialog::SaveToTessaly();
  const int sourceRow = m_comboSource.GetCurSel();
  for (int chan : m_vChannels) {
    Output o;
    if (qzGetDoutOptions(uint32_t(chan), &o.options, &o.monitor, &o.value, &o.trigType, &o.trigChan, &o.trigValue,
                         0) != 0)
      continue;
    switch (m_nMode) {
      case kMonitor:
        o.options &= ~(kTimedBit | kTriggeredBit);
        // The source replaces the whole monitor field, including sample counts another mode left
        // in it.
        if (m_comboSource.IsModified() && sourceRow >= 0) o.monitor = uint32_t(m_comboSource.GetItemData(sourceRow));
        o.options = SetOptionsFromCheckboxes(o.options);
        break;
      case kTimed: {
        o.options = (o.options & ~(kTriggeredBit | kTrackBit)) | kTimedBit;
        uint32_t high = o.monitor >> 16, low = o.monitor & 0xFFFF;
        if (m_editHigh.IsModified()) high = SamplesOrKeep(m_editHigh, high);
        if (m_editLow.IsModified()) low = SamplesOrKeep(m_editLow, low);
        // Both halves fit in 16 bits, as they come from the shift, the mask or SamplesOrKeep. 100
        // high and 200 low give 100 * 65536 + 200 = 6553800.
        o.monitor = (high << 16) | low;
        if (m_editOffset.IsModified()) o.value = GetIntOrKeep(o.value, kOffsetId);
        break;
      }
      case kTriggered: {
        o.options = (o.options & ~(kTimedBit | kTrackBit)) | kTriggeredBit;
        uint32_t pulse = o.monitor >> 16;
        if (m_editPulse.IsModified()) pulse = SamplesOrKeep(m_editPulse, pulse);
        // Only the upper half carries the pulse length in this mode; the lower half is written as
        // 1 whatever it held before.
        o.monitor = (pulse << 16) | 1u;
        // A new kind brings its own channel and value: the old kind's never carry over.
        if (m_comboTrigger.IsModified()) {
          o.trigType = m_nTrigType;
          o.trigChan = m_nTrigChan;
          o.trigValue = m_nTrigValue;
        }
        if (m_comboOption1.IsModified()) o.trigChan = m_nTrigChan;
        if (m_comboOption2.IsModified()) o.trigValue = m_nTrigValue;
        break;
      }
      default: break;  // the channels disagree on the mode: each keeps its own
    }
    // With a mode of -1 the options go back exactly as they were read.
    qzSetDoutOptions(uint32_t(chan), o.options, o.monitor, o.value, o.trigType, o.trigChan, o.trigValue, 0);
  }
  ClearModified();
}

// Called once a save is done, so that later refreshes and saves no longer treat the controls'
// values as pending.
void CDlgPinwriter::ClearModified() {
  for (SmartCheck& box : m_chkUnits) box.SetModified(false);
  m_chkTrack.SetModified(false);
  m_comboSource.SetModified(false);
  for (SmartEdit* edit : {&m_editHigh, &m_editLow, &m_editOffset, &m_editPulse}) edit->SetModified(false);
  for (SmartComboBox* combo : {&m_comboTrigger, &m_comboOption1, &m_comboOption2}) combo->SetModified(false);
}
