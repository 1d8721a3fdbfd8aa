// Single's channel: the list of channels, the switch, the echo of the channel's reports
// into the controls, the display ranges, the threshold and the sampling controls.

#include "Single/DlgSingle.h"

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Single/core/ChannelEcho.h"
#include "Single/core/ThresholdEditing.h"
#include "Single/display/core/LocalSorting.h"
#include "instlib/qzLib.h"
#include "platform/kernel/WindowMessages.h"

#include <QWidget>

#include <bit>
#include <cstring>
#include <strings.h>

namespace {

// Carries one channel between the instrument library and the window's controls. SwitchChannel
// points the packet pump at the new channel, reads the channel's settings through the library and
// passes them to the Show methods, which keep the member copies and the controls in step. Later
// reports come in through EchoChannelReport, which mostly compares them with those copies and
// calls the same Show methods, so a switch and a report share one display path. The slider, box
// and list handlers mainly send requests and leave the display to the report that follows.
// RefreshScaling must have run for the current channel before a level is converted, and the drag
// flags keep reports from moving a slider the user holds.
constexpr uint32_t kChanCapAnalogInput = 0x100;

// The first instrument 1..3 that runs; 0 when none does.
uint32_t FirstRunningInstrument() {
  for (uint32_t proc = 1; proc <= 3; ++proc)
    if (qzGetInstrumentState(proc) == qzINSTRUMENT_RUNNING) return proc;
  return 0;
}

}  // namespace

// Fills the toolbar and returns the channel that ended up selected, without switching to it. If
// the wanted channel is not listed, the first row is selected in its place; an empty list gives 0,
// which SwitchChannel ignores.
uint32_t CDlgSingle::BuildChannelList(uint32_t wanted) {
  m_wndToolBar.ClearChannels();
  m_wndToolBar.EnableChannelProperties(1);
  bool selected = false;
  const uint32_t total = qzGetTotalChanCount(0);
  for (uint32_t channel = 1; channel <= total; ++channel) {
    uint32_t caps = 0;
    // A channel must pass two tests, the capability bit here and qzIsChanAinp below. A failed
    // library call skips the channel, so row numbers and channel numbers can differ, and the
    // channel number is handed over with each row.
    if (qzGetChanCaps(channel, &caps, 0) != 0 || !(caps & kChanCapAnalogInput)) continue;
    char label[17] = {};
    uint32_t flags = 0;
    int32_t position[4] = {};
    if (qzGetChanLabel(channel, label, &flags, position, 0) != 0 || !qzIsChanAinp(channel, 0)) continue;
    const int row = m_wndToolBar.AddChannel(label, channel);
    if (channel == wanted) {
      m_wndToolBar.SelectChannel(row);
      selected = true;
    }
  }
  if (selected) return wanted;
  // SelectChannel answers with the channel behind the row, or -1 when there is no such row.
  const uint64_t first = m_wndToolBar.SelectChannel(0);
  return first == uint64_t(-1) ? 0 : uint32_t(first);
}

// Handles a pick in the toolbar. Picking the channel already shown does nothing here, so it does
// not clear the histograms and the strip; RecordingCheck calls SwitchChannel directly when it
// wants that full reload.
void CDlgSingle::ChannelChanged(uint64_t channel) {
  if (channel == uint64_t(-1) || channel == GetChannel()) return;
  SwitchChannel(uint32_t(channel));
  RefreshUnitLabels();
  qzSetMonitorChan(uint32_t(channel), 0);
}

void CDlgSingle::ChannelProperties() {
  const COvoProfile profile("Single", int(m_nInstance));
  CString anainUI;
  profile.GetGlobalProfileString(anainUI, "", "AnainUI", "AcqGroup");
  // The automatic dialog opens only when both conditions hold: the cart type is not "Research" and
  // the global AnainUI setting is "AcqGroup", compared without regard to case. Every other
  // combination gets the manual dialog.
  if (strcasecmp(m_strCartType.c_str(), "Research") != 0 && strcasecmp(anainUI.c_str(), "AcqGroup") == 0) {
    CDlgAnalogInAuto dialog(this, int(m_nInstance), int(GetChannel()));
    dialog.DoModal();
  } else {
    CDlgAnalogInManual dialog(this, int(m_nInstance), int(GetChannel()));
    dialog.DoModal();
  }
}

