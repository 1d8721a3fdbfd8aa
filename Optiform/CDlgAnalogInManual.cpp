/*
 * Fills the analog-input dialog for one or more channels and writes back what the operator
 * changed. Channel settings are read into the lists, boxes and edits by comparing every channel
 * with the first; a value that differs is shown as no selection, a blank or an undecided box. On
 * saving, WriteChannels runs the write steps in a fixed order, and each of this dialog's own steps
 * tests the modified mark or the state of its control before it changes a channel's value. The
 * filter and sample group lists carry the real numbers as item data, so code goes from row to
 * number and back through that data, not through the row index.
 */
#include "Optiform/CDlgAnalogInManual.h"

#include "Optiform/CDlgFilter.h"
#include "Optiform/CDlgSampleGroups.h"
#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzSetters.h"

#include <algorithm>
#include <climits>

namespace {

DialogTemplate MakeManualTemplate() {
  using K = ControlKind;
  using D = CDlgAnalogInManual;
  constexpr DWORD kTab = WS_TABSTOP;
  DialogTemplate t{D::kTemplateId, "Analog Input Properties", 416, 330,
                   AnalogInCommonControls("Enable", "Enable Spike Processing")};
  const std::vector<ControlTemplate> own{
      {IDC_STATIC, K::GroupBox, "Continuous Acquisition", 212, 36, 198, 84},
      {IDC_STATIC, K::Static, "Filter", 218, 50, 40, 9},
      {D::kContFilterId, K::ComboBox, "", 262, 48, 96, 120, kTab},
      {D::kContChooserId, K::PushButton, "Graphical Chooser", 218, 64, 90, 14, kTab},
      {IDC_STATIC, K::Static, "Sampling Rate:", 218, 86, 54, 9},
      {D::kSampleGroupId, K::ComboBox, "", 276, 84, 82, 100, kTab},
      {D::kChannelChooserId, K::PushButton, "Channel Chooser", 218, 100, 90, 14, kTab},
      {IDC_STATIC, K::Static, "Filter", 218, 168, 40, 9},
      {D::kSpikeFilterId, K::ComboBox, "", 262, 166, 96, 120, kTab},
      {D::kSpikeChooserId, K::PushButton, "Graphical Chooser", 218, 182, 90, 14, kTab},
      {D::kAutoThresholdId, K::CheckBox, "Auto", 218, 200, 30, 12, BS_PUSHLIKE | kTab},
      {IDC_STATIC, K::Static, "Threshold Value (uV):", 252, 202, 80, 9},
      {D::kThresholdId, K::Edit, "", 336, 200, 44, 12, ES_READONLY | kTab},
      {D::kRmsThresholdId, K::PushButton, "RMS Threshold", 218, 214, 70, 14, kTab},
      {IDC_STATIC, K::Static, "Threshold Method:", 296, 216, 60, 9, 0, true},
      {D::kThresholdMethodId, K::ComboBox, "", 356, 214, 50, 40, 0, true},
      {D::kHelpId, K::PushButton, "Help", 8, 310, 40, 14, 0, true},
      {D::kResetId, K::PushButton, "Reset to Default", 52, 310, 70, 14, 0, true},
  };
  t.controls.insert(t.controls.end(), own.begin(), own.end());
  return t;
}

// Built on the first call and kept for the rest of the program, so it does not depend on the order
// in which static objects of different source files are set up.
const DialogTemplate& ManualTemplate() {
  static const DialogTemplate manual = MakeManualTemplate();
  return manual;
}

}  // namespace

// Messages that are not listed here go on to the map of CDlgAnalogInCommon.
BEGIN_MESSAGE_MAP(CDlgAnalogInManual, CDlgAnalogInCommon)
  ON_BN_CLICKED(CDlgAnalogInCommon::kChannelChooserId, &CDlgAnalogInManual::OnBtnContgroups)
  ON_BN_CLICKED(CDlgAnalogInCommon::kContChooserId, &CDlgAnalogInManual::OnBtnContFilterChooser)
  ON_BN_CLICKED(CDlgAnalogInManual::kSpikeChooserId, &CDlgAnalogInManual::OnBtnSpikeFilterChooser)
  ON_BN_CLICKED(CDlgAnalogInManual::kAutoThresholdId, &CDlgAnalogInManual::OnBtnThreshAuto)
  ON_BN_CLICKED(CDlgAnalogInCommon::kRawDataId, &CDlgAnalogInManual::OnBnClickedChkrawdata)
  ON_CBN_SELCHANGE(CDlgAnalogInManual::kSampleGroupId, &CDlgAnalogInManual::OnCbnSelchangeAnainContgroupCombo)
