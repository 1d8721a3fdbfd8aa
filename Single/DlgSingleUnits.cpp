// Single's units: the Define and Delete buttons and their view flags, hoops and the
// local re-sort, the spike options and sorting method, the display filter, the
// feature-mode buttons, the unit labels and the feature space's listener.

#include "Single/DlgSingle.h"

#include "Optiform/CDlgUnitMapping.h"
#include "Single/display/core/LocalSorting.h"
#include "Single/display/core/UnitControls.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"

#include <QApplication>

using namespace single;

namespace {

constexpr uint32_t kNoNTrodeMethods = 0;

}  // namespace

// ---- the spike options ----

void CDlgSingle::ShowSpikeOptions(uint32_t options) {
  // The old options are kept because the steps below run on what changed: the exclusive-or with
  // the new value leaves just the bits that differ, so a report repeating the same options neither
  // switches the view nor redraws the windows.
  const uint32_t before = m_nSpikeOptions;
  m_nSpikeOptions = options;
  if ((before ^ options) & kSortingBits) {
    if (options & kHistogramMethods)
      m_wndFeatureSpace.Set2DView();
    else
      m_wndFeatureSpace.Set3DView();
    // Mode 2 goes with the feature methods and mode 1 with the other sorting methods. The call
    // sits inside the changed-bits test, so the view and the mode are left alone when other
    // options, such as artifact rejection, change.
    m_wndFeatureSpace.SetClassificationMode((options & kFeatureMethods) ? 2 : 1);
  }
  const bool resort = (options & kHoopSorting) != 0;
  // Set before the block below, since ResortCache returns at once while this flag is false.
  m_bLocalResort = resort;
  if (((before ^ options) & kHoopSorting) != 0) {
    RefreshUnitLabels();
    ResortCache();
    m_wndAllUnits.RedrawWindow();
    for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).RedrawWindow();
    RefreshDefineAll();
  }
  // The boxes and the method list below exist in the configuration template alone, so the compact
  // layout stops here, after its view and labels are up to date.
  if (!m_bConfiguration) return;
  CheckDlgButton(IDC_EXTRACT_SPIKES, (options & kExtractSpikes) ? 1 : 0);
  CheckDlgButton(IDC_REJECT_ARTIFACTS, (options & kRejectArtifacts) ? 1 : 0);
  CheckDlgButton(IDC_REJECT_CLIPPED, (options & kRejectClipped) ? 1 : 0);
  CheckDlgButton(IDC_ALIGN_PEAKS, (options & kAlignPeaks) ? 1 : 0);
  CheckDlgButton(IDC_ONLINE_CLASSIFICATION, resort ? 1 : 0);
  // The compact layout classifies locally during every drag; this one while the box is on.
  m_pump.classifyWhileEditing = resort;
  // The list is rebuilt on each call because its contents depend on n-trode membership. A channel
  // in an n-trode gets one disabled entry, so its method cannot be changed from here; leaving the
  // n-trode enables the list again.
  CComboBox* list = Combo(IDC_SORTING_METHOD);
  list->ResetContent();
  if (NTrodeGroup() != 0) {
    list->SetItemData(list->AddString("N-Trode"), kNoNTrodeMethods);
    list->SetCurSel(0);
    list->EnableWindow(FALSE);
    return;
  }
  list->EnableWindow(TRUE);
  for (const display::ListEntry& entry : SortingMethodEntries()) list->SetItemData(list->AddString(entry.text.c_str()), entry.data);
  for (int id : {IDC_SORTED, IDC_UNSORTED, IDC_RESORT}) CheckDlgButton(id, 1);
  m_bLocalResort = true;
  // The entry is found by its item data, not by its position, so the order of the list can change
  // without touching this call.
  SelectByData(IDC_SORTING_METHOD, MethodIndex(SpikeOptions()));
}

