/*
 * Shows the analog-input settings of the selected channels and writes the operator's edits back to
 * each of them. The display methods read the channels, compare them with the first and show the
 * common value where they agree; the ToTessaly methods read each channel's record again, replace
 * just the fields whose controls are marked modified and send the record back. SaveToTessaly runs
 * validation, the base class and WriteChannels, then clears the modified marks, which the writers
 * need until the last channel is done. Reports from the instrument rerun the display methods, so
 * many of these set a control only if it is unmodified. The lists have to be filled before a
 * display method can select a row, because rows are found by item data.
 */
#include "Optiform/CDlgAnalogInCommon.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The masked value is compared directly with the modes 1 and 2, which are also the item data of
// the method list, so this field has to stay in the lowest bits of the options.
constexpr uint32_t kLncMask = qzAINPOPT_LNC_MASK;
// Both referencing bits are treated as one field: the type list holds one of them per row, and
// writing a type clears both before setting the chosen one.
constexpr uint32_t kRefElecMask = qzAINPOPT_REFELEC_CONT | qzAINPOPT_REFELEC_SPIKE;
// The lower bound of 1 also keeps the result of GainToWrite usable as a divisor in Validate.
constexpr int32_t kMinGain = 1;
constexpr int32_t kMaxGain = 8191;
constexpr int kRasterProgram = 2;
constexpr int kSingleProgram = 3;

// One row of the sorting list. The code is stored as the row's item data and is an index into
// kSortingBits, so the rows can be reordered without changing what is written.
struct SortingEntry {
  const char* text;
  int code;
};
// Codes 1, 2, 4 and 8 have a bit in kSortingBits but no row here, so the operator cannot choose
// them.
constexpr SortingEntry kSortingEntries[] = {{"None", 0},        {"Hoops", 6},      {"Manual PCA", 5},
                                            {"k-means PCA", 7}, {"DBSCAN PCA", 9}, {"Histogram Peak Count", 3}};
// Code k stands for the option bit kSortingBits[k].
constexpr uint32_t kSortingBits[] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 0x20000, 0x10000, 0x40000, 0x80000, 0x100000};

// One row of the time constant list; the rate is stored as item data and is what the channel
// receives, while the text is only shown.
struct RateEntry {
  const char* text;
  uint32_t rate;
};
// The rates ascend, so a tie in the nearest-row search of SetAinpOpts goes to the lower one: 20000
// is 10000 away from both 10000 and 30000 and is shown as "10".
constexpr RateEntry kRateEntries[] = {{"inst", 0},       {"1", 1000},      {"10", 10000},
                                      {"30", 30000},     {"60", 60000},    {"hold", 1000000}};

// Takes 64 bits so that the product of a typed number and a gain arrives whole and is limited here
// instead of wrapping; 40000 becomes 32767.
int16_t ClampInt16(int64_t value) { return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }
// The same for 32-bit fields: 1000000 typed at gain 8191 gives 8191000000, which is stored as
// 2147483647.
int32_t ClampInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

CString IntegerText(int64_t value) {
  CString text;
  text.Format("%lld", static_cast<long long>(value));
  return text;
}

// A value in the dialog's unit: divided by the gain; nothing when the gain is 0.
std::optional<int64_t> Shown(int64_t value, int32_t gain) {
  // The division drops the remainder, so the shown number can be coarser than the stored one: 8191
  // at gain 2 shows 4095, and writing that back would store 8190.
  if (gain == 0) return std::nullopt;
  return value / gain;
}

// A missing value blanks the field, so an earlier number does not stay there looking like the
// common one.
void ShowUnlessModified(SmartEdit& edit, std::optional<int64_t> value) {
  edit.SetTextUnlessModified(value ? IntegerText(*value).c_str() : "");
}

}  // namespace