END_MESSAGE_MAP()

CDlgAnalogInManual::CDlgAnalogInManual(CWnd* parent, int instance, const std::vector<int>& channels)
    : CDlgAnalogInCommon(ManualTemplate(), parent, instance, channels) {}

CDlgAnalogInManual::CDlgAnalogInManual(CWnd* parent, int instance, int channel)
    : CDlgAnalogInManual(parent, instance, std::vector<int>{channel}) {}

CDlgAnalogInManual::~CDlgAnalogInManual() = default;

void CDlgAnalogInManual::DoDataExchange(CDataExchange* pDX) {
  CDlgAnalogInCommon::DoDataExchange(pDX);
  DDX_Control(pDX, kContFilterId, m_comboContFilter);
  DDX_Control(pDX, kSampleGroupId, m_comboSampleGroup);
  DDX_Control(pDX, kSpikeFilterId, m_comboSpikeFilter);
  DDX_Control(pDX, kAutoThresholdId, m_chkAutoThreshold);
  DDX_Control(pDX, kThresholdId, m_editThreshold);
}

// Extends the list of the base instead of replacing it. A control left out here would miss
// whatever the base class does with its smart controls as a group; the same holds for the two
// methods below.
std::vector<SmartCheck*> CDlgAnalogInManual::SmartChecks() {
  std::vector<SmartCheck*> checks = CDlgAnalogInCommon::SmartChecks();
  checks.push_back(&m_chkAutoThreshold);
  return checks;
}
std::vector<SmartComboBox*> CDlgAnalogInManual::SmartCombos() {
  std::vector<SmartComboBox*> combos = CDlgAnalogInCommon::SmartCombos();
  combos.insert(combos.end(), {&m_comboContFilter, &m_comboSampleGroup, &m_comboSpikeFilter});
  return combos;
}
std::vector<SmartEdit*> CDlgAnalogInManual::SmartEdits() {
  std::vector<SmartEdit*> edits = CDlgAnalogInCommon::SmartEdits();
  edits.push_back(&m_editThreshold);
  return edits;
}

BOOL CDlgAnalogInManual::OnInitDialog() {
  CDlgAnalogInCommon::OnInitDialog();
  // The read steps below take m_vChannels.front(), which must not be called on an empty vector.
  if (m_vChannels.empty()) return TRUE;  // the dialog did not open
  auto* method = static_cast<CComboBox*>(GetDlgItem(kThresholdMethodId));
  method->SetCurSel(method->AddString("Level (Analog Units)"));
  // Runs before EnableCtlsRecording, which looks at the selected sample group to decide whether
  // the raw data box may be used.
  ReadFromTessaly();
  EnableCtlsRecording();
  return TRUE;
}

// Lists are filled before the Set methods choose a row in them, because a row is looked up by its
// item data and can only be found once it exists. The sample group list also depends on the state
// of the raw data box, so it comes after the options are shown.
void CDlgAnalogInManual::ReadFromTessaly() {
  SetRanges();
  FillLNCCombo();
  FillRefElecModeCombo();
  FillRefElecChanCombo();
  SetAinpOpts();
  FillComboFilters();
  FillComboSampleGroup();
  SetContStream();
  SetSpkStream();
  SetSpkThreshold();
  SetAmplitudeReject();
}

// ---- continuous stream ----

void CDlgAnalogInManual::FillComboFilters() {
  const uint32_t proc = optiform::FirstRunningProcessor();
  // Without a running processor both filter lists stay as they were, while FillComboSampleGroup
  // empties its list before it makes the same test.
  if (proc == 0) return;
  optiform::FillFilterList(m_comboContFilter, proc);
  optiform::FillFilterList(m_comboSpikeFilter, proc);
}

void CDlgAnalogInManual::FillComboSampleGroup() {
  m_comboSampleGroup.ResetContent();
  const uint32_t proc = optiform::FirstRunningProcessor();
  if (proc == 0) return;
  // Item data 0 is the group number for no group, the same value SetContStreamToTessaly writes
  // when it takes a channel out of its group.
  m_comboSampleGroup.SetItemData(m_comboSampleGroup.AddString("<none>"), 0);
  const bool raw = m_chkRawData.GetCheck() == BST_CHECKED;
  const uint32_t count = optiform::GroupCountOf(proc);
  for (uint32_t group = 1; group <= count; ++group) {
    const std::string label = optiform::GroupLabel(proc, group);
    if (label.empty() || label == "raw" || (raw && optiform::IsFullRateLabel(label))) continue;
    m_comboSampleGroup.SetItemData(m_comboSampleGroup.AddString(label.c_str()), group);
  }
}