// Makes the channel current and reloads everything shown for it. The order matters: the pump is
// switched first because GetChannel reads the channel from it, the settings are read next, and the
// Show methods run last because they work from those settings. It may be called for the channel
// already shown, which then reloads in full.
void CDlgSingle::SwitchChannel(uint32_t channel) {
  if (channel == 0) return;
  if (m_bConfiguration) {
    // A running estimate belongs to the channel being left. RmsFinished writes its threshold to
    // whatever GetChannel returns at that moment, so an estimate still running after the switch
    // would set the new channel's threshold.
    m_pump.StopRmsEstimate();
    m_progress.Hide();
  }
  m_nChannel = int(channel);
  // The pump takes the instrument counted from 0 while the library counts from 1, so instrument 1
  // is passed as 0. The channel is given twice, as the system-wide number and as the instrument's
  // local one.
  m_pump.SwitchTo({channel, uint8_t(qzGetChanProc(channel, 0) - 1), qzGetLocalChan(channel, 0)});
  if (m_workspace.Number() != 0) m_workspace.Register(kLauncherId, int32_t(channel), -1, -1, -1, -1);
  // The list depends on the channel's options, so it is refilled after the pump has switched and
  // before the stored group is selected in it below.
  if (m_bConfiguration) FillSamplingList();
  RefreshUnitMarks();

  uint32_t refChan = 0;
  qzGetAinpOptions(channel, &m_nAinpOptions, &m_nLncRate, &refChan, 0);
  // Only the low three bits belong to the line noise controls. EchoChannelReport masks reports the
  // same way before comparing, so an unmasked copy here would look changed whenever another option
  // bit is set.
  m_nAinpOptions &= 7;
  qzGetAinpSampling(channel, &m_nContFilter, &m_nSampleGroup, 0);
  qzGetAinpSpikeOptions(channel, &m_nSpikeOptions, &m_nSpikeFilter, 0);
  int32_t contMin = 0;
  qzGetAinpDisplay(channel, &contMin, &m_nContDispMax, &m_nSpikeDispMax, &m_nLncDispMax, 0);
  qzGetAinpSpikeThreshold(channel, &m_nThresholdLevel, 0);
  uint32_t pretrigger = 0;
  qzGetSpikeLength(&m_nSpikeLength, &pretrigger, &m_nSampleRate, 0);
  m_pump.spikeLength = int(m_nSpikeLength);
  SetDlgItemText(IDC_SPIKE_LENGTH, single::SpikeLengthText(m_nSpikeLength, m_nSampleRate).c_str());
  RefreshScaleLabel();
  if (m_bConfiguration) {
    SelectByData(IDC_CONT_FILTER, m_nContFilter);
    SelectByData(IDC_SAMPLING_RATE, m_nSampleGroup);
    SelectByData(IDC_SPIKE_FILTER, m_nSpikeFilter);
  }
  const bool hoops = qzIsChanSortingMethod(channel, single::kHoopSorting, 0);
  // Hoops are drawn and edited only for a channel that sorts by hoops and stands outside an
  // n-trode. The flag is settled before SwitchMode so that the mode switch sees the new channel's
  // state.
  if (hoops && NTrodeGroup() == 0)
    m_nViewFlags |= single::kViewHoopSorting;
  else
    m_nViewFlags &= ~single::kViewHoopSorting;
  SwitchMode();
  // The edit window holds this channel's hoops, never those of the channel shown before,
  // also while it draws none (an n-trode, another method).
  qzHOOP record[5][4] = {};
  qzGetAinpSpikeHoops(channel, record, 0);
  m_wndAllUnits.Hoops() = display::HoopsFromRecord(record);
  m_wndFeatureSpace.LoadNoiseBoundary();
  m_wndFeatureSpace.LoadUnitBoundaries();
  CheckDlgButton(IDC_AUTO_THRESHOLD, (m_nSpikeOptions & single::kAutoThreshold) ? 1 : 0);
  GetDlgItem(IDC_THRESHOLD_SLIDER)->EnableWindow(!(m_nSpikeOptions & single::kAutoThreshold));

  // Cleared first, so that a failed call leaves no pointer to the previous channel's cache.
  // RefillFeatureSpace checks for null.
  m_pCache = nullptr;
  qzGetSpikeCache(channel, &m_pCache, 0);
  m_wndAllUnits.SetSpikeCache(m_pCache);
  for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).SetSpikeCache(m_pCache);

  ShowLncOptions(m_nAinpOptions, m_nLncRate);
  ShowContRange(m_nContDispMax, true);
  ShowLncRange(m_nLncDispMax, true);
  ShowSpikeRange(m_nSpikeDispMax, true);
  const uint32_t options = m_nSpikeOptions;
  m_nSpikeOptions = ~options;  // every bit shows as changed
  ShowSpikeOptions(options);
  m_wndPreview.Reset();
  m_wndStrip.Clear();
  const int32_t level = m_nThresholdLevel;
  // The complement differs from the level in every bit, so ShowThresholdLevel cannot take its
  // early return for an unchanged level, even when both channels have the same threshold.
  m_nThresholdLevel = ~level;
  m_editThreshold.SetModify(FALSE);  // text typed for the channel shown before is dropped
  // Runs after the range calls above because ShowThresholdLevel does not refresh the scaling
  // itself; earlier it would convert the level with the previous channel's scaling.
  ShowThresholdLevel(level, true);
  // No masked option bit equals this value, so ShowAutoThreshold sees a change and sets up its
  // controls and the strip tabs afresh.
  m_nAutoBit = 0xFFFFFFFF;
  ShowAutoThreshold();
  for (int unit = 1; unit <= 5; ++unit) Histogram(unit).Reset();
  RefillFeatureSpace();
  // Fitting comes after the refill so that the zoom is taken from this channel's points.
  if (IsDlgButtonChecked(IDC_AUTO_FIT)) m_wndFeatureSpace.ZoomToFitData();
}