// Builds the control list shared by the analog-input dialogs; only the raw data and spike captions
// vary. Each id bound in DoDataExchange must appear here, and so must the label ids, because the
// EnableCtls methods use the result of GetDlgItem directly. The order of the rows is also the tab
// order.
std::vector<ControlTemplate> AnalogInCommonControls(const char* rawCaption, const char* spikeCaption) {
  using K = ControlKind;
  using D = CDlgAnalogInCommon;
  constexpr DWORD kTab = WS_TABSTOP;
  return {
      {IDC_STATIC, K::Static, "Location", 8, 6, 40, 9},
      {D::kLocationId, K::Edit, "", 50, 4, 150, 12, ES_READONLY},
      {IDC_STATIC, K::Static, "Label:", 8, 22, 40, 9},
      {CCtrlManyChanListenerDialog::kLabelEditId, K::Edit, "", 50, 20, 100, 12, ES_READONLY | kTab},
      {CCtrlManyChanListenerDialog::kEditButtonId, K::PushButton, "Edit", 154, 20, 40, 12, kTab},
      {IDC_STATIC, K::GroupBox, "Scaling", 8, 36, 197, 78},
      {IDC_STATIC, K::Static, "Digital Range:", 14, 50, 64, 9},
      {D::kDigMinId, K::Edit, "", 80, 48, 44, 12, kTab},
      {IDC_STATIC, K::Static, "to", 128, 50, 10, 9},
      {D::kDigMaxId, K::Edit, "", 140, 48, 44, 12, kTab},
      {IDC_STATIC, K::Static, "Analog Range:", 14, 66, 64, 9},
      {D::kAnaMinId, K::Edit, "", 80, 64, 44, 12, kTab},
      {IDC_STATIC, K::Static, "to", 128, 66, 10, 9},
      {D::kAnaMaxId, K::Edit, "", 140, 64, 44, 12, kTab},
      {IDC_STATIC, K::Static, "Analog Units:", 14, 82, 64, 9},
      {D::kUnitId, K::Edit, "", 80, 80, 44, 12, kTab},
      {IDC_STATIC, K::Static, "External Gain:", 14, 98, 64, 9},
      {D::kGainId, K::Edit, "", 80, 96, 44, 12, ES_NUMBER | kTab},
      {IDC_STATIC, K::GroupBox, "Line Noise Cancellation", 8, 118, 197, 62},
      {D::kLncCheckId, K::ThreeStateBox, "Enable Line Noise Cancellation", 14, 130, 150, 10, kTab},
      {D::kLncRateLabelId, K::Static, "Estimate Time Constant (sec):", 14, 146, 112, 9},
      {D::kLncRateId, K::ComboBox, "", 128, 144, 64, 80, kTab},
      {D::kLncMethodLabelId, K::Static, "LNC Method:", 14, 162, 112, 9},
      {D::kLncMethodId, K::ComboBox, "", 128, 160, 64, 60, kTab},
      {IDC_STATIC, K::GroupBox, "Software Referencing", 8, 184, 197, 62},
      {D::kRefElecCheckId, K::ThreeStateBox, "Enable Software Referencing", 14, 196, 150, 10, kTab},
      {D::kRefTypeLabelId, K::Static, "Type:", 14, 212, 40, 9},
      {D::kRefElecTypeId, K::ComboBox, "", 60, 210, 110, 60, kTab},
      {D::kRefChanLabelId, K::Static, "Ref Elec:", 14, 228, 40, 9},
      {D::kRefElecChanId, K::ComboBox, "", 60, 226, 110, 120, kTab},
      {D::kAcCouplingId, K::ThreeStateBox, "AC Input Coupling", 14, 252, 120, 10, kTab},
      {IDC_STATIC, K::GroupBox, "Raw Data", 212, 2, 198, 32},
      {D::kRawDataId, K::ThreeStateBox, rawCaption, 218, 12, 180, 10, kTab},
      {IDC_STATIC, K::Static, "(Will remove 30kS/s if enabled)", 230, 23, 170, 9},
      {IDC_STATIC, K::GroupBox, "Spike Processing", 212, 124, 198, 108},
      {D::kSpikeProcessingId, K::ThreeStateBox, spikeCaption, 218, 136, 150, 10, kTab},
      {IDC_STATIC, K::Static, "Sorting Algorithm", 218, 152, 70, 9},
      {D::kSortingId, K::ComboBox, "", 290, 150, 110, 100, kTab},
      {IDC_STATIC, K::GroupBox, "Amplitude Rejection", 212, 236, 198, 54},
      {D::kAmplRejCheckId, K::ThreeStateBox, "Enable Amplitude Rejection", 218, 248, 150, 10, kTab},
      {D::kUpperLabelId, K::Static, "Upper limit (uv):", 218, 262, 70, 9},
      {D::kUpperLimitId, K::Edit, "", 290, 260, 50, 12, kTab},
      {D::kLowerLabelId, K::Static, "Lower limit (uv):", 218, 276, 70, 9},
      {D::kLowerLimitId, K::Edit, "", 290, 274, 50, 12, kTab},
      {D::kRasterViewId, K::PushButton, "Raster View", 8, 270, 60, 14, kTab},
      {D::kSpikeViewId, K::PushButton, "Spike View", 72, 270, 60, 14, kTab},
      {D::kStatusId, K::Static, "", 8, 296, 400, 9},
      {IDOK, K::DefPushButton, "OK", 250, 310, 50, 14, kTab},
      {D::kApplyId, K::PushButton, "Apply", 304, 310, 50, 14, kTab},
      {IDCANCEL, K::PushButton, "Cancel", 358, 310, 50, 14, kTab},
  };
}

BEGIN_MESSAGE_MAP(CDlgAnalogInCommon, CCtrlManyChanListenerDialog)
  ON_BN_CLICKED(CDlgAnalogInCommon::kAmplRejCheckId, &CDlgAnalogInCommon::OnBnClickedAnainAmplRejCheck)
  ON_BN_CLICKED(CDlgAnalogInCommon::kLncCheckId, &CDlgAnalogInCommon::OnBnClickedAnainLncCheck)
  ON_BN_CLICKED(CDlgAnalogInCommon::kRefElecCheckId, &CDlgAnalogInCommon::OnBnClickedAnainRefElecCheck)
  ON_BN_CLICKED(CDlgAnalogInCommon::kRasterViewId, &CDlgAnalogInCommon::OnBtnContview)
  ON_BN_CLICKED(CDlgAnalogInCommon::kSpikeViewId, &CDlgAnalogInCommon::OnBtnSpkview)
END_MESSAGE_MAP()

CDlgAnalogInCommon::CDlgAnalogInCommon(const DialogTemplate& dialogTemplate, CWnd* parent, int instance,
                                       const std::vector<int>& channels)
    : CCtrlManyChanListenerDialog(dialogTemplate, parent, channels), m_nInstance(instance) {}

CDlgAnalogInCommon::~CDlgAnalogInCommon() = default;

// Ties the members to their windows. A derived dialog with controls of its own extends this method
// and has to keep the call to it, or the shared members have no window to work on.
void CDlgAnalogInCommon::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kDigMinId, m_editDigMin);
  DDX_Control(pDX, kDigMaxId, m_editDigMax);
  DDX_Control(pDX, kAnaMinId, m_editAnaMin);
  DDX_Control(pDX, kAnaMaxId, m_editAnaMax);
  DDX_Control(pDX, kUnitId, m_editUnit);
  DDX_Control(pDX, kGainId, m_editGain);
  DDX_Control(pDX, kLncCheckId, m_chkLnc);
  DDX_Control(pDX, kLncRateId, m_comboLncRate);
  DDX_Control(pDX, kLncMethodId, m_comboLncMethod);
  DDX_Control(pDX, kRefElecCheckId, m_chkRefElec);
  DDX_Control(pDX, kRefElecTypeId, m_comboRefElecType);
  DDX_Control(pDX, kRefElecChanId, m_comboRefElecChan);
  DDX_Control(pDX, kAcCouplingId, m_chkAcCoupling);
  DDX_Control(pDX, kRawDataId, m_chkRawData);
  DDX_Control(pDX, kSpikeProcessingId, m_chkSpikeProcessing);
  DDX_Control(pDX, kSortingId, m_comboSorting);
  DDX_Control(pDX, kAmplRejCheckId, m_chkAmplRej);
  DDX_Control(pDX, kUpperLimitId, m_editUpperLimit);
  DDX_Control(pDX, kLowerLimitId, m_editLowerLimit);
}