void CDlgAnalogInManual::SetContStream() {
  uint32_t firstFilter = 0, firstGroup = 0;
  qzGetAinpSampling(uint32_t(m_vChannels.front()), &firstFilter, &firstGroup);
  bool filter = true, group = true;
  for (int chan : m_vChannels) {
    uint32_t f = 0, g = 0;
    qzGetAinpSampling(uint32_t(chan), &f, &g);
    // Once one channel differs the flag stays false, whatever the later channels hold.
    filter &= f == firstFilter;
    group &= g == firstGroup;
  }
  // Row -1 shows that the channels differ. A list the operator has already changed keeps that
  // choice, which matters because sampling reports call this method while the dialog is open.
  m_comboContFilter.SetCurSelUnlessModified(filter ? optiform::RowOfItemData(m_comboContFilter, firstFilter) : -1);
  m_comboSampleGroup.SetCurSelUnlessModified(group ? optiform::RowOfItemData(m_comboSampleGroup, firstGroup) : -1);
}

// Filter and group are written by one call, so both are read first and only the changed one is
// replaced. A channel whose values cannot be read is passed over, as writing it would put zeros in
// place of its own settings.
void CDlgAnalogInManual::SetContStreamToTessaly() {
  const bool raw = m_chkRawData.GetCheck() == BST_CHECKED;
  for (int chan : m_vChannels) {
    uint32_t filter = 0, group = 0;
    if (qzGetAinpSampling(uint32_t(chan), &filter, &group) != 0) continue;
    bool send = false;
    // Both tests are needed: a modified list may still have no row selected, and then there is no
    // number to write.
    if (m_comboContFilter.IsModified() && m_comboContFilter.GetCurSel() >= 0) {
      filter = optiform::SelectedItemData(m_comboContFilter, filter);
      send = true;
    }
    if (m_comboSampleGroup.IsModified() && m_comboSampleGroup.GetCurSel() >= 0) {
      group = optiform::SelectedItemData(m_comboSampleGroup, group);
      send = true;
    }
    // The raw stream takes the place of the full-rate group: that group is removed.
    if (raw && optiform::IsFullRateLabel(optiform::GroupLabel(qzGetChanProc(uint32_t(chan)), group))) {
      // Applies even when the sample group list was not touched: a channel that already holds the
      // full-rate group loses it as soon as the raw box is checked on saving. Other groups are
      // kept.
      group = 0;
      send = true;
    }
    if (send) qzSetAinpSampling(uint32_t(chan), filter, group);
  }
}

// ---- spike stream and threshold ----

void CDlgAnalogInManual::SetSpkStream() {
  CDlgAnalogInCommon::SetSpkStream();
  uint32_t firstOpts = 0, firstFilter = 0;
  qzGetAinpSpikeOptions(uint32_t(m_vChannels.front()), &firstOpts, &firstFilter);
  bool filter = true, autoThreshold = true;
  for (int chan : m_vChannels) {
    uint32_t opts = 0, f = 0, group = 0;
    if (qzGetAinpSpikeOptions(uint32_t(chan), &opts, &f) != 0 || qzGetChanNTrodeGroup(uint32_t(chan), &group) != 0)
      continue;
    filter &= f == firstFilter;
    // The exclusive or leaves a 1 where the two option words differ, and the mask keeps just the
    // auto-threshold bit, so differences in other options do not count here.
    autoThreshold &= ((opts ^ firstOpts) & qzSPKOPT_AUTOTHRESHOLD) == 0;
  }
  m_comboSpikeFilter.SetCurSelUnlessModified(filter ? optiform::RowOfItemData(m_comboSpikeFilter, firstFilter) : -1);
  // The edit starts read-only and is opened in one case: all compared channels agree that the
  // automatic mode is off. With mixed channels it stays closed.
  m_editThreshold.SetReadOnly(TRUE);
  if (autoThreshold && (firstOpts & qzSPKOPT_AUTOTHRESHOLD)) {
    m_chkAutoThreshold.SetCheck(BST_CHECKED);
  } else if (autoThreshold) {
    m_chkAutoThreshold.SetCheck(BST_UNCHECKED);
    m_editThreshold.SetReadOnly(FALSE);
  } else {
    m_chkAutoThreshold.SetCheck(BST_INDETERMINATE);
  }
}