void CDlgSingle::SendOptionsFromBoxes() {
  if (!m_bConfiguration) return;
  OptionBoxes boxes;
  boxes.extract = IsDlgButtonChecked(IDC_EXTRACT_SPIKES) != 0;
  boxes.rejectArtifacts = IsDlgButtonChecked(IDC_REJECT_ARTIFACTS) != 0;
  boxes.rejectClipped = IsDlgButtonChecked(IDC_REJECT_CLIPPED) != 0;
  boxes.alignPeaks = IsDlgButtonChecked(IDC_ALIGN_PEAKS) != 0;
  boxes.onlineClassification = IsDlgButtonChecked(IDC_ONLINE_CLASSIFICATION) != 0;
  boxes.autoThreshold = IsDlgButtonChecked(IDC_AUTO_THRESHOLD) != 0;
  // The boxes are merged into the current options, and the chosen filter travels in the same call,
  // so changing one box sends the whole set again.
  qzSetAinpSpikeOptions(GetChannel(), OptionsFromBoxes(SpikeOptions(), boxes),
                        uint32_t(SelectedData(IDC_SPIKE_FILTER, 0)), 0);
}

void CDlgSingle::OnSortingMethod() {
  uint32_t options = 0, filter = 0;
  // The options are read from the library instead of from m_nSpikeOptions, and the filter is read
  // with them so that the last call can write it back unchanged. Sending 0 in its place would
  // alter the filter on a change of method.
  qzGetAinpSpikeOptions(GetChannel(), &options, &filter, 0);
  const MethodChange change = ChangeMethod(options, uint32_t(SelectedData(IDC_SORTING_METHOD, 0)));
  if (change.deleteFeatureBoundaries)
    for (int unit = 1; unit <= 5; ++unit) m_wndFeatureSpace.DeleteUnitBoundary(unit);
  if (change.resetChannel) {
    SortingResetRequest request = MakeSortingResetRequest(m_pump.Channel().local);
    // The request is built with the channel's local number, so the instrument must be set as well
    // to make the address complete.
    request.packet.header.instrument = m_pump.Channel().instrument;
    qzSendPacket(&request.packet.header, 0);
    qzMANUALUNITMAPPING cleared[5] = {};
    // Each entry is zero apart from its own index in nOverride, so the five entries carry 0, 1, 2,
    // 3 and 4, and any mapping the channel had before is overwritten.
    for (int unit = 0; unit < 5; ++unit) cleared[unit].nOverride = int16_t(unit);
    qzSetChanUnitMapping(GetChannel(), cleared, 0);
  }
  qzSetAinpSpikeOptions(GetChannel(), change.options, filter, 0);
}

// ---- the mode switch ----

void CDlgSingle::SwitchMode() {
  // Masked to the sorting bits, so the comparisons below see the method alone and not options such
  // as peak alignment.
  const uint32_t method = m_nSpikeOptions & kSortingBits;
  const bool inNTrode = NTrodeGroup() != 0;
  m_bInNTrode = inNTrode;
  const bool classification = m_bShowClassification != 0;
  // Selection moves to the first tab before the second is deleted, so the deleted tab is never the
  // current one. Setting kViewWaves keeps the flags in step: when a feature method returns, the
  // dialog opens on the waveforms.
  const auto dropFeatureTab = [this] {
    if (m_tabSpike.GetCurSel() == 1) {
      m_tabSpike.SetCurSel(0);
      m_nViewFlags |= kViewWaves;
    }
    if (m_tabSpike.GetItemCount() > 1) m_tabSpike.DeleteItem(1);
  };
  if (inNTrode) {
    dropFeatureTab();
    Show(IDC_DEFINE_ALL, false);
    // The buttons are unchecked but m_nViewFlags keeps its define bits, so the earlier state comes
    // back from the flags once the channel leaves the n-trode.
    for (int unit = 1; unit <= 5; ++unit) CheckDlgButton(IDC_DEFINE_1 + unit - 1, 0);
    m_wndAllUnits.SetHoopEditMask(0, FALSE);
    ShowWaveformControls(true);
    ShowFeatureControls(false, method);
    ShowUnitButtons(false, false);
  } else if (method != 0 && method != kHoopSorting) {
    if (m_tabSpike.GetItemCount() < 2) m_tabSpike.InsertItem(1, "Feature");
    // kViewWaves decides which tab is current, and everything else follows from it: the waveform
    // and feature controls are exact opposites, and the unit buttons need both the feature tab and
    // the classification column.
    const bool waves = (m_nViewFlags & kViewWaves) != 0;
    m_tabSpike.SetCurSel(waves ? 0 : 1);
    ShowWaveformControls(waves);
    ShowFeatureControls(!waves, method);
    ShowUnitButtons(!waves && classification, !waves && classification);
    Show(IDC_DEFINE_ALL, false);
    for (int unit = 1; unit <= 5; ++unit) CheckDlgButton(IDC_DEFINE_1 + unit - 1, DefineShown(m_nViewFlags, unit, false));
    m_wndFeatureSpace.Redraw(0);
    if (!waves && m_wndFeatureSpace.IsWindowVisible()) m_wndFeatureSpace.SetFocus();
  } else {
    dropFeatureTab();
    SetDlgItemText(IDC_DEFINE_ALL, (m_nViewFlags & kViewDefineAll) ? "UnDefine" : "Define All");
    Show(IDC_DEFINE_ALL, classification);
    ShowUnitButtons(classification, classification);
    for (int unit = 1; unit <= 5; ++unit) CheckDlgButton(IDC_DEFINE_1 + unit - 1, DefineShown(m_nViewFlags, unit, true));
    // Also gives the waveform window its hoop edit mask back, which the n-trode branch had set to
    // 0.
    RefreshDefineAll();
    ShowWaveformControls(true);
    ShowFeatureControls(false, method);
  }
  RefreshScaleLabel();
}