// The checks whose modified marks SaveToTessaly clears. One left out would count as modified on
// every later save and be written again, so a dialog with further checks has to extend this list.
std::vector<SmartCheck*> CDlgAnalogInCommon::SmartChecks() {
  return {&m_chkLnc, &m_chkRefElec, &m_chkAcCoupling, &m_chkRawData, &m_chkSpikeProcessing, &m_chkAmplRej};
}
// The lists whose modified marks SaveToTessaly clears, under the same rule as the checks.
std::vector<SmartComboBox*> CDlgAnalogInCommon::SmartCombos() {
  return {&m_comboLncRate, &m_comboLncMethod, &m_comboRefElecType, &m_comboRefElecChan, &m_comboSorting};
}
// Includes m_editLabel although DoDataExchange above does not bind it; its control id belongs to
// the base class.
std::vector<SmartEdit*> CDlgAnalogInCommon::SmartEdits() {
  return {&m_editDigMin, &m_editDigMax, &m_editAnaMin, &m_editAnaMax,    &m_editGain,
          &m_editUnit,   &m_editLabel,  &m_editUpperLimit, &m_editLowerLimit};
}

BOOL CDlgAnalogInCommon::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  // The methods below take m_vChannels.front(), which does not exist for an empty selection, so
  // nothing may read channel settings past this point.
  if (m_vChannels.empty()) return TRUE;  // the dialog did not open
  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  return TRUE;
}

// The third state shows that the channels disagree, but it also lets the operator click round to
// undecided. The display methods therefore switch a check back to two states once the channels
// agree.
void CDlgAnalogInCommon::SetStyle(SmartCheck& check, bool threeState) {
  check.SetButtonStyle(threeState ? BS_AUTO3STATE : BS_AUTOCHECKBOX);
}

// Sets the starting style; SetAinpOpts and SetSpkStream choose it again for each check from what
// the channels report.
void CDlgAnalogInCommon::SetChkStyle(bool threeState) {
  for (SmartCheck* check : {&m_chkLnc, &m_chkRefElec, &m_chkSpikeProcessing}) SetStyle(*check, threeState);
}

void CDlgAnalogInCommon::OnInitDialogMany() {
  // Several channels can disagree, so these checks start out able to show an undecided state.
  SetChkStyle(true);
  CCtrlManyChanListenerDialog::OnInitDialogMany();
}

void CDlgAnalogInCommon::OnInitDialogSingle() {
  // A single channel cannot disagree with itself, so two states are enough.
  SetChkStyle(false);
  CCtrlManyChanListenerDialog::OnInitDialogSingle();
}

void CDlgAnalogInCommon::SetStatus(const char* text) { SetDlgItemText(kStatusId, text); }

// True for empty text and for text of spaces and tabs alone: strspn counts the leading blanks, and
// the character after them is then the terminator. Callers use it to tell an empty field from a
// typed 0.
bool CDlgAnalogInCommon::IsBlank(const CWnd& edit) {
  const CString text = edit.GetWindowText();
  return text.c_str()[std::strspn(text.c_str(), " \t")] == '\0';
}

// ---- scaling ----

void CDlgAnalogInCommon::SetRanges() {
  // If the first channel cannot be read there is nothing to compare with, and the fields stay as
  // they are.
  qzSCALING first{};
  if (qzGetAinpScaling(uint32_t(m_vChannels.front()), &first) != 0) return;
  // Each flag stays true only while the further channels match the first. With one channel the
  // loop does not run and all the values are shown.
  bool digmin = true, digmax = true, anamin = true, anamax = true, gain = true, unit = true;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    qzSCALING other{};
    qzGetAinpScaling(uint32_t(m_vChannels[i]), &other);
    digmin &= other.digmin == first.digmin;
    digmax &= other.digmax == first.digmax;
    anamin &= other.anamin == first.anamin;
    anamax &= other.anamax == first.anamax;
    gain &= other.anagain == first.anagain;
    // The comparison is bounded by the field size, so it also works for a unit that fills the
    // field without a terminator.
    unit &= std::strncmp(other.anaunit, first.anaunit, sizeof first.anaunit) == 0;
  }
  if (digmin) m_editDigMin.SetTextUnlessModified(IntegerText(first.digmin));
  if (digmax) m_editDigMax.SetTextUnlessModified(IntegerText(first.digmax));
  if (gain) m_editGain.SetTextUnlessModified(IntegerText(first.anagain));
  // The limit is shown divided by the gain, so equal raw values are a common value only if the
  // gains are equal too: 8000 reads 8000 at gain 1 but 4000 at gain 2.
  if (anamin && gain) ShowUnlessModified(m_editAnaMin, Shown(first.anamin, first.anagain));
  if (anamax && gain) ShowUnlessModified(m_editAnaMax, Shown(first.anamax, first.anagain));
  if (unit) m_editUnit.SetTextUnlessModified(std::string(qzFieldText(first.anaunit)).c_str());
}

// Gives the gain a channel will have after the save: the typed one if the gain field was edited,
// otherwise the channel's own, both limited to 1..8191. The range writer, the amplitude limit
// writer and Validate share it so that they convert with the same number. A stored gain of 0
// counts as 1.
int32_t CDlgAnalogInCommon::GainToWrite(const qzSCALING& scaling) const {
  const int32_t current = std::clamp(scaling.anagain, kMinGain, kMaxGain);
  if (!m_editGain.IsModified()) return current;
  return std::clamp(GetIntOrKeep(current, kGainId), kMinGain, kMaxGain);
}