// Converts the stored digital level to the dialog's unit. With anamax 5000, gain 2, digmax 20000
// and level 400, the range is 2500 and the result 2500 * 400 / 20000 = 50. SetSpkThreshToTessaly
// goes the other way with the same truncated range: 20000 * 50 / 2500 = 400.
std::optional<int64_t> CDlgAnalogInManual::ShownThreshold(uint32_t chan) {
  uint32_t opts = 0;
  int32_t level = 0;
  qzSCALING s{};
  if (qzGetAinpSpikeOptions(chan, &opts, nullptr) != 0 || !(opts & qzSPKOPT_THRMETHOD_MASK)) return std::nullopt;
  if (qzGetAinpSpikeThreshold(chan, &level) != 0 || qzGetAinpScaling(chan, &s) != 0) return std::nullopt;
  if (s.anagain == 0 || s.digmax == 0) return level;  // no conversion: the level as it is
  // Widened before multiplying, since range times level can exceed 32 bits. The division comes
  // last to lose as little as possible.
  return int64_t(s.anamax / s.anagain) * level / s.digmax;
}

void CDlgAnalogInManual::SetSpkThreshold() {
  const std::optional<int64_t> first = ShownThreshold(uint32_t(m_vChannels.front()));
  // If the first channel has no threshold to show, the edit is left as it is, whatever the other
  // channels hold.
  if (!first) return;
  bool agree = true;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    const std::optional<int64_t> other = ShownThreshold(uint32_t(m_vChannels[i]));
    // A channel without a threshold does not count as a disagreement; only a different number
    // blanks the edit.
    if (other && *other != *first) agree = false;
  }
  CString text;
  if (agree) text.Format("%lld", static_cast<long long>(*first));
  m_editThreshold.SetTextUnlessModified(text);
}

void CDlgAnalogInManual::SetSpkStreamToTessaly() {
  const bool filterModified = m_comboSpikeFilter.IsModified() && m_comboSpikeFilter.GetCurSel() >= 0;
  for (int chan : m_vChannels) {
    // Left empty unless the operator picked a filter, so that a channel's own filter can be kept.
    // The call is still made for each channel, because the shared spike settings travel with it.
    std::optional<uint32_t> filter;
    if (filterModified) filter = optiform::SelectedItemData(m_comboSpikeFilter, 0);
    WriteSpikeOptions(uint32_t(chan), filter);
  }
}

void CDlgAnalogInManual::SetSpkThreshToTessaly() {
  // While the automatic mode is checked, a typed level is not written.
  if (m_chkAutoThreshold.GetCheck() == BST_CHECKED || !m_editThreshold.IsModified()) return;
  if (IsBlank(m_editThreshold)) return;
  const int64_t typed = GetIntOrKeep(0, kThresholdId);
  for (int chan : m_vChannels) {
    qzSCALING s{};
    if (qzGetAinpScaling(uint32_t(chan), &s) != 0) continue;
    const int64_t range = s.anagain != 0 ? s.anamax / s.anagain : 0;
    // The range is 0 for a gain of 0 and also when the gain is larger than the analog maximum, as
    // 5 / 10 gives 0 in whole numbers. Such a channel is reported and skipped, and the others are
    // still written.
    if (range == 0) {
      SetStatus("The threshold cannot be converted for a channel without an analog range");
      continue;
    }
    const int64_t level = int64_t(s.digmax) * typed / range;
    // Held to the 32-bit limits before narrowing; a plain cast of a larger value would give an
    // unrelated level.
    qzSetAinpSpikeThreshold(uint32_t(chan), int32_t(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX)));
  }
}

void CDlgAnalogInManual::SetSpkThreshOptToTessaly() {
  const int state = m_chkAutoThreshold.GetCheck();
  // An undecided box means the channels keep their own modes.
  if (!m_chkAutoThreshold.IsModified() || state == BST_INDETERMINATE) return;
  for (int chan : m_vChannels) qzSetAinpAutoThreshold(uint32_t(chan), state == BST_CHECKED ? 1 : 0);
}

// The ranges go first because SetSpkThreshToTessaly converts the typed value with the scaling it
// reads from the channel. The automatic mode is one bit of the spike options, so its own write
// follows the one that sends those options.
void CDlgAnalogInManual::WriteChannels() {
  SetRangesToTessaly();
  SetAinpOptsToTessaly();
  SetContStreamToTessaly();
  SetAmplitudeRejectToTessaly();
  SetSpkStreamToTessaly();
  SetSpkThreshToTessaly();
  SetSpkThreshOptToTessaly();
}