void CDlgSingle::ShowWaveformControls(bool show) {
  m_wndAllUnits.ShowWindow(show ? SW_SHOW : SW_HIDE);
  for (int id : {IDC_SPIKE_LENGTH, IDC_SPIKE_RANGE, IDC_DISPLAY_FILTER, IDC_SCALE}) Show(id, show);
}

void CDlgSingle::ShowFeatureControls(bool show, uint32_t method) {
  m_wndFeatureSpace.ShowWindow(show ? SW_SHOW : SW_HIDE);
  for (int id : {IDC_AUTO_FIT, IDC_DUP_BOUNDARY, IDC_FEATURE_OPTIONS}) Show(id, show);
  // Build PCA is hidden for the histogram methods. The cluster caption is set whatever the method
  // is, which does no harm because the button is then shown just for K-means and DBSCAN.
  Show(IDC_BUILD_PCA, show && !(method & kHistogramMethods));
  SetDlgItemText(IDC_CLUSTER, (method & kKMeans) ? "K-means" : "DBSCAN");
  Show(IDC_CLUSTER, show && (method & (kKMeans | kDbscan)));
}

void CDlgSingle::ShowUnitButtons(bool define, bool remove) {
  for (int unit = 1; unit <= 5; ++unit) {
    Show(IDC_DEFINE_1 + unit - 1, define);
    Show(IDC_DELETE_1 + unit - 1, remove);
  }
}

void CDlgSingle::RefreshDefineAll() {
  const DefineAllState state = DefineAllOf(m_nViewFlags, HoopSorting());
  // An empty label means the button keeps its present text.
  if (!state.label.empty()) SetDlgItemText(IDC_DEFINE_ALL, state.label.c_str());
  // The channels of an n-trode are sorted together: no hoop of one is drawn or edited.
  const bool inNTrode = NTrodeGroup() != 0;
  m_wndAllUnits.SetHoopEditMask(inNTrode ? 0 : state.mask, !inNTrode);
}

// ---- Define and Delete ----

void CDlgSingle::OnDefine(int unit) {
  // The flags hold the state, not the button. SwitchMode sets the Define buttons again from them,
  // so it must run between the toggle and the check below, which reads the outcome. In an n-trode
  // it unchecks them all, and the unit is then deselected.
  m_nViewFlags = ToggleDefine(m_nViewFlags, unit, HoopSorting());
  SwitchMode();
  if (IsDlgButtonChecked(IDC_DEFINE_1 + unit - 1)) {
    m_nSelectedUnit = unit;
    m_wndFeatureSpace.LoadUnitBoundaries();
  } else if (m_nSelectedUnit == unit) {
    m_nSelectedUnit = -1;
  }
}

void CDlgSingle::OnDefineAll() {
  m_nViewFlags = ToggleDefineAll(m_nViewFlags);
  SwitchMode();
}