void CDlgAnalogInCommon::SetRangesToTessaly() {
  const bool anyModified = m_editDigMin.IsModified() || m_editDigMax.IsModified() || m_editAnaMin.IsModified() ||
                           m_editAnaMax.IsModified() || m_editGain.IsModified() || m_editUnit.IsModified();
  // Without an edit in the scaling group no channel is read or written.
  if (!anyModified) return;
  if (m_editGain.IsModified() && !IsBlank(m_editGain)) {
    // A gain outside 1..8191 is written, and shown, as the nearest of the two.
    const int typed = GetIntOrKeep(kMinGain, kGainId);
    // 9000 is replaced by 8191 and 0 by 1; a gain already in range is not rewritten.
    if (typed != std::clamp(typed, kMinGain, kMaxGain))
      m_editGain.SetWindowText(IntegerText(std::clamp(typed, kMinGain, kMaxGain)));
  }
  // Each channel starts from its own record, so fields the operator left alone go back as they
  // were read, even where the channels differ. A channel that cannot be read is skipped instead of
  // being overwritten with zeros.
  for (int chan : m_vChannels) {
    qzSCALING s{};
    if (qzGetAinpScaling(uint32_t(chan), &s) != 0) continue;
    const int32_t gain = GainToWrite(s);
    // Digital limits are stored as typed, without the gain, and are only limited to 16 bits.
    if (m_editDigMin.IsModified()) s.digmin = ClampInt16(GetIntOrKeep(s.digmin, kDigMinId));
    if (m_editDigMax.IsModified()) s.digmax = ClampInt16(GetIntOrKeep(s.digmax, kDigMaxId));
    // Typed analog limits are in the shown unit and are multiplied back to the raw one: 500 typed
    // at gain 10 is stored as 5000. The product is formed in 64 bits before it is limited. A blank
    // field keeps the stored limit.
    if (m_editAnaMin.IsModified() && !IsBlank(m_editAnaMin))
      s.anamin = ClampInt32(int64_t(GetIntOrKeep(0, kAnaMinId)) * gain);
    if (m_editAnaMax.IsModified() && !IsBlank(m_editAnaMax))
      s.anamax = ClampInt32(int64_t(GetIntOrKeep(0, kAnaMaxId)) * gain);
    // Editing the gain alone leaves the raw analog limits as they are, so the shown ones change:
    // 8000 stored at gain 1 reads 4000 once the gain is 2.
    if (m_editGain.IsModified()) s.anagain = gain;
    if (m_editUnit.IsModified()) qzSetFieldText(s.anaunit, GetTextOrKeep(s.anaunit, kUnitId).c_str());
    qzSetAinpScaling(uint32_t(chan), &s);
  }
}

// ---- line noise, referencing, coupling, raw stream ----

void CDlgAnalogInCommon::FillLNCCombo() {
  // Emptying the list first lets this run again without doubling the rows.
  m_comboLncRate.ResetContent();
  for (const RateEntry& entry : kRateEntries) m_comboLncRate.SetItemData(m_comboLncRate.AddString(entry.text), entry.rate);
  m_comboLncMethod.ResetContent();
  // The item data is the mode number kept in the kLncMask bits of the options.
  m_comboLncMethod.SetItemData(m_comboLncMethod.AddString("Soft  Synch"), 2);
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  // The second method is left out for a multi-instrument setup. If there is no status buffer, both
  // methods are offered.
  if (status && qzIsMultiInstrument(status)) return;
  m_comboLncMethod.SetItemData(m_comboLncMethod.AddString("NSPIF Synch"), 1);
}

void CDlgAnalogInCommon::FillRefElecModeCombo() {
  m_comboRefElecType.ResetContent();
  // The item data is the option bit itself, so the row for a channel is found from its masked
  // options and the chosen row can be merged straight into them.
  m_comboRefElecType.SetItemData(m_comboRefElecType.AddString("LFP & Spike data"), qzAINPOPT_REFELEC_CONT);
  m_comboRefElecType.SetItemData(m_comboRefElecType.AddString("Spike data"), qzAINPOPT_REFELEC_SPIKE);
}

void CDlgAnalogInCommon::FillRefElecChanCombo() {
  m_comboRefElecChan.ResetContent();
  // A reference must sit on the same processor as the channels that use it. If the selection spans
  // several processors, the loop below does not run and the list stays empty.
  const uint32_t proc = qzGetChanProc(uint32_t(m_vChannels.front()));
  const bool oneProcessor = std::all_of(m_vChannels.begin(), m_vChannels.end(),
                                        [&](int chan) { return qzGetChanProc(uint32_t(chan)) == proc; });
  const uint32_t total = optiform::ChannelTotal();
  CClientDC dc(&m_comboRefElecChan);
  int widest = 0;
  for (uint32_t chan = 1; oneProcessor && chan <= total; ++chan) {
    uint32_t caps = 0, options = 0, lncrate = 0, ref = 0;
    char label[16] = {};
    if (qzGetChanCaps(chan, &caps) != 0 || !(caps & qzCHAN_AINP)) continue;
    if (qzGetChanLabel(chan, label, nullptr, nullptr) != 0 || !qzIsChanAinp(chan) || qzGetChanProc(chan) != proc) continue;
    // A reference of 0 means none. Channels that have a reference themselves are not offered, so
    // the list cannot be used to chain references.
    if (qzGetAinpOptions(chan, &options, &lncrate, &ref) != 0 || ref != 0) continue;
    // The selected channels are left out, so that none of them can be made its own reference.
    if (std::find(m_vChannels.begin(), m_vChannels.end(), int(chan)) != m_vChannels.end()) continue;
    const CString text(std::string(qzFieldText(label)));
    m_comboRefElecChan.SetItemData(m_comboRefElecChan.AddString(text), chan);
    widest = std::max(widest, int(dc.GetTextExtent(text).cx));
  }
  m_comboRefElecChan.SetCurSel(0);
  // Room for the widest label, the scroll bar and one digit of margin, so that long labels are not
  // cut off in the opened list.
  m_comboRefElecChan.SetDroppedWidth(widest + GetSystemMetrics(SM_CXVSCROLL) + int(dc.GetTextExtent("0").cx));
}