// Rebuilds the point cloud from the spikes cached for the current channel, so a switch does not
// start with an empty feature space. Without a cache the space is just cleared, and the basis
// waveforms are still loaded.
void CDlgSingle::RefillFeatureSpace() {
  m_wndFeatureSpace.ClearPoints();
  m_wndFeatureSpace.Redraw(0);
  if (m_pCache) {
    const display::CacheState state = display::ReadCacheState(*m_pCache);
    const uint32_t count = display::RecentSpikeCount(state);
    const uint16_t chid = uint16_t(m_pump.Channel().local);
    for (uint32_t k = 1; k <= count; ++k) {
      const qzPKT_SPIKE& spike = m_pCache->spikes[display::SlotBack(state, k)];
      const uint32_t unit = display::SpikeUnit(spike);
      // Cached packets carry the instrument's local channel number, so the comparison uses the
      // local number and not the system-wide one. Entries of another channel are passed over.
      if (spike.header.chid != chid) continue;
      // Units 0 to 5 are plotted, and the noise unit only while noise is shown; other unit values
      // are dropped.
      if (unit < 6 || (unit == display::kNoiseUnit && m_pump.filter.showNoise))
        m_wndFeatureSpace.AddPoint(spike.fPattern, int(unit));
    }
  }
  m_wndFeatureSpace.Redraw(33);
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  const uint32_t channel = GetChannel();
  // Channels count from 1 and the basis array from 0, so channel 1 reads entry 0. The bounds test
  // keeps channel 0, meaning none, from indexing before the array.
  if (cfg && channel >= 1 && channel <= qzMAX_CHANS) m_wndFeatureSpace.SetBasisWaveforms(&cfg->basis[channel - 1].basis[0][0]);
}

// The channel as the instrument holds it, in every control that sends a change of it:
// after changes that did not go out. A control the operator moved shows the stored value
// again even where the window's copy of it never changed.
void CDlgSingle::ShowStoredChannel() {
  qzPKT_CHANINFO stored{};
  // Nothing is touched while the window closes, without a channel, or when the library cannot
  // deliver the stored record; the controls then stay as they are.
  if (m_bClosing || GetChannel() == 0 || qzGetChanInfo(GetChannel(), &stored, 0) != qzRESULT_OK) return;
  // The range calls are made without comparing values, since the slider may have moved while the
  // member copy stayed the same. A slider still being dragged keeps its position, and only its
  // label and the displays follow.
  ShowContRange(stored.smpdispmax, !m_bDragContRange);
  ShowLncRange(stored.lncdispmax, !m_bDragLncRange);
  ShowSpikeRange(stored.spkdispmax, !m_bDragSpikeRange);
  if (m_bConfiguration) {
    m_nContFilter = stored.smpfilter;
    m_nSampleGroup = stored.smpgroup;
    m_nSpikeFilter = stored.spkfilter;
    SelectByData(IDC_CONT_FILTER, m_nContFilter);
    SelectByData(IDC_SAMPLING_RATE, m_nSampleGroup);
    SelectByData(IDC_SPIKE_FILTER, m_nSpikeFilter);
  }
  ShowLncOptions(stored.ainpopts & 7, stored.lncrate);
  // Taken before ShowSpikeOptions receives the new word, because the comparison needs the word
  // shown until now.
  const bool modeChanged = stored.spkopts != m_nSpikeOptions;
  ShowSpikeOptions(stored.spkopts);
  if (modeChanged) SwitchMode();
  const bool autoThreshold = (stored.spkopts & single::kAutoThreshold) != 0;
  CheckDlgButton(IDC_AUTO_THRESHOLD, autoThreshold ? 1 : 0);
  GetDlgItem(IDC_THRESHOLD_SLIDER)->EnableWindow(!autoThreshold);
  ShowAutoThreshold();
  // As in SwitchChannel, the complement gets past the early return in ShowThresholdLevel, so a
  // slider left at a refused level goes back.
  m_nThresholdLevel = ~stored.spkthrlevel;
  ShowThresholdLevel(stored.spkthrlevel, !m_bDragThreshold);
  // Hoops, unit labels and unit boundaries go through the echo to keep one path for them. The echo
  // has no step for the noise boundary, which is why it is loaded separately below.
  EchoChannelReport(stored, single::kEchoHoops | single::kEchoUnitLabels);
  m_wndFeatureSpace.LoadNoiseBoundary();
}

// ---- the echo ----

