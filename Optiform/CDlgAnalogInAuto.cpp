/*
 * Adds continuous acquisition by sampling preset to the common analog input dialog. The preset
 * list carries the numbers 1 to 8 as item data, and the code finds rows by that number, because
 * rows at the full rate are left out while the raw stream is checked. SetContStream shows the
 * state the channels have in common, and SetContStreamToTessaly turns the controls the operator
 * touched into a write for each channel that needs one. The raw stream and a full-rate preset
 * exclude each other, which the list filling, the selection handler and the write each uphold.
 */
#include "Optiform/CDlgAnalogInAuto.h"

#include "Optiform/CDlgFilter.h"
#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"

namespace {

// Both text tables and the parameter of FillPresets are sized to this count, and a text's position
// plus 1 is its preset number.
constexpr int kPresetCount = 8;
// The bandwidth and sample rate of presets 1 to 8.
constexpr const char* kPresetTexts[kPresetCount] = {
    "0.3 Hz - 150 Hz - 1 kS/s",   "0.3 Hz - 250 Hz - 1 kS/s",   "10 Hz - 250 Hz - 1 kS/s",
    "0.3 Hz - 500 Hz - 2 kS/s",   "0.3 Hz - 2.5 kHz - 10 kS/s", "0.3 Hz - 7.5 kHz - 30 kS/s",
    "250 Hz - 7.5 kHz - 30 kS/s", "0.3 Hz - 150 Hz - 30 kS/s"};
// What the list holds until a running processor is seen.
constexpr const char* kInitialTexts[kPresetCount] = {
    "0.3 Hz - 150 Hz   -  1 kS/s",   "0.3 Hz - 250 Hz   -  1 kS/s",   "10 Hz - 250 Hz   -  1 kS/s",
    "0.3 Hz - 500 Hz   -  2 kS/s",   "0.3 Hz - 2.5 kHz   -  10 kS/s", "0.3 Hz - 7.5 kHz   -  30 kS/s",
    "250 Hz - 7.5 kHz   -  30 kS/s", "0.3 Hz - 150Hz  -  30 kS/s"};

DialogTemplate MakeAutoTemplate() {
  using K = ControlKind;
  using D = CDlgAnalogInAuto;
  constexpr DWORD kTab = WS_TABSTOP;
  DialogTemplate t{D::kTemplateId, "Analog Input Properties", 416, 330,
                   AnalogInCommonControls("Enable Raw Data Stream", "Enable Spike Extraction")};
  const std::vector<ControlTemplate> own{
      {IDC_STATIC, K::GroupBox, "Continuous Acquisition", 212, 36, 198, 84},
      {D::kContinuousId, K::ThreeStateBox, "Enable Continuous Acquisition", 218, 48, 150, 10, kTab},
      {D::kSignalCaptionId, K::Static, "Signal Properties", 218, 64, 80, 9},
      {D::kBandwidthCaptionId, K::Static, "Bandwidth  - Sample Rate", 300, 64, 100, 9},
      {D::kContFilterId, K::ComboBox, "", 218, 76, 140, 120, kTab},
      {D::kContChooserId, K::PushButton, "Graphical Chooser", 218, 96, 90, 14, kTab},
      {D::kChannelChooserId, K::PushButton, "Channel Chooser", 312, 96, 90, 14, 0, true},
  };
  // The common controls come first in the template and the acquisition controls follow them.
  t.controls.insert(t.controls.end(), own.begin(), own.end());
  return t;
}

const DialogTemplate& AutoTemplate() {
  // Built at the first use and kept until the program ends, so the dialogs share one template.
  static const DialogTemplate automatic = MakeAutoTemplate();
  return automatic;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAnalogInAuto, CDlgAnalogInCommon)
  ON_BN_CLICKED(CDlgAnalogInAuto::kContinuousId, &CDlgAnalogInAuto::OnCheckAcq)
  ON_BN_CLICKED(CDlgAnalogInCommon::kContChooserId, &CDlgAnalogInAuto::OnBtnContFilterChooser)
  ON_BN_CLICKED(CDlgAnalogInCommon::kRawDataId, &CDlgAnalogInAuto::OnBnClickedChkrawdata)
  ON_BN_CLICKED(CDlgAnalogInCommon::kChannelChooserId, &CDlgAnalogInAuto::OnBtnContgroups)
  ON_CBN_SELCHANGE(CDlgAnalogInCommon::kContFilterId, &CDlgAnalogInAuto::OnCbnSelchangeAnainAcqGroupCombo)
END_MESSAGE_MAP()

CDlgAnalogInAuto::CDlgAnalogInAuto(CWnd* parent, int instance, const std::vector<int>& channels)
    : CDlgAnalogInCommon(AutoTemplate(), parent, instance, channels) {}

CDlgAnalogInAuto::CDlgAnalogInAuto(CWnd* parent, int instance, int channel)
    : CDlgAnalogInAuto(parent, instance, std::vector<int>{channel}) {}

CDlgAnalogInAuto::~CDlgAnalogInAuto() = default;

void CDlgAnalogInAuto::DoDataExchange(CDataExchange* pDX) {
  CDlgAnalogInCommon::DoDataExchange(pDX);
  DDX_Control(pDX, kContinuousId, m_chkContinuous);
  DDX_Control(pDX, kContFilterId, m_comboPreset);
}

// Adds this dialog's box to the base's list. The pointers lead to members, so the list must not
// outlive the dialog.
std::vector<SmartCheck*> CDlgAnalogInAuto::SmartChecks() {
  std::vector<SmartCheck*> checks = CDlgAnalogInCommon::SmartChecks();
  checks.push_back(&m_chkContinuous);
  return checks;
}
std::vector<SmartComboBox*> CDlgAnalogInAuto::SmartCombos() {
  std::vector<SmartComboBox*> combos = CDlgAnalogInCommon::SmartCombos();
  combos.push_back(&m_comboPreset);
  return combos;
}

BOOL CDlgAnalogInAuto::OnInitDialog() {
  CDlgAnalogInCommon::OnInitDialog();
  if (m_vChannels.empty()) return TRUE;  // the dialog did not open
  // Gives the list its rows even when no processor runs, since FillComboAcquisitionGroup leaves it
  // alone then.
  FillPresets(kInitialTexts);
  ReadFromTessaly();
  EnableCtlsRecording();
  return TRUE;
}

// The preset list is filled before SetContStream selects in it, because filling empties it and
// drops the selection.
void CDlgAnalogInAuto::ReadFromTessaly() {
  SetRanges();
  FillLNCCombo();
  FillRefElecModeCombo();
  FillRefElecChanCombo();
  SetAinpOpts();
  FillComboAcquisitionGroup();
  SetContStream();
  SetSpkStream();
  SetAmplitudeReject();
}

void CDlgAnalogInAuto::FillPresets(const char* const texts[8]) {
  m_comboPreset.ResetContent();
  const bool raw = m_chkRawData.GetCheck() == BST_CHECKED;
  for (int row = 0; row < kPresetCount; ++row) {
    if (raw && optiform::IsFullRateLabel(texts[row])) continue;
    // The item data keeps the preset number when rows are left out: without preset 6, row 5 holds
    // preset 7.
    m_comboPreset.SetItemData(m_comboPreset.AddString(texts[row]), uint32_t(row + 1));
  }
}

void CDlgAnalogInAuto::FillComboAcquisitionGroup() {
  if (optiform::FirstRunningProcessor() != 0) FillPresets(kPresetTexts);
}

void CDlgAnalogInAuto::EnableCtlsCont(bool enable) {
  for (int id : {int(kContFilterId), int(kSignalCaptionId), int(kBandwidthCaptionId), int(kContChooserId)})
    GetDlgItem(id)->EnableWindow(enable);
}

void CDlgAnalogInAuto::SetContStream() {
  // Showing changes nothing: a channel whose filter and group match no preset shows as
  // preset 0, and only a write (OK or Apply) switches it there. This runs at every
  // sampling report of the dialog's channels; a send here would bring a report for each
  // channel, and each report a send for every channel still waiting for its own.
  const uint32_t first = qzFindAinpSamplingPreset(uint32_t(m_vChannels.front()));
  // on tells whether the channels agree on being sampled, preset whether they agree on the preset.
  // Presets 3 and 5 give a checked box and no selected row; presets 0 and 3 give the third state.
  bool on = true, preset = true;
  for (size_t i = 1; i < m_vChannels.size(); ++i) {
    const uint32_t other = qzFindAinpSamplingPreset(uint32_t(m_vChannels[i]));
    on &= (other != 0) == (first != 0);
    preset &= other == first;
  }
  if (on) {
    // A plain check box while the channels agree, so a click cannot reach the third state. When
    // they differ, three states let the operator click back to leaving them as they are.
    m_chkContinuous.SetButtonStyle(BS_AUTOCHECKBOX);
    m_chkContinuous.SetCheck(first != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableCtlsCont(first != 0);
  } else {
    m_chkContinuous.SetButtonStyle(BS_AUTO3STATE);
    m_chkContinuous.SetCheck(BST_INDETERMINATE);
    EnableCtlsCont(true);
  }
  if (!preset) m_comboPreset.SetCurSelUnlessModified(-1);
  else m_comboPreset.SetCurSelUnlessModified(first == 0 ? 0 : optiform::RowOfItemData(m_comboPreset, first));
}

void CDlgAnalogInAuto::SetContStreamToTessaly() {
  const bool raw = m_chkRawData.GetCheck() == BST_CHECKED;
  const bool checkModified = m_chkContinuous.IsModified();
  const bool listModified = m_comboPreset.IsModified();
  const int state = m_chkContinuous.GetCheck();
  // Nothing selected stands for the first row's preset.
  const uint32_t p = m_comboPreset.GetCurSel() >= 0 ? optiform::SelectedItemData(m_comboPreset, 1)
                     : m_comboPreset.GetCount() > 0 ? uint32_t(m_comboPreset.GetItemData(0))
                                                    : 1;
  for (int chan : m_vChannels) {
    const uint32_t cur = qzGetAinpSamplingPreset(uint32_t(chan));
    // The raw box wins over a channel already at the full rate: its sampling is stopped and the
    // rest of the choice is skipped for it.
    if (raw && optiform::IsFullRateLabel(qzGetSamplingPresetLabel(cur))) {
      if (cur != 0) qzSetAinpSamplingPreset(uint32_t(chan), 0);
      continue;
    }
    // Stays empty when the channel needs no change, and nothing is sent for it then.
    std::optional<uint32_t> write;
    // Box touched alone: unchecking stops the sampled channels, checking starts the stopped ones
    // with p. Channels already sampled keep their own presets.
    if (checkModified && !listModified) {
      if (state == BST_UNCHECKED && cur != 0) write = 0;
      else if (state == BST_CHECKED && cur == 0) write = p;
    } else if (listModified && !checkModified) {
      // List touched alone: sampled channels take the new preset and stopped ones stay stopped.
      if (cur != 0) write = p;
    } else if (listModified && checkModified) {
      // Both touched: with channels at 0 and 3 and p at 5, a checked box gives 5 and 5, the third
      // state 0 and 5, an unchecked box 0 and 0.
      if (state == BST_UNCHECKED) {
        if (cur != 0) write = 0;
      } else if (state == BST_CHECKED || cur != 0) {
        write = p;
      }
    }
    if (write) qzSetAinpSamplingPreset(uint32_t(chan), *write);
  }
}

void CDlgAnalogInAuto::WriteChannels() {
  SetRangesToTessaly();
  SetAinpOptsToTessaly();
  SetContStreamToTessaly();
  SetAmplitudeRejectToTessaly();
  SetSpkStreamToTessaly();
}

// Judges by the row's text, the same test FillPresets uses to leave rows out.
bool CDlgAnalogInAuto::SelectedPresetIsFullRate() const {
  CString text;
  if (m_comboPreset.GetCurSel() >= 0) m_comboPreset.GetLBText(m_comboPreset.GetCurSel(), text);
  return optiform::IsFullRateLabel(text.c_str());
}

void CDlgAnalogInAuto::EnableCtlsRecording() {
  const bool recording = qzIsRecording();
  for (int id : {int(kContinuousId), int(kContFilterId)}) GetDlgItem(id)->EnableWindow(!recording);
  // While recording, the box, the list and the raw stream are locked, and the return keeps the
  // calls below from enabling them again.
  if (recording) {
    m_chkRawData.EnableWindow(FALSE);
    return;
  }
  m_chkRawData.EnableWindow(!SelectedPresetIsFullRate() && !optiform::RawStreamLocked());
  SetAinpOpts();
  SetAmplitudeReject();
  // Comes last because the loop above enabled the list regardless of the channels; this disables
  // it again when they are not sampled.
  SetContStream();
}

// The third state counts as on, so a preset can be chosen for the channels that are sampled.
void CDlgAnalogInAuto::OnCheckAcq() { EnableCtlsCont(m_chkContinuous.GetCheck() != BST_UNCHECKED); }

void CDlgAnalogInAuto::OnCbnSelchangeAnainAcqGroupCombo() {
  if (!SelectedPresetIsFullRate()) {
    m_chkRawData.EnableWindow(!optiform::RawStreamLocked());
    return;
  }
  // The full rate replaces the raw stream: it goes with the next write.
  m_chkRawData.EnableWindow(FALSE);
  m_chkRawData.SetCheck(BST_UNCHECKED);
  // Marked here because the change came from code and not from a click on the raw box.
  m_chkRawData.SetModified(true);
}

void CDlgAnalogInAuto::OnBnClickedChkrawdata() {
  // The number is taken before the refill drops the selection, and its row is looked up again
  // afterwards. With nothing selected it is 0, which no row carries.
  const uint32_t preset = optiform::SelectedItemData(m_comboPreset, 0);
  FillComboAcquisitionGroup();
  m_comboPreset.SetCurSel(optiform::RowOfItemData(m_comboPreset, preset));
}

void CDlgAnalogInAuto::ShowGraphicalChooser() {
  // The chooser's rows are presets 1 to 8 in order.
  const int row = m_comboPreset.GetCurSel() >= 0 ? int(optiform::SelectedItemData(m_comboPreset, 1)) - 1 : -1;
  CDlgFilter chooser(this, row, "Meridane");
  // Cancelling, or choosing the row that was already set, leaves the list and its modified mark
  // alone.
  if (chooser.DoModal() != IDOK || chooser.GetFilter() == row) return;
  // Back from row to number: chooser row 5 is preset 6, which the list may hold at another row or
  // not at all.
  const int listed = optiform::RowOfItemData(m_comboPreset, uint32_t(chooser.GetFilter() + 1));
  if (chooser.GetFilter() < 0 || listed < 0) return;  // a preset this list does not offer now
  m_comboPreset.SetCurSel(listed);
  // Without the mark SetContStreamToTessaly would not take the new preset as a change.
  m_comboPreset.SetModified(true);
}

void CDlgAnalogInAuto::OnBtnContFilterChooser() { ShowGraphicalChooser(); }

// The state is read again for the whole channel list, since the display depends on whether the
// channels agree and one packet cannot tell that.
void CDlgAnalogInAuto::ProcessPktAinpSampling(const qzPKT_CHANINFO&) { SetContStream(); }