void CDlgAnalogInCommon::SetAinpOpts() {
  // What was read from one channel. The two flags keep a failed read apart from a channel whose
  // options really are all zero.
  struct Options {
    uint32_t caps = 0, opts = 0, rate = 0, ref = 0;
    bool capsRead = false, optsRead = false;
  };
  auto read = [](int chan) {
    Options o;
    o.capsRead = qzGetAinpCaps(uint32_t(chan), &o.caps, nullptr, nullptr) == 0;
    o.optsRead = qzGetAinpOptions(uint32_t(chan), &o.opts, &o.rate, &o.ref) == 0;
    return o;
  };
  const Options first = read(m_vChannels.front());
  // Each flag means that every channel so far agrees with the first on one setting. If the first
  // cannot be read the flags start false, and the group is shown as mixed.
  bool acCaps = first.capsRead, lncOn = first.optsRead, method = first.optsRead, refMode = first.optsRead;
  bool coupling = first.optsRead, raw = first.optsRead, rate = first.optsRead, refChan = first.optsRead;
  bool allHaveRef = first.optsRead && first.ref != 0;
  const uint32_t M = first.opts & kLncMask;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    const Options c = read(m_vChannels[i]);
    // The exclusive or leaves just the bits in which the two channels differ, and the mask picks
    // the one of interest; the option tests below work the same way.
    if (!c.capsRead || ((c.caps ^ first.caps) & qzAINP_COUPLING)) acCaps = false;
    // One channel with unreadable options makes all the option settings mixed, because its values
    // cannot be known to agree.
    if (!c.optsRead) {
      lncOn = method = refMode = coupling = raw = rate = refChan = allHaveRef = false;
      continue;
    }
    const uint32_t m = c.opts & kLncMask;
    // On or off and the method are judged apart: modes 1 and 2 agree that cancellation is on but
    // not on how, which gives a ticked check and no selected method.
    lncOn &= (m != 0) == (M != 0);
    method &= (m == 1) == (M == 1);
    refMode &= ((c.opts ^ first.opts) & kRefElecMask) == 0;
    coupling &= ((c.opts ^ first.opts) & qzAINPOPT_AC_COUPLING) == 0;
    raw &= ((c.opts ^ first.opts) & qzAINPOPT_RAWSTREAM) == 0;
    rate &= c.rate == first.rate;
    refChan &= c.ref == first.ref;
    allHaveRef &= c.ref != 0;
  }
  const uint32_t opts = first.opts;

  if (lncOn) {
    SetStyle(m_chkLnc, false);
    m_chkLnc.SetCheckUnlessModified((opts & kLncMask) ? BST_CHECKED : BST_UNCHECKED);
    // Follows the check itself and not the channel, because a check the operator has modified
    // keeps its state over the report.
    EnableCtlsLnc(m_chkLnc.GetCheck() == BST_CHECKED);
  } else {
    // EnableCtlsLnc puts the check back to two states, so it has to come before the three-state
    // style that the undecided mark needs.
    EnableCtlsLnc(false);
    SetStyle(m_chkLnc, true);
    m_chkLnc.SetCheckUnlessModified(BST_INDETERMINATE);
    m_comboLncMethod.SetCurSelUnlessModified(-1);
  }
  // Any mode other than 1 selects the row with item data 2, so channels that are switched off
  // still show a method.
  m_comboLncMethod.SetCurSel(method ? optiform::RowOfItemData(m_comboLncMethod, (opts & kLncMask) == 1 ? 1 : 2) : -1);

  if (rate) {
    // The nearest row; the first of equally near rows wins, and a rate far from every
    // row selects the first.
    int best = 0;
    // Only rows closer than this count: 500000 is 440000 away from 60000 and 500000 away from
    // 1000000, so it shows the first row.
    int64_t bestDistance = 99999;
    for (int row = 0; row < m_comboLncRate.GetCount(); ++row) {
      // Subtracts as signed 64-bit numbers; the unsigned rates would wrap whenever the row is
      // below the channel's rate.
      const int64_t distance = std::llabs(int64_t(m_comboLncRate.GetItemData(row)) - int64_t(first.rate));
      if (distance < bestDistance) {
        bestDistance = distance;
        best = row;
      }
    }
    m_comboLncRate.SetCurSel(best);
  } else {
    m_comboLncRate.SetCurSelUnlessModified(-1);
  }

  // Starts from empty selections, and the branches below fill in just what the channels share, so
  // a list stays unselected where they differ.
  m_comboRefElecType.SetCurSel(-1);
  m_comboRefElecChan.SetCurSel(-1);
  EnableCtlsRefElec(true);
  m_chkRefElec.SetCheck(BST_UNCHECKED);
  // The check is undecided only if both the type and the reference channel differ. If every
  // channel has some reference it is ticked all the same, with both lists usable but unselected.
  // If just one of the two differs, the other is still shown.
  if (!refMode && !refChan) {
    SetStyle(m_chkRefElec, true);
    m_chkRefElec.SetCheckUnlessModified(BST_INDETERMINATE);
    EnableCtlsRefElec(allHaveRef);
    if (allHaveRef) m_chkRefElec.SetCheck(BST_CHECKED);
  } else {
    SetStyle(m_chkRefElec, false);
    m_chkRefElec.SetCheckUnlessModified((opts & kRefElecMask) ? BST_CHECKED : BST_UNCHECKED);
    EnableCtlsRefElec(m_chkRefElec.GetCheck() == BST_CHECKED);
    if (refMode) m_comboRefElecType.SetCurSel(optiform::RowOfItemData(m_comboRefElecType, opts & kRefElecMask));
    if (refChan) m_comboRefElecChan.SetCurSel(optiform::RowOfItemData(m_comboRefElecChan, first.ref));
  }

  const bool hasCoupling = first.capsRead && (first.caps & qzAINP_COUPLING);
  // A definite state needs a first channel that can switch its coupling, the same ability on all
  // the others and the same setting.
  if (hasCoupling && acCaps && coupling) {
    SetStyle(m_chkAcCoupling, false);
    m_chkAcCoupling.SetCheck((opts & qzAINPOPT_AC_COUPLING) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    SetStyle(m_chkAcCoupling, true);
    m_chkAcCoupling.SetCheck(BST_INDETERMINATE);
    // With mixed abilities the check stays usable as long as the first channel can switch;
    // SetAinpOptsToTessaly tests the ability again for each channel.
    m_chkAcCoupling.EnableWindow(hasCoupling);
  }

  if (raw) {
    SetStyle(m_chkRawData, false);
    m_chkRawData.SetCheckUnlessModified((opts & qzAINPOPT_RAWSTREAM) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    SetStyle(m_chkRawData, true);
    m_chkRawData.SetCheckUnlessModified(BST_INDETERMINATE);
  }
}

void CDlgAnalogInCommon::EnableCtlsLnc(bool enable) {
  SetStyle(m_chkLnc, false);
  for (int id : {int(kLncRateId), int(kLncMethodId), int(kLncRateLabelId), int(kLncMethodLabelId)})
    GetDlgItem(id)->EnableWindow(enable);
}

void CDlgAnalogInCommon::EnableCtlsRefElec(bool enable) {
  for (int id : {int(kRefElecTypeId), int(kRefElecChanId), int(kRefTypeLabelId), int(kRefChanLabelId)})
    GetDlgItem(id)->EnableWindow(enable);
}

void CDlgAnalogInCommon::EnableCtlsAmplRej(bool enable) {
  for (int id : {int(kUpperLimitId), int(kLowerLimitId), int(kUpperLabelId), int(kLowerLabelId)})
    GetDlgItem(id)->EnableWindow(enable);
}

void CDlgAnalogInCommon::SetAinpOptsToTessaly() {
  // The check and the method list end up in the same bits, so an edit to either has to rewrite the
  // field from both.
  const bool lncModified = m_chkLnc.IsModified() || m_comboLncMethod.IsModified();
  const bool refModified = m_chkRefElec.IsModified() || m_comboRefElecType.IsModified() || m_comboRefElecChan.IsModified();
  for (int chan : m_vChannels) {
    uint32_t caps = 0, opts = 0, rate = 0, ref = 0;
    if (qzGetAinpOptions(uint32_t(chan), &opts, &rate, &ref) != 0) continue;
    qzGetAinpCaps(uint32_t(chan), &caps, nullptr, nullptr);
    // The edits of all groups are collected and go out in one call, because options, rate and
    // reference are written together.
    bool send = false;
    if (m_chkRawData.IsModified()) {
      // An undecided check changes nothing, so each channel keeps its own setting; the other
      // checks below follow the same rule.
      const int state = m_chkRawData.GetCheck();
      if (state == BST_CHECKED) opts |= qzAINPOPT_RAWSTREAM;
      else if (state == BST_UNCHECKED) opts &= ~qzAINPOPT_RAWSTREAM;
      send = true;
    }
    if (lncModified) {
      const int state = m_chkLnc.GetCheck();
      if (state == BST_UNCHECKED) opts &= ~kLncMask;
      // Checked without a method keeps the channel's own mode.
      else if (state == BST_CHECKED && m_comboLncMethod.GetCurSel() >= 0)
        opts = (opts & ~kLncMask) | (optiform::SelectedItemData(m_comboLncMethod, 0) & kLncMask);
      send = true;
    }
    if (m_comboLncRate.IsModified()) {
      // If no row is selected, the channel's own rate is the fallback.
      rate = optiform::SelectedItemData(m_comboLncRate, rate);
      send = true;
    }
    if (refModified) {
      const int state = m_chkRefElec.GetCheck();
      if (state == BST_UNCHECKED) {
        // Switching off also resets the reference channel to 0, the value by which
        // FillRefElecChanCombo recognises a channel it may offer as a reference.
        opts &= ~kRefElecMask;
        ref = 0;
      } else if (state == BST_CHECKED || (opts & kRefElecMask)) {
        // An undecided check leaves channels without referencing as they are; a list
        // without selection keeps each channel's own type or reference channel.
        if (m_comboRefElecType.GetCurSel() >= 0)
          opts = (opts & ~kRefElecMask) | (optiform::SelectedItemData(m_comboRefElecType, 0) & kRefElecMask);
        ref = optiform::SelectedItemData(m_comboRefElecChan, ref);
      }
      send = true;
    }
    // Channels without switchable coupling are passed over, even if others in the selection have
    // it.
    if ((caps & qzAINP_COUPLING) && m_chkAcCoupling.IsModified()) {
      const int state = m_chkAcCoupling.GetCheck();
      if (state == BST_CHECKED) opts |= qzAINPOPT_AC_COUPLING;
      else if (state == BST_UNCHECKED) opts &= ~qzAINPOPT_AC_COUPLING;
      send = true;
    }
    if (send) qzSetAinpOptions(uint32_t(chan), opts, rate, ref);
  }
}

// ---- spike processing and sorting ----

int CDlgAnalogInCommon::SortingCode(uint32_t spkopts) {
  // Looks the bits up in kSortingBits: 0x10000 gives 6, the code for Hoops. The table is not in
  // ascending order, so the code cannot be computed from the bit position. No bit, or a
  // combination that matches no entry, gives 0, which is shown as None.
  const uint32_t bits = spkopts & qzSPKOPT_SORT_MASK;
  for (int code = 1; code < int(std::size(kSortingBits)); ++code)
    if (bits == kSortingBits[code]) return code;
  return 0;
}

uint32_t CDlgAnalogInCommon::SortingBit(int code) {
  // A code outside the table gives no bit, which amounts to no sorting.
  return code > 0 && code < int(std::size(kSortingBits)) ? kSortingBits[code] : 0;
}

bool CDlgAnalogInCommon::AnyChannelInNTrode() const {
  // A failed query counts as membership, so SetAmplitudeReject then keeps its controls disabled.
  return std::any_of(m_vChannels.begin(), m_vChannels.end(), [](int chan) {
    uint32_t group = 0;
    return qzGetChanNTrodeGroup(uint32_t(chan), &group) != 0 || group != 0;
  });
}

void CDlgAnalogInCommon::SetSpkStream() {
  uint32_t firstOpts = 0, firstFilter = 0;
  qzGetAinpSpikeOptions(uint32_t(m_vChannels.front()), &firstOpts, &firstFilter);
  bool method = true, processing = true, inNTrode = false;
  for (int chan : m_vChannels) {
    uint32_t opts = 0, filter = 0, group = 0;
    // A channel that cannot be read is left out of the comparison and does not make the others
    // look mixed.
    if (qzGetAinpSpikeOptions(uint32_t(chan), &opts, &filter) != 0 || qzGetChanNTrodeGroup(uint32_t(chan), &group) != 0)
      continue;
    method &= SortingCode(opts) == SortingCode(firstOpts);
    processing &= ((opts ^ firstOpts) & qzSPKOPT_EXTRACT) == 0;
    inNTrode |= group != 0;
  }
  // One N-Trode member is enough to replace the list with a disabled notice. WriteSpikeOptions
  // tests whether the list is enabled, so the notice is not written as a method.
  if (inNTrode) {
    m_comboSorting.ResetContent();
    m_comboSorting.SetCurSel(m_comboSorting.AddString("contains N-Trodes"));
    m_comboSorting.EnableWindow(FALSE);
  } else {
    // The operator's pick survives the refill.
    const uint32_t picked = optiform::SelectedItemData(m_comboSorting, UINT32_MAX);
    // The pick has to be read before this call, which discards the rows along with their item
    // data. Refilling each time also brings the methods back after the N-Trode notice.
    m_comboSorting.ResetContent();
    m_comboSorting.EnableWindow(TRUE);
    for (const SortingEntry& entry : kSortingEntries)
      m_comboSorting.SetItemData(m_comboSorting.AddString(entry.text), uint32_t(entry.code));
    if (m_comboSorting.IsModified()) m_comboSorting.SetCurSel(optiform::RowOfItemData(m_comboSorting, picked));
    if (method)
      m_comboSorting.SetCurSelUnlessModified(optiform::RowOfItemData(m_comboSorting, uint32_t(SortingCode(firstOpts))));
  }
  if (processing) {
    SetStyle(m_chkSpikeProcessing, false);
    m_chkSpikeProcessing.SetCheck((firstOpts & qzSPKOPT_EXTRACT) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    SetStyle(m_chkSpikeProcessing, true);
    m_chkSpikeProcessing.SetCheck(BST_INDETERMINATE);
  }
}

// Writes one channel's sorting method, spike extraction and, if given, spike filter. Without a
// filter argument the stored one goes back unchanged.
void CDlgAnalogInCommon::WriteSpikeOptions(uint32_t chan, std::optional<uint32_t> spikeFilter) {
  uint32_t opts = 0, filter = 0;
  if (qzGetAinpSpikeOptions(chan, &opts, &filter) != 0) return;
  const uint32_t before = opts;
  bool send = false;
  // A modified mark alone is not enough: the list may be disabled for N-Trodes or have no
  // selection, and then the channel keeps its method.
  if (m_comboSorting.IsModified() && m_comboSorting.IsWindowEnabled() && m_comboSorting.GetCurSel() >= 0) {
    opts = (opts & ~qzSPKOPT_SORT_MASK) | SortingBit(int(optiform::SelectedItemData(m_comboSorting, 0)));
    send = true;
  }
  if (spikeFilter) {
    filter = *spikeFilter;
    send = true;
  }
  if (m_chkSpikeProcessing.IsModified()) {
    const int state = m_chkSpikeProcessing.GetCheck();
    if (state == BST_CHECKED) opts |= qzSPKOPT_EXTRACT;
    else if (state == BST_UNCHECKED) opts &= ~qzSPKOPT_EXTRACT;
    send = true;
  }
  // Compares the bits instead of the modified mark, so picking the method already in force keeps
  // the unit mapping.
  if ((opts ^ before) & qzSPKOPT_SORT_MASK) {
    // Units sorted by one method mean nothing to another: they go first.
    qzMANUALUNITMAPPING cleared[5] = {};
    // Maps each of the five units to itself, which undoes any reassignment.
    for (int16_t unit = 0; unit < 5; ++unit) cleared[unit].nOverride = unit;
    qzSetChanUnitMapping(chan, cleared);
  }
  if (send) qzSetAinpSpikeOptions(chan, opts, filter);
}

void CDlgAnalogInCommon::SetSpkStreamToTessaly() {
  for (int chan : m_vChannels) WriteSpikeOptions(uint32_t(chan), std::nullopt);
}

// ---- amplitude rejection ----

void CDlgAnalogInCommon::SetAmplitudeReject() {
  // Nothing is read for N-Trodes; the controls are disabled and the status line tells the operator
  // why.
  if (AnyChannelInNTrode()) {
    m_chkAmplRej.EnableWindow(FALSE);
    SetStatus("Amplitude reject not allowed for N-Trode");
    EnableCtlsAmplRej(false);
    return;
  }
  qzAMPLREJ first{};
  qzSCALING scaling{};
  if (qzGetAinpAmplitudeReject(uint32_t(m_vChannels.front()), &first) != 0 ||
      qzGetAinpScaling(uint32_t(m_vChannels.front()), &scaling) != 0) {
    SetStyle(m_chkAmplRej, true);
    m_chkAmplRej.SetCheck(BST_INDETERMINATE);
    return;
  }
  bool enabled = true, positive = true, negative = true;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    qzAMPLREJ other{};
    if (qzGetAinpAmplitudeReject(uint32_t(m_vChannels[i]), &other) != 0) {
      enabled = positive = negative = false;
      continue;
    }
    enabled &= other.enabled == first.enabled;
    positive &= other.positive == first.positive;
    negative &= other.negative == first.negative;
  }
  // Limits stay editable while the channels disagree on the check, but are disabled when all of
  // them have rejection switched off.
  if (enabled) {
    SetStyle(m_chkAmplRej, false);
    m_chkAmplRej.SetCheck(first.enabled ? BST_CHECKED : BST_UNCHECKED);
    EnableCtlsAmplRej(first.enabled != 0);
  } else {
    SetStyle(m_chkAmplRej, true);
    m_chkAmplRej.SetCheck(BST_INDETERMINATE);
    EnableCtlsAmplRej(true);
  }
  // All three values at zero are taken as limits not yet set, and the analog range is proposed
  // instead: anamax 8000 at gain 2 shows an upper limit of 4000.
  const bool unset = first.enabled == 0 && first.positive == 0 && first.negative == 0;
  const int64_t upper = unset ? scaling.anamax : first.positive;
  const int64_t lower = unset ? scaling.anamin : first.negative;
  ShowUnlessModified(m_editUpperLimit, positive ? Shown(upper, scaling.anagain) : std::nullopt);
  ShowUnlessModified(m_editLowerLimit, negative ? Shown(lower, scaling.anagain) : std::nullopt);
}

void CDlgAnalogInCommon::SetAmplitudeRejectToTessaly() {
  for (int chan : m_vChannels) {
    qzAMPLREJ reject{};
    qzSCALING scaling{};
    if (qzGetAinpAmplitudeReject(uint32_t(chan), &reject) != 0 || qzGetAinpScaling(uint32_t(chan), &scaling) != 0)
      continue;
    // Gives the same gain whether or not the scaling has already been written in this save, so the
    // result does not depend on which is written first.
    const int32_t gain = GainToWrite(scaling);
    if (m_chkAmplRej.IsModified()) {
      const int state = m_chkAmplRej.GetCheck();
      if (state != BST_INDETERMINATE) reject.enabled = state == BST_CHECKED ? 1 : 0;
    }
    // A typed limit is multiplied back to the raw unit, 500 at gain 10 giving 5000. A blank one
    // takes the end of the analog range, which is raw already and is not multiplied. Both are
    // limited to 16 bits.
    if (m_editUpperLimit.IsModified())
      reject.positive = ClampInt16(IsBlank(m_editUpperLimit) ? scaling.anamax
                                                                 : int64_t(GetIntOrKeep(0, kUpperLimitId)) * gain);
    if (m_editLowerLimit.IsModified())
      reject.negative = ClampInt16(IsBlank(m_editLowerLimit) ? scaling.anamin
                                                                 : int64_t(GetIntOrKeep(0, kLowerLimitId)) * gain);
    // Sent even if no control was modified; the record then goes back as it was read.
    qzSetAinpAmplitudeReject(uint32_t(chan), reject);
  }
}

// Returns 0 if the save may go ahead, otherwise the id of the field to correct, which also gets
// the focus. The limits are checked only while amplitude rejection is ticked.
int CDlgAnalogInCommon::Validate() {
  int result = 0;
  const char* message = "";
  if (m_chkAmplRej.GetCheck() == BST_CHECKED) {
    // Collected over all the channels, because the one typed pair has to fit every one of them,
    // each with its own range and gain.
    bool upperBad = false, lowerBad = false, pairBad = false;
    for (int chan : m_vChannels) {
      qzSCALING scaling{};
      qzAMPLREJ reject{};
      if (qzGetAinpScaling(uint32_t(chan), &scaling) != 0) continue;
      qzGetAinpAmplitudeReject(uint32_t(chan), &reject);
      // Everything in the unit the dialog shows: the range and limits as they would be written.
      const int64_t gain = GainToWrite(scaling);
      // The stored range is divided by the gain about to be written: anamax 8000 with a new gain
      // of 2 allows an upper limit of 4000, so 4500 is refused.
      const int64_t lo = IsBlank(m_editAnaMin) || !m_editAnaMin.IsModified() ? scaling.anamin / gain
                                                                                : GetIntOrKeep(0, kAnaMinId);
      const int64_t hi = IsBlank(m_editAnaMax) || !m_editAnaMax.IsModified() ? scaling.anamax / gain
                                                                                : GetIntOrKeep(0, kAnaMaxId);
      const int64_t u = IsBlank(m_editUpperLimit) ? reject.positive / gain : GetIntOrKeep(0, kUpperLimitId);
      const int64_t l = IsBlank(m_editLowerLimit) ? reject.negative / gain : GetIntOrKeep(0, kLowerLimitId);
      // Limits equal to the ends of the range are accepted.
      upperBad |= u < lo || u > hi;
      lowerBad |= l < lo || l > hi;
      // Equal limits are refused as well, since nothing would lie between them.
      pairBad |= u <= l;
    }
    // Only one fault is reported at a time, with the upper limit first.
    if (upperBad) {
      message = "Invalid upper limit for this gain";
      result = kUpperLimitId;
    } else if (lowerBad) {
      message = "Invalid lower limit for this gain";
      result = kLowerLimitId;
    } else if (pairBad) {
      message = "Invalid upper/lower limit";
      result = kUpperLimitId;
    }
  }
  // With no fault the text is empty, which removes the message of an earlier attempt.
  SetStatus(message);
  if (result != 0) {
    CEdit* edit = result == kUpperLimitId ? static_cast<CEdit*>(&m_editUpperLimit) : &m_editLowerLimit;
    edit->SetFocus();
    // Selects the whole text, so that typing replaces the refused value.
    edit->SetSel(0, -1);
  }
  return result;
}

// ---- writing ----

void CDlgAnalogInCommon::SaveToTessaly() {
  // Comes before any write, so a refused save changes no channel and keeps the modified marks for
  // the next attempt.
  if (Validate() != 0) return;
  CCtrlManyChanListenerDialog::SaveToTessaly();
  WriteChannels();
  // The marks are cleared only after all channels are written, because the writers consult them
  // once per channel.
  for (SmartCheck* check : SmartChecks()) check->SetModified(false);
  for (SmartComboBox* combo : SmartCombos()) combo->SetModified(false);
  for (SmartEdit* edit : SmartEdits()) edit->SetModified(false);
}

// ---- handlers and reports ----

void CDlgAnalogInCommon::OnBnClickedAnainAmplRejCheck() {
  const int state = m_chkAmplRej.GetCheck();
  EnableCtlsAmplRej(state != BST_UNCHECKED);
  // Only a tick marks the limits. The fields may be showing the analog range for a channel whose
  // stored limits are both 0, and writing the enabled flag alone would leave those zeros in force.
  if (state != BST_CHECKED) return;
  // The limits shown are written with the check.
  m_editUpperLimit.SetModified(true);
  m_editLowerLimit.SetModified(true);
}

void CDlgAnalogInCommon::OnBnClickedAnainLncCheck() { EnableCtlsLnc(m_chkLnc.GetCheck() != BST_UNCHECKED); }

// The lists stay usable while the check is undecided: a type picked then is written to the
// channels that already use referencing and leaves the others alone.
void CDlgAnalogInCommon::OnBnClickedAnainRefElecCheck() { EnableCtlsRefElec(m_chkRefElec.GetCheck() != BST_UNCHECKED); }

void CDlgAnalogInCommon::OnBtnContview() { LaunchProgram(kRasterProgram, 0, qzLAUNCH_NORMAL, m_nInstance); }

void CDlgAnalogInCommon::OnBtnSpkview() {
  // With several channels selected, the spike view opens on the first of them.
  LaunchProgram(kSingleProgram, unsigned(m_vChannels.front()), qzLAUNCH_NORMAL, m_nInstance);
}

// The packet's content is not used. A change on one channel can alter whether the whole selection
// agrees, so the selected channels are read again; the three handlers below do the same.
void CDlgAnalogInCommon::ProcessPktScaling(const qzPKT_CHANINFO&) { SetRanges(); }
void CDlgAnalogInCommon::ProcessPktAinp(const qzPKT_CHANINFO&) { SetAinpOpts(); }
void CDlgAnalogInCommon::ProcessPktAinpSpikeOptions(const qzPKT_CHANINFO&) { SetSpkStream(); }
void CDlgAnalogInCommon::ProcessPktAinpAmpRej(const qzPKT_CHANINFO&) { SetAmplitudeReject(); }

void CDlgAnalogInCommon::ProcessPktFileConfig(const qzPKT_FILECFG& packet) {
  // Only these two option values refresh the recording controls, through a method that derived
  // dialogs override; other file reports leave the dialog as it is.
  if (packet.options == 2 || packet.options == 3) EnableCtlsRecording();
}