void CDlgSingle::EchoChannelReport(const qzPKT_CHANINFO& report, uint32_t steps) {
  using namespace single;
  if ((steps & kEchoThreshold) && report.spkthrlevel != m_nThresholdLevel)
    ShowThresholdLevel(report.spkthrlevel, !m_bDragThreshold);
  if ((steps & kEchoAutoThreshold) && (report.spkopts & kAutoThreshold) != m_nAutoBit) ShowAutoThreshold();
  if ((steps & kEchoSpikeFilter) && report.spkfilter != m_nSpikeFilter && m_bConfiguration) {
    m_nSpikeFilter = report.spkfilter;
    SelectByData(IDC_SPIKE_FILTER, m_nSpikeFilter);
  }
  if (steps & kEchoRangesChanged) {
    // The last argument says whether the slider may move. During a drag it is false, otherwise a
    // delayed report of an earlier position would pull the thumb back from under the mouse.
    if (report.spkdispmax != m_nSpikeDispMax) ShowSpikeRange(report.spkdispmax, !m_bDragSpikeRange);
    if (report.smpdispmax != m_nContDispMax) ShowContRange(report.smpdispmax, !m_bDragContRange);
    if (report.lncdispmax != m_nLncDispMax) ShowLncRange(report.lncdispmax, !m_bDragLncRange);
  }
  if (steps & kEchoRangesAll) {
    ShowSpikeRange(report.spkdispmax, !m_bDragSpikeRange);
    ShowContRange(report.smpdispmax, !m_bDragContRange);
    ShowLncRange(report.lncdispmax, !m_bDragLncRange);
  }
  // Filter and group are compared and taken over as a pair, and only in the configuration layout,
  // where their lists are used.
  if ((steps & kEchoSampling) && m_bConfiguration &&
      (report.smpfilter != m_nContFilter || report.smpgroup != m_nSampleGroup)) {
    m_nContFilter = report.smpfilter;
    m_nSampleGroup = report.smpgroup;
    SelectByData(IDC_CONT_FILTER, m_nContFilter);
    SelectByData(IDC_SAMPLING_RATE, m_nSampleGroup);
  }
  if ((steps & kEchoLncOptions) && ((report.ainpopts & 7) != m_nAinpOptions || report.lncrate != m_nLncRate))
    ShowLncOptions(report.ainpopts & 7, report.lncrate);
  if ((steps & kEchoSpikeOptions) && report.spkopts != m_nSpikeOptions) {
    ShowSpikeOptions(report.spkopts);
    SwitchMode();
  }
  if (steps & kEchoSpikeOptionsAll) {
    ShowSpikeOptions(report.spkopts);
    // The channel joined or left an n-trode: its hoops are drawn and edited only outside one.
    if ((NTrodeGroup() != 0) != m_bInNTrode) {
      if (HoopSorting() && NTrodeGroup() == 0)
        m_nViewFlags |= kViewHoopSorting;
      else
        m_nViewFlags &= ~kViewHoopSorting;
      SwitchMode();
    }
  }
  if (steps & kEchoHoops) {
    RefreshUnitLabels();
    const display::HoopTable hoops = display::HoopsFromRecord(report.spkhoops);
    // A report that returns the hoops already in the edit window stops here, which spares
    // re-sorting the cached spikes and redrawing six windows. New hoops are stored before the
    // redraws so that those show the new table.
    if (!display::SameHoops(hoops, m_wndAllUnits.Hoops())) {
      m_wndAllUnits.Hoops() = hoops;
      ResortCache();
      m_wndAllUnits.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).RedrawWindow();
    }
  }
  if ((steps & kEchoSamplingList) && m_bConfiguration) FillSamplingList();
  if (steps & kEchoClearHistograms)
    for (int unit = 1; unit <= 5; ++unit) Histogram(unit).Reset();
  if (steps & kEchoUnitLabels) {
    RefreshUnitLabels();
    m_wndFeatureSpace.LoadUnitBoundaries();
  }
}

// ---- ranges and threshold ----

void CDlgSingle::RefreshScaling() {
  qzSCALING scaling{};
  qzGetAinpScaling(GetChannel(), &scaling, 0);
  m_scaling = display::ChannelScaling::From(scaling);
  m_strAnaUnits = m_scaling.units;
  qzGetAinpDisplaySteps(GetChannel(), m_spikeSteps, m_contSteps, m_lncSteps, 0);
}

// Takes the range as a digital value and shows it in physical units. The slider holds an index
// into the 17 steps, so a range between two steps puts the thumb at the nearest one while the
// label gives the converted value itself.
void CDlgSingle::ShowContRange(int32_t value, bool move) {
  RefreshScaling();
  m_nContDispMax = value;
  const int32_t a = m_scaling.Physical(value);
  if (move) Slider(IDC_CONT_RANGE)->SetPos(display::NearestStep(m_contSteps, 17, a));
  // Tab 1 belongs to the line noise display, which has its own range label, so the text is written
  // only while its tab is in front. ShowLncRange makes the opposite test.
  const bool continuousTab = m_tabCont.GetCurSel() != 1;
  if (continuousTab) {
    char text[64];
    std::snprintf(text, sizeof text, " %i %s", a, m_scaling.units.c_str());
    SetDlgItemText(IDC_CONT_RANGE_LABEL, text);
  }
  m_wndPreview.SetRanges(continuousTab ? m_scaling.digitalMax : 0, value, 0);
}