void CDlgSingle::OnDelete(int unit) {
  m_nViewFlags &= ~WaveBit(unit);
  if (HoopSorting()) {
    // A deleted hoop is replaced in place by an empty one, so the other slots keep their numbers.
    // The units are counted from 1 and the hoop array from 0.
    for (display::Hoop& hoop : m_wndAllUnits.Hoops()[size_t(unit - 1)])
      if (hoop.valid) hoop = display::Hoop{};
    SendHoops();
    ResortCache();
    m_wndAllUnits.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    UnitWindow(unit).RedrawWindow();
    RefreshDefineAll();
  } else {
    m_wndFeatureSpace.DeleteUnitBoundary(unit);
  }
  // Runs for both kinds of sorting, since the spikes already drawn belong to a definition that is
  // gone.
  UnitWindow(unit).ClearSpikes();
  SwitchMode();
}

void CDlgSingle::OnDeleteAll() {
  // With hoop sorting the whole hoop table is sent five times, each time with one more unit
  // emptied.
  for (int unit = 1; unit <= 5; ++unit) OnDelete(unit);
}

void CDlgSingle::OnClear() {
  // Drops what has been collected in the displays; the hoops, boundaries and view flags stay, so
  // the pictures fill again under the same definitions.
  m_wndAllUnits.ClearSpikes();
  for (int unit = 1; unit <= 5; ++unit) {
    UnitWindow(unit).ClearSpikes();
    Histogram(unit).ZeroBars();
  }
  m_wndFeatureSpace.ClearPoints();
}

// ---- hoops ----

void CDlgSingle::ResortCache() {
  // Cached spikes are sorted again here just while hoops are being edited. Callers need not test
  // for this: without local re-sorting, an edit in progress or a cache, the call does nothing.
  if (!m_bLocalResort || !m_pump.hoopEditing || !m_pCache) return;
  display::ResortCachedSpikes(*m_pCache, uint16_t(m_pump.Channel().local), HoopSorting(), m_wndAllUnits.Hoops(),
                              int(m_nSpikeLength));
}

void CDlgSingle::SendHoops() {
  // The table always covers five units of four hoops, so a change to one hoop sends them all.
  qzHOOP record[5][4];
  display::HoopsToRecord(m_wndAllUnits.Hoops(), record);
  qzSetAinpSpikeHoops(GetChannel(), record, 0);
}

void CDlgSingle::BeginHoopEdit() {
  if (!m_bConfiguration) return;
  // The first hoop on a channel turns online classification on. Checking the box from code does
  // not count as a click, so the options have to be sent explicitly. A channel that already has
  // hoops keeps its setting.
  if (!qzHasSpikeHoops(GetChannel(), 0) && !IsDlgButtonChecked(IDC_ONLINE_CLASSIFICATION)) {
    CheckDlgButton(IDC_ONLINE_CLASSIFICATION, 1);
    SendOptionsFromBoxes();
  }
}

void CDlgSingle::OnHoopsChanged(int dragging) {
  // Must come first, as ResortCache tests it. During a drag the cached spikes are sorted locally
  // on every move and nothing is sent; at the end, with dragging 0, the local sort is skipped and
  // the finished hoops go out once.
  m_pump.hoopEditing = dragging != 0;
  ResortCache();
  for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).RedrawWindow();
  if (!dragging) SendHoops();
}

// ---- the lists over the spike window ----

void CDlgSingle::OnDisplayFilter() {
  // The fallback has every bit set but the top one. The noise flag is derived from the same mask
  // and stored with it, so the two cannot drift apart.
  const uint32_t mask = uint32_t(SelectedData(IDC_DISPLAY_FILTER, 0x7FFFFFFF));
  m_pump.filter = {mask, display::FilterShowsNoise(mask)};
  m_wndAllUnits.RedrawWindow();
}

void CDlgSingle::OnSpikesToShow() {
  m_pump.spikesToShow = uint32_t(SelectedData(IDC_SPIKES_TO_SHOW, 100));
  for (int unit = 1; unit <= 5; ++unit) Histogram(unit).SetHistoryLength(int(m_pump.spikesToShow));
  // The redraw count depends on the number of spikes as well as on the Persist setting, so it is
  // worked out again here.
  OnCheckPersist();
}