// ---- recording, handlers and reports ----

void CDlgAnalogInManual::EnableCtlsRecording() {
  const bool recording = qzIsRecording();
  for (int id : {int(kSampleGroupId), int(kRawDataId), int(kLabelEditId), int(kEditButtonId)})
    GetDlgItem(id)->EnableWindow(!recording);
  // During recording the raw data box stays disabled, and the finer test below is not reached.
  if (recording) return;
  CString rate;
  if (m_comboSampleGroup.GetCurSel() >= 0) m_comboSampleGroup.GetLBText(m_comboSampleGroup.GetCurSel(), rate);
  // Narrows what the loop above has just enabled: the raw box is unavailable while a full-rate
  // group is selected or the raw stream is locked. With no group selected the text is empty.
  m_chkRawData.EnableWindow(!optiform::IsFullRateLabel(rate.c_str()) && !optiform::RawStreamLocked());
  SetAinpOpts();
  SetAmplitudeReject();
}

void CDlgAnalogInManual::ShowGraphicalChooser(SmartComboBox& list) {
  const int filter = list.GetCurSel() >= 0 ? int(list.GetItemData(list.GetCurSel())) : -1;
  CDlgFilter chooser(this, filter, "Research");
  if (chooser.DoModal() != IDOK || chooser.GetFilter() == filter) return;
  const int row = optiform::RowOfItemData(list, uint32_t(chooser.GetFilter()));
  if (row < 0) return;  // a filter this list does not offer
  list.SetCurSel(row);
  // Marked by hand because the row was set by code; SetContStreamToTessaly and
  // SetSpkStreamToTessaly ignore a list that is not marked as modified.
  list.SetModified(true);
}

void CDlgAnalogInManual::OnBtnContFilterChooser() { ShowGraphicalChooser(m_comboContFilter); }
void CDlgAnalogInManual::OnBtnSpikeFilterChooser() { ShowGraphicalChooser(m_comboSpikeFilter); }

void CDlgAnalogInManual::OnBtnContgroups() {
  // Opens on the selected group, or 0 without a selection. Nothing is read back from that dialog
  // here.
  CDlgSampleGroups groups(this, int(optiform::SelectedItemData(m_comboSampleGroup, 0)));
  groups.DoModal();
}

void CDlgAnalogInManual::OnBtnThreshAuto() {
  m_editThreshold.SetReadOnly(m_chkAutoThreshold.GetCheck() == BST_CHECKED);
}

void CDlgAnalogInManual::OnBnClickedChkrawdata() {
  const uint32_t group = optiform::SelectedItemData(m_comboSampleGroup, UINT32_MAX);
  // The list is rebuilt because the raw box decides whether full-rate groups are offered. If the
  // selected group was one of them, its row is gone and no row is selected afterwards;
  // SetContStreamToTessaly then removes the group from the channels itself.
  FillComboSampleGroup();
  m_comboSampleGroup.SetCurSel(optiform::RowOfItemData(m_comboSampleGroup, group));
}

void CDlgAnalogInManual::OnCbnSelchangeAnainContgroupCombo() {
  m_chkRawData.EnableWindow(TRUE);
  m_chkRawData.SetModified(true);
}

void CDlgAnalogInManual::ProcessPktAinpSampling(const qzPKT_CHANINFO&) { SetContStream(); }

void CDlgAnalogInManual::ProcessPktAinpThreshVal(const qzPKT_CHANINFO& packet) {
  if (m_chkAutoThreshold.GetCheck() != BST_CHECKED) return;
  // A repeated level is dropped, so a stream of equal reports does not make the dialog read all
  // channels again.
  if (m_lastThreshold && *m_lastThreshold == packet.spkthrlevel) return;
  m_lastThreshold = packet.spkthrlevel;
  SetSpkThreshold();
}

void CDlgAnalogInManual::ProcessPktFilterRep() {
  // The operator's filters stay chosen, modified or not.
  const uint32_t cont = optiform::SelectedItemData(m_comboContFilter, UINT32_MAX);
  const uint32_t spike = optiform::SelectedItemData(m_comboSpikeFilter, UINT32_MAX);
  // Refilling may move a filter to another row, so the filter numbers are remembered beforehand
  // and looked up again afterwards.
  FillComboFilters();
  m_comboContFilter.SetCurSel(optiform::RowOfItemData(m_comboContFilter, cont));
  m_comboSpikeFilter.SetCurSel(optiform::RowOfItemData(m_comboSpikeFilter, spike));
}