void CDlgSingle::ShowLncRange(int32_t value, bool move) {
  RefreshScaling();
  m_nLncDispMax = value;
  const int32_t a = m_scaling.Physical(value);
  if (move) Slider(IDC_LNC_RANGE)->SetPos(display::NearestStep(m_lncSteps, 17, a));
  if (m_tabCont.GetCurSel() == 1) {
    char text[64];
    std::snprintf(text, sizeof text, " %i %s", a, m_scaling.units.c_str());
    SetDlgItemText(IDC_LNC_RANGE_LABEL, text);
  }
  m_wndPreview.SetRanges(0, 0, value);
}

// One range serves the all-units window, the five unit windows, the strip and the distribution, so
// all are rescaled together. It also sets the limits of the threshold slider, which spans the same
// range.
void CDlgSingle::ShowSpikeRange(int32_t value, bool move) {
  RefreshScaling();
  m_nSpikeDispMax = value;
  const int32_t a = m_scaling.Physical(value);
  const int32_t threshold = m_scaling.Physical(m_nThresholdLevel);
  char text[64];
  std::snprintf(text, sizeof text, " %u %s", unsigned(a), m_scaling.units.c_str());
  SetDlgItemText(IDC_SPIKE_RANGE_LABEL, text);
  if (move) Slider(IDC_SPIKE_RANGE)->SetPos(display::NearestStep(m_spikeSteps, 23, a));
  RefreshScaleLabel();
  SetDlgItemText(IDC_THRESHOLD_UNITS, m_scaling.units.c_str());
  CSliderCtrl* slider = Slider(IDC_THRESHOLD_SLIDER);
  // The absolute value keeps the lower limit below the upper one even if the range converts to a
  // negative number. A range of 250 gives -250 to 250.
  slider->SetRange(-std::abs(a), std::abs(a), TRUE);
  slider->SetPageSize(5);
  // A vertical slider has its minimum at the top, so the sign is turned to put positive thresholds
  // in the upper half: a threshold of -65 sits at position 65. The limits are set first because a
  // slider confines its position to them.
  slider->SetPos(-threshold);
  uint32_t length = 0, pretrigger = 0, rate = 0;
  qzGetSpikeLength(&length, &pretrigger, &rate, 0);
  m_wndAllUnits.SetSpikeLength(int(length));
  m_wndAllUnits.SetScale(value, a);
  for (int unit = 1; unit <= 5; ++unit) {
    UnitWindow(unit).SetSpikeLength(int(length));
    UnitWindow(unit).SetScale(value, a);
  }
  m_wndStrip.SetScale(value, a);
  m_wndDistribution.SetScale(value, a);
}

void CDlgSingle::ShowThresholdLevel(int32_t level, bool move) {
  // An unchanged level is skipped unless the strip is in mode 1. Callers that need a full refresh
  // set the member to the complement of the level beforehand.
  if (level == m_nThresholdLevel && m_wndStrip.GetMode() != 1) return;
  m_nThresholdLevel = level;
  const int32_t a = m_scaling.Physical(level);
  if (move) Slider(IDC_THRESHOLD_SLIDER)->SetPos(-a);
  // A report that comes while the user types in the box (their own last one, drained late,
  // or another program's) leaves the typed text alone: it is applied, or the level in force
  // shown, when the user applies it or leaves the box.
  if (!m_editThreshold.GetModify()) SetDlgItemInt(IDC_THRESHOLD, UINT(a), TRUE);
  if (m_bConfiguration) ResortCache();
  m_wndAllUnits.SetThreshold(level);
  m_wndStrip.SetThreshold(level);
  m_wndDistribution.SetThreshold(level);
  if (m_bConfiguration && HoopSorting())
    for (int unit = 1; unit <= 5; ++unit) UnitWindow(unit).RedrawWindow();
}