void CDlgSingle::OnCheckPersist() {
  const UINT count = display::PersistRedrawCount(m_pump.spikesToShow, m_bPersist != 0);
  m_wndAllUnits.m_nRedrawCount = count;
  for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).m_nRedrawCount = count;
}

void CDlgSingle::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  // The pointer is null for a window's own scroll bar, hence the test. Other sliders fall through
  // to the base class, which also receives this one's message.
  if (scrollBar && scrollBar->GetDlgCtrlID() == IDC_ISI_BIN) {
    const display::IntervalBinStep step = display::IntervalBinStepAt(Slider(IDC_ISI_BIN)->GetPos());
    SetDlgItemText(IDC_ISI_TITLE, step.title);
    for (int unit = 1; unit <= 5; ++unit) Histogram(unit).SetBinWidth(step.milliseconds);
  }
  CDialogTools::OnHScroll(code, pos, scrollBar);
}

void CDlgSingle::ShowToolTip(int shown) {
  m_wndAllUnits.ShowToolTip(shown);
  m_wndStrip.ShowToolTip(shown);
  for (int unit = 1; unit <= 5; ++unit) {
    UnitWindow(unit).ShowToolTip(shown);
    Histogram(unit).ShowToolTip(shown);
  }
}

// ---- the feature-mode buttons ----

void CDlgSingle::OnCluster() {
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  const uint32_t channel = GetChannel();
  // Channels count from 1 and the basis table from 0, so the range tests must come before the
  // lookup. An entry whose chan differs from the local channel number means Build PCA has not been
  // run for this channel.
  if (!cfg || channel < 1 || channel > qzMAX_CHANS || cfg->basis[channel - 1].chan != m_pump.Channel().local) {
    MessageBox("The basis vectors have not yet been calculated for this channel.\nPlease Build PCA then retry", nullptr,
               MB_OK);
    return;
  }
  uint32_t s[12] = {};
  uint32_t basisSize = 0;
  qzGetSSStatistics(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &basisSize, &s[10], 0);
  // Of the statistics read above, just the basis size is used. The question appears below one and
  // a half times that size: with 500 it asks at 749 points and goes ahead at 750.
  if (m_wndFeatureSpace.UnitPoints().size() < basisSize + basisSize / 2 &&
      MessageBox("There may not be enough data points to effectively calculate the ellipsoids.\nWould you like to "
                 "continue?",
                 nullptr, MB_YESNO) != IDYES)
    return;
  // Qt stacks override cursors, so this call needs the matching restore at the end; a return added
  // in between would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const COvoProfile profile("Single", int(m_nInstance));
  const auto text = [&](const char* entry, const char* fallback) {
    CString value;
    profile.GetGlobalProfileString(value, "SpikeSorting", entry, fallback);
    return std::string(value.c_str());
  };
  display::ClusterParameters parameters;
  // The settings are read on each press, so edits apply to the next run. Text that is not a number
  // becomes 0.
  parameters.groupCount = std::atoi(text("NbrGroups", "5").c_str());
  parameters.mergeFactor = float(std::atof(text("MergeCentroids", "1.0").c_str()));
  parameters.minimumGroupSize = std::atoi(text("MinGroupSize", "20").c_str());
  parameters.outlierFactor = float(std::atof(text("OutlierRemoval", "3.0").c_str()));
  parameters.radius = float(std::atof(text("Neighborhood", "100").c_str()));
  m_wndFeatureSpace.SetClusterParameters(parameters);
  // The control refuses a group count outside 1..5 or above the points, and says why.
  if (m_nSpikeOptions & kKMeans)
    m_wndFeatureSpace.RunClustering(7);
  else if (m_nSpikeOptions & kDbscan)
    m_wndFeatureSpace.RunClustering(9);
  QApplication::restoreOverrideCursor();
}

void CDlgSingle::OnDupBoundary() {
  if (MessageBox("This action will duplicate the current channel's Noise Boundary settings across all Input Channels",
                 nullptr, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  float centre[3], a1[3], a2[3], a3[3];
  // A non-zero result stops the copy before the four arrays, which may not have been filled, reach
  // the other channels.
  if (qzGetSSNoiseBoundary(GetChannel(), centre, a1, a2, a3, 0) != 0) return;
  const uint32_t total = qzGetTotalChanCount(0);
  // The current channel is in the range too and is given its own values back.
  for (uint32_t channel = 1; channel <= total; ++channel) qzSetSSNoiseBoundary(channel, centre, a1, a2, a3, 0);
}

void CDlgSingle::OnFeatureOptions() { display::CDlgGLOptions::Open(this, display::kFeatureSpaceHelpText); }

void CDlgSingle::OnUnitMapping() {
  CDlgUnitMapping dialog(this, int(GetChannel()));
  dialog.DoModal();
}

// ---- the unit labels ----

void CDlgSingle::RefreshUnitLabels() {
  qzMANUALUNITMAPPING mapping[5] = {};
  qzGetChanUnitMapping(GetChannel(), mapping, 0);
  // Hoop rules mean something just for a channel sorted by hoops on its own, so they are left out
  // in an n-trode.
  const bool rules = HoopSorting() && NTrodeGroup() == 0;
  for (int unit = 1; unit <= 5; ++unit)
    SetDlgItemText(kRulesIds[unit - 1],
                   display::UnitRulesText(unit, display::ValidHoopCount(m_wndAllUnits.Hoops(), unit), rules,
                                          mapping[unit - 1])
                       .c_str());
}

void CDlgSingle::RefreshUnitMarks() {
  const bool histogram = (m_nSpikeOptions & kHistogramMethods) != 0;
  for (int unit = 1; unit <= 5; ++unit) {
    const bool marked = histogram && qzIsUnitModelValid(GetChannel(), uint32_t(unit), 0);
    // Remembers what the label last showed. It is empty at first and then differs from both true
    // and false, so the first pass goes on to check the label. If the label is missing, the memory
    // is not updated and the next call tries again.
    std::optional<bool>& shown = m_unitMarked[size_t(unit - 1)];
    if (shown == marked) continue;
    const std::string text = display::UnitNameText(unit, marked);
    CWnd* label = GetDlgItem(IDC_UNIT_NAME_1 + unit - 1);
    if (!label) continue;
    if (label->GetWindowText() != text) label->SetWindowText(text.c_str());
    shown = marked;
  }
}

// ---- the feature space's listener ----

void CDlgSingle::OnZoomChanged(int, int zoomLevel) {
  if (CSliderCtrl* zoom = Slider(IDC_ZOOM)) zoom->SetPos(zoomLevel);
}

// The listener methods ignore the number they are passed and work on the dialog's own channel.
void CDlgSingle::GetUnitBoundaries(int, qzMANUALUNITMAPPING out[5]) { qzGetChanUnitMapping(GetChannel(), out, 0); }

void CDlgSingle::GetNoiseBoundary(int, float centre[3], float axis1[3], float axis2[3], float axis3[3]) {
  qzGetSSNoiseBoundary(GetChannel(), centre, axis1, axis2, axis3, 0);
}

void CDlgSingle::SetUnitBoundaries(int, const qzMANUALUNITMAPPING in[5]) { qzSetChanUnitMapping(GetChannel(), in, 0); }

void CDlgSingle::SetNoiseBoundary(int, const float centre[3], const float axis1[3], const float axis2[3],
                                  const float axis3[3]) {
  qzSetSSNoiseBoundary(GetChannel(), centre, axis1, axis2, axis3, 0);
}

// From the render thread too: the click goes through the window's queue.
void CDlgSingle::DefineUnit(int, int unit) {
  // The button ids are consecutive, so unit 3 gives IDC_DEFINE_1 + 2. Outside 1..5 the sum would
  // name some other control, hence the test.
  if (unit >= 1 && unit <= 5) PostMessage(WM_COMMAND, MAKEWPARAM(IDC_DEFINE_1 + unit - 1, BN_CLICKED), 0);
}

void CDlgSingle::DeleteUnit(int, int unit) {
  if (unit >= 1 && unit <= 5) PostMessage(WM_COMMAND, MAKEWPARAM(IDC_DELETE_1 + unit - 1, BN_CLICKED), 0);
}