void CDlgSingle::ShowAutoThreshold() {
  const uint32_t autoBit = SpikeOptions() & single::kAutoThreshold;
  // The controls and tabs are rebuilt only when the bit changes; doing so on each call would throw
  // the user back to the first strip tab. The redraws below run every time.
  if (autoBit != m_nAutoBit) {
    m_nAutoBit = autoBit;
    const bool on = autoBit != 0;
    CheckDlgButton(IDC_AUTO_THRESHOLD, on ? 1 : 0);
    for (int id : {IDC_THRESHOLD_SLIDER, IDC_THRESHOLD, IDC_THRESHOLD_UNITS}) Show(id, !on);
    m_tabStrip.DeleteAllItems();
    m_tabStrip.InsertItem(0, "Strip Chart");
    m_tabStrip.SetCurSel(0);
    // With automatic thresholding on, the manual controls are hidden and the strip gains a
    // "Threshold" tab. With it off, that tab is gone, so the strip must leave the mode that goes
    // with it.
    if (on) {
      m_tabStrip.InsertItem(1, "Threshold");
    } else {
      m_wndStrip.SetMode(0);
      Show(IDC_ENVELOPE, false);
    }
  }
  const bool off = m_nAutoBit == 0;
  m_wndAllUnits.ShowThreshold(off);
  m_wndAllUnits.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Mode 1 shows the threshold line even under automatic thresholding, unlike the other displays,
  // which show it only when thresholding is manual.
  m_wndStrip.ShowThreshold(off || m_wndStrip.GetMode() == 1);
  m_wndStrip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  m_wndDistribution.ShowThreshold(off);
  m_wndDistribution.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CDlgSingle::ShowLncOptions(uint32_t options, uint32_t rate) {
  if (!m_bConfiguration) return;
  m_nAinpOptions = options;
  m_nLncRate = rate;
  const bool on = (options & 3) != 0;
  CheckDlgButton(IDC_LNC_ENABLE, on ? 1 : 0);
  GetDlgItem(IDC_LNC_RATE)->EnableWindow(on);
  GetDlgItem(IDC_LNC_MODE)->EnableWindow(on);
  if (!on) return;
  // If both mode bits are set, bit 2 wins and row 0 is chosen. With neither set, the method has
  // already returned and the lists keep their last selection, disabled.
  if (options & 2)
    Combo(IDC_LNC_MODE)->SetCurSel(0);
  else if (options & 1)
    Combo(IDC_LNC_MODE)->SetCurSel(1);
  CComboBox* list = Combo(IDC_LNC_RATE);
  int best = 0;
  int64_t distance = 99999;
  // Selects the row whose rate lies closest to the stored one, since that rate need not be in the
  // list. For rows of 1000 and 2000 and a stored 1400, the distances are 400 and 600, so the first
  // is taken. On a tie the earlier row stays, because only a smaller distance replaces it.
  for (int row = 0; row < list->GetCount(); ++row) {
    const int64_t d = std::llabs(int64_t(list->GetItemData(row)) - int64_t(rate));
    if (d < distance) {
      distance = d;
      best = row;
    }
  }
  list->SetCurSel(best);
}

// ---- lists ----

void CDlgSingle::FillFilterLists() {
  const uint32_t proc = FirstRunningInstrument();
  for (int id : {IDC_SPIKE_FILTER, IDC_CONT_FILTER}) {
    CComboBox* list = Combo(id);
    list->ResetContent();
    list->SetItemData(list->AddString("<none>"), 0);
    if (proc == 0) continue;
    // Filters without a description are left out, so a row's index does not give its filter
    // number. The number is stored as item data, and selections go by that.
    for (uint32_t filter = 1; filter <= 31; ++filter) {
      qzFILTDESC desc{};
      if (qzGetFilterDesc(proc, filter, &desc, 0) != 0) continue;
      // The length is bounded because a label that fills its whole field has no terminating zero.
      const std::string label(desc.label, strnlen(desc.label, sizeof desc.label));
      list->SetItemData(list->AddString(label.c_str()), filter);
    }
  }
}

void CDlgSingle::FillSamplingList() {
  CComboBox* list = Combo(IDC_SAMPLING_RATE);
  // Read before ResetContent, which drops the selection. -1 means nothing was selected, and then
  // nothing is restored at the end.
  const int before = SelectedData(IDC_SAMPLING_RATE, -1);
  list->ResetContent();
  list->SetItemData(list->AddString("<none>"), 0);
  uint32_t options = 0, rate = 0, ref = 0;
  qzGetAinpOptions(GetChannel(), &options, &rate, &ref, 0);
  const uint32_t proc = FirstRunningInstrument();
  for (uint32_t group = 1; proc != 0 && group <= 7; ++group) {
    char label[17] = {};
    uint32_t period = 0, length = 0;
    if (qzGetSampleGroupInfo(proc, group, label, &period, &length, 0) != 0) continue;
    // Leaves out the group labelled "raw" in any case, and a group with period 1 while option bit
    // 0x40 is set on this channel. That dependence on the channel is why the list is refilled on a
    // switch.
    if (strcasecmp(label, "raw") == 0 || (period == 1 && (options & 0x40))) continue;
    list->SetItemData(list->AddString(label), group);
  }
  if (before >= 0) SelectByData(IDC_SAMPLING_RATE, uint32_t(before));
}

void CDlgSingle::OnFilterReport() {
  if (!m_bConfiguration) return;
  // Refilling empties both lists, so the chosen filter numbers are saved first and selected again
  // by number, since rows can shift when the descriptions change.
  const int spike = SelectedData(IDC_SPIKE_FILTER, -1);
  const int cont = SelectedData(IDC_CONT_FILTER, -1);
  FillFilterLists();
  if (spike >= 0) SelectByData(IDC_SPIKE_FILTER, uint32_t(spike));
  if (cont >= 0) SelectByData(IDC_CONT_FILTER, uint32_t(cont));
}

void CDlgSingle::RecordingCheck() {
  const bool recording = qzIsRecording(0);
  if (m_bConfiguration) GetDlgItem(IDC_SAMPLING_RATE)->EnableWindow(!recording);
  // Switching to the channel already shown reloads its settings and clears its histograms and
  // strip. While recording, the display is left running and only the sampling list is locked.
  if (!recording) SwitchChannel(GetChannel());
}

// ---- controls that send ----

void CDlgSingle::OnVScroll(UINT code, UINT pos, CWnd* scrollBar) {
  // Without a control the id is 0, which matches no slider here, and the message goes only to the
  // base class. The base class gets the handled messages as well.
  const int id = scrollBar ? scrollBar->GetDlgCtrlID() : 0;
  if (id == IDC_THRESHOLD_SLIDER)
    OnThresholdSlider(code);
  else if (id == IDC_SPIKE_RANGE || id == IDC_CONT_RANGE || id == IDC_LNC_RANGE)
    OnRangeSlider(id, code);
  else if (id == IDC_ZOOM) {
    m_wndFeatureSpace.SetZoomLevel(Slider(IDC_ZOOM)->GetPos());
    RefreshScaleLabel();
  }
  CDialogTools::OnVScroll(code, pos, scrollBar);
}

void CDlgSingle::OnRangeSlider(int id, UINT code) {
  bool* dragging = id == IDC_SPIKE_RANGE ? &m_bDragSpikeRange : id == IDC_CONT_RANGE ? &m_bDragContRange : &m_bDragLncRange;
  // The flag changes before the scaling is checked, so the end of a drag clears it even when
  // nothing can be sent; a flag left set would keep reports from ever moving the slider again.
  if (code == TB_THUMBTRACK)
    *dragging = true;
  else if (code == TB_ENDTRACK)
    *dragging = false;
  else
    return;
  if (!m_scaling.Converts()) return;  // nothing computed from a scaling that cannot convert
  const int position = Slider(id)->GetPos();
  const int32_t* steps = id == IDC_SPIKE_RANGE ? m_spikeSteps : id == IDC_CONT_RANGE ? m_contSteps : m_lncSteps;
  const int count = id == IDC_SPIKE_RANGE ? 23 : 17;
  // The position is an index and is confined to the table, 0 to 22 for spikes and 0 to 16 for the
  // others, before the step is converted to digital units.
  const int32_t maximum = m_scaling.Digital(steps[std::clamp(position, 0, count - 1)]);
  int32_t contMin = 0, cont = 0, spike = 0, lnc = 0;
  // The request carries all three ranges at once, so the current ones are read first and only the
  // dragged one is replaced. The displays follow when the report returns.
  qzGetAinpDisplay(GetChannel(), &contMin, &cont, &spike, &lnc, 0);
  if (id == IDC_SPIKE_RANGE) spike = maximum;
  if (id == IDC_CONT_RANGE) cont = maximum;
  if (id == IDC_LNC_RANGE) lnc = maximum;
  qzSetAinpDisplayRange(GetChannel(), cont, spike, lnc, 0);
}

void CDlgSingle::OnThresholdSlider(UINT code) {
  if (code == TB_THUMBTRACK)
    m_bDragThreshold = true;
  else if (code == TB_ENDTRACK)
    m_bDragThreshold = false;
  else
    return;
  // Sends a request for each tracking step and at the end of the drag. A position that yields no
  // level sends nothing.
  if (const auto level = single::SliderThresholdLevel(Slider(IDC_THRESHOLD_SLIDER)->GetPos(), m_scaling))
    qzSetAinpSpikeThreshold(GetChannel(), *level, 0);
}

// Only a threshold the user typed is sent, once: the box sends nothing when it loses the
// focus unedited (its text is the shown level in whole units, which would round the level).
void CDlgSingle::OnThresholdTyped() {
  if (m_bClosing || !m_editThreshold.GetModify()) return;
  // Cleared before anything else: ShowThresholdLevel leaves a modified box alone, and the message
  // box below takes the focus away, which must not send the same text through here again.
  m_editThreshold.SetModify(FALSE);
  CString text;
  GetDlgItemText(IDC_THRESHOLD, text);
  const std::optional<int64_t> typed = single::TypedWholeNumber(text.c_str());
  if (!typed) {
    // The box shows the channel's threshold again before it says why.
    SetDlgItemInt(IDC_THRESHOLD, UINT(m_scaling.Physical(m_nThresholdLevel)), TRUE);
    CString message;
    message.Format("The threshold must be a whole number of %s, such as -65.\nThe threshold was not changed.",
                   m_scaling.units.c_str());
    MessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The conversion takes the spike display range as well as the scaling. If it yields no level,
  // nothing is sent and the threshold in force stays.
  const auto level = single::TypedThresholdLevel(*typed, m_nSpikeDispMax, m_scaling);
  if (!level) return;
  m_nThresholdLevel = ~*level;  // shown again even when unchanged
  ShowThresholdLevel(*level, true);
  // The level is shown above without waiting for the report; when that arrives with the same
  // value, the echo finds nothing to change.
  qzSetAinpSpikeThreshold(GetChannel(), *level, 0);
  m_editThreshold.SetSel(0, -1);
}

// Only a number is handed on: while "-6.25" is typed the suite's multiplier never passes
// through 0 for "-", and text that is no number leaves the last number in force.
void CDlgSingle::OnFactorChanged() {
  // Set while the program itself fills the box, so that its own text is not sent out as if the
  // user had typed it.
  if (m_bFillingFactor) return;
  CString text;
  GetDlgItemText(IDC_RMS_FACTOR, text);
  const std::optional<float> factor = ParseRmsMultiplier(text.c_str());
  if (!factor) return;
  m_fRmsFactor = *factor;
  // The message parameter is an integer, so the float travels as its bit pattern: -6.25 goes out
  // as 0xC0C80000. Converting the value would lose the fraction, and the receiver must turn the
  // bits back into a float. Without a main window nothing is posted.
  if (const uint64_t main = qzGetMainWindow(0))
    platform::PostWindowMessage(main, qzMSG_SET_RMS_MULTIPLIER, std::bit_cast<uint32_t>(m_fRmsFactor), 0);
}

void CDlgSingle::OnRmsEstimate() {
  CString text;
  GetDlgItemText(IDC_RMS_FACTOR, text);
  // The text is tested even though m_fRmsFactor holds a number, because that may be an older one:
  // OnFactorChanged keeps the last valid factor while the box holds something else.
  if (!ParseRmsMultiplier(text.c_str())) {
    MessageBox("The RMS factor must be a number, such as -6.25.\nNo threshold was set.", nullptr,
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_progress.Clear();
  m_progress.Show();
  m_progress.SetText("Please Wait...");
  // Only starts the estimate. The pump then reports through RmsStep and RmsFinished and asks
  // RmsCancelled, which reads the progress window; that is why the window is cleared and shown
  // first.
  m_pump.StartRmsEstimate();
}

// Each reading raises and steps the progress window and lets its messages through, so
// that an Esc pressed on it cancels the estimate before the next reading.
void CDlgSingle::RmsStep() {
  if (QWidget* window = m_progress.GetWidget()) window->raise();
  m_progress.StepIt();
  m_progress.PumpMessages(TRUE);
}

void CDlgSingle::RmsFinished(double rms) {
  m_progress.Hide();
  RefreshScaling();
  qzSCALING scaling{};
  qzGetAinpScaling(GetChannel(), &scaling, 0);
  const display::ChannelScaling limits = display::ChannelScaling::From(scaling);
  // The factor is applied here, at the end, so one changed during the estimate counts. The level
  // is only sent, and the controls follow with the channel's report.
  qzSetAinpSpikeThreshold(GetChannel(), single::RmsThresholdLevel(rms, m_fRmsFactor, limits), 0);
}

void CDlgSingle::OnAutoThreshold() {
  const bool checked = IsDlgButtonChecked(IDC_AUTO_THRESHOLD) != 0;
  qzSetAinpAutoThreshold(GetChannel(), checked ? 1 : 0, 0);
  // Switching off restores the strip and the slider at once, while the other threshold controls
  // wait for the report. Switching on changes nothing here beyond the request.
  if (!checked) {
    m_wndStrip.SetThreshold(m_nThresholdLevel);
    m_wndStrip.SetMode(0);
    GetDlgItem(IDC_THRESHOLD_SLIDER)->EnableWindow(TRUE);
  }
}

void CDlgSingle::OnSamplingChanged() {
  qzSetAinpSampling(GetChannel(), uint32_t(SelectedData(IDC_CONT_FILTER, 0)), uint32_t(SelectedData(IDC_SAMPLING_RATE, 0)), 0);
}

void CDlgSingle::OnLncChanged(bool fromApply) {
  uint32_t options = 0, rate = 0, ref = 0;
  qzGetAinpOptions(GetChannel(), &options, &rate, &ref, 0);
  // Clears the three line noise bits and keeps the rest, so 0x45 becomes 0x40, and choosing mode 2
  // gives 0x42. With the box unchecked and no apply, the bits stay clear, which turns the function
  // off while rate and reference channel go back unchanged.
  options &= ~7u;
  if (IsDlgButtonChecked(IDC_LNC_ENABLE) || fromApply) {
    options |= uint32_t(SelectedData(IDC_LNC_MODE, 2));
    rate = uint32_t(SelectedData(IDC_LNC_RATE, int(rate)));
  }
  qzSetAinpOptions(GetChannel(), options, rate, ref, 0);
}
