// NTrode's window: the n-trode list and selection, the channels' ranges and thresholds as
// the reports give them, channel selection and the start of Single.

#include "nTrode/DlgNTrode.h"

#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/CDlgNtrodeGroupings.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"
#include "nTrode/core/NTrodeRequests.h"

#include <QWidget>

#include <strings.h>

namespace {

constexpr int kNormalIcon = 0;
constexpr int kDimmedIcon = 1;

}  // namespace

// Refills the tool bar and answers the number of the n-trode taken, or -1 when the requested one
// is not listed and no listed one has sites. Row and number differ because the list leaves
// n-trodes out: if n-trode 1 has no record and 2 has one, row 0 stands for number 2. SelectChannel
// therefore gets the row, the caller the number.
int CDlgNTrode::BuildNTrodeList(int requested) {
  const ntrode::NTrodeList list = ntrode::BuildNTrodeList(requested, 0);
  m_wndToolBar.ClearChannels();
  for (const ntrode::NTrodeEntry& entry : list.entries)
    m_wndToolBar.AddChannel(entry.label.c_str(), uint64_t(entry.number), entry.hasSites ? kNormalIcon : kDimmedIcon);
  if (list.selected < 0) {
    m_wndToolBar.EnableChannelProperties(0);
    m_wndToolBar.SelectChannel(0);
    // Only the spike windows and plots are hidden here. The members, the title and the remaining
    // controls still describe the old n-trode until the caller runs ClearNTrode.
    for (display::CSpkEditDisp& window : m_wndSpikes) window.ShowWindow(SW_HIDE);
    for (display::COpenGLControl& plot : m_wndPlots) plot.ShowWindow(SW_HIDE);
    return -1;
  }
  m_wndToolBar.SelectChannel(list.selectedRow);
  return list.selected;
}

// Takes the n-trode number as the tool bar's 64-bit value; the cast through int64_t brings a
// negative number back unchanged. An n-trode without a record or without sites empties the window
// instead of being selected.
void CDlgNTrode::ChannelChanged(uint64_t value) {
  const int n = int(int64_t(value));
  // A lasso fit or clustering still running stores into the n-trode it began on: the
  // switch waits until it ends.
  if (PlotsEditing()) {
    // One number is kept, so a later choice made during the same edit replaces the earlier one. 0
    // stands for no waiting switch.
    m_nPendingSwitch = n;
    SetTimer(kSwitchRetryTimer, 100);
    return;
  }
  m_nPendingSwitch = 0;
  const ntrode::NTrodeMembers members = ntrode::ReadNTrode(n, 0);
  if (members.number < 0 || members.siteCount == 0) {
    m_wndToolBar.EnableChannelProperties(0);
    ClearNTrode();
    // Set after clearing, so the requested number survives although m_members.number is now -1.
    m_nRequested = n;
    return;
  }
  m_wndToolBar.EnableChannelProperties(1);
  SelectNTrode(n);
  // Has to follow SelectNTrode, which makes the n-trode's first site the pump's first channel.
  qzSetMonitorChan(m_pump.FirstChannel(), 0);
  // The pump finds a spike's window through this table. Left as it was before a regrouping, it
  // would make the pump drop spikes of channels whose place has changed.
  m_pump.Positions().Recompute(0);
  // Done once, on the first n-trode with sites, and only after SelectNTrode: the label reads
  // m_spikeSteps, which RefreshScaling fills there. Later switches keep the magnification the user
  // has set.
  if (!m_bMagnificationSet) {
    m_bMagnificationSet = true;
    ShowMagnification(m_wndPlots[0].GetZoomLevel());
  }
}

// Empty members have number -1. With that the pump ignores all packets but n-trode reports, and
// ShowStoredNTrode returns at once.
void CDlgNTrode::ClearNTrode() {
  m_members = {};
  m_nPlotNTrode = -1;
  // The pump gets empty caches along with the empty members, so it holds no pointer to a spike
  // cache of the n-trode that was shown.
  m_pump.Show(m_members, {});
  CString title = m_wndToolBar.GetSelectedChannelName();
  if (m_nInstance != 0) title += "\\Instance" + std::to_string(m_nInstance);
  SetWindowText(title);
  m_wndPreview.Reset();
  for (display::COpenGLControl& plot : m_wndPlots) {
    plot.ClearPoints();
    plot.ShowWindow(SW_HIDE);
  }
  for (display::CSpkEditDisp& window : m_wndSpikes) {
    window.SetChannel(0);
    window.SetSpikeCache(nullptr);
    window.ShowWindow(SW_HIDE);
  }
  for (int id : {IDC_FEATURE, IDC_DEFINE, IDC_UNIT, IDC_DELETE, IDC_DELETE_ALL, IDC_POINT_COUNT, IDC_OPTIONS,
                 IDC_MAGNIFICATION, IDC_MAGNIFICATION_TITLE, IDC_MAGNIFICATION_LABEL})
    Show(id, false);
}

// Expects an n-trode with a record and sites, which ChannelChanged has checked. The order matters:
// members first, then the pump, whose first channel RefreshScaling asks for, then the ranges and
// thresholds, which are converted with that scaling.
void CDlgNTrode::SelectNTrode(int n) {
  m_members = ntrode::ReadNTrode(n, 0);
  m_nRequested = n;
  m_nPlotNTrode = n;
  m_nActivePlot = 0;
  for (int k = 0; k < ntrode::kPlotCount; ++k) m_wndPlots[size_t(k)].SetActiveFrame(k == 0);
  CString title = "N-Trode\\" + m_members.label;
  if (m_nInstance != 0) title += "\\Instance" + std::to_string(m_nInstance);
  SetWindowText(title);
  // The stored value may lie beyond the three entries: 5 selects entry 2. The pump and m_nFeature
  // take the entry selected, not the stored number, so all three agree.
  Combo(IDC_FEATURE)->SetCurSel(std::clamp(int(m_members.featureSpace), 0, 2));
  m_pump.feature = ntrode::FeatureKind(Combo(IDC_FEATURE)->GetCurSel());
  m_nFeature = Combo(IDC_FEATURE)->GetCurSel();
  uint32_t length = 0, pretrigger = 0, rate = 0;
  qzGetSpikeLength(&length, &pretrigger, &rate, 0);
  char text[64];
  // Samples to milliseconds: 48 samples at 30000 per second give 1.6 ms. A rate of 0 shows 0.0
  // instead of dividing by zero.
  std::snprintf(text, sizeof text, "Spike Width %.1f ms", rate ? length * 1000.0 / rate : 0.0);
  SetDlgItemText(IDC_SPIKE_WIDTH, text);

  ntrode::SiteCaches caches{};
  for (int k = 0; k < ntrode::kMaxSites; ++k) {
    display::CSpkEditDisp& window = m_wndSpikes[size_t(k)];
    // Windows beyond the site count get channel 0, which leaves them hidden and without a cache.
    const uint32_t channel = k < m_members.siteCount ? m_members.channels[size_t(k)] : 0;
    window.SetChannel(int(channel));
    qzSPKCACHE* cache = nullptr;
    if (channel != 0) qzGetSpikeCache(channel, &cache, 0);
    caches[size_t(k)] = cache;
    window.SetSpikeCache(cache);
    window.ShowWindow(channel != 0 ? SW_SHOW : SW_HIDE);
  }
  // Must come before RefreshScaling, which returns without doing anything while the pump has no
  // first channel.
  m_pump.Show(m_members, caches);
  // No channel of this n-trode was selected before the first one, so OpenFirstChannel has no
  // selection to send back.
  m_nPreviousFirst = 0;
  RefreshScaling();
  for (int k = 0; k < m_members.siteCount; ++k) {
    const uint32_t channel = m_members.channels[size_t(k)];
    int32_t contMin = 0, cont = 0, spike = 0, lnc = 0, threshold = 0;
    qzGetAinpDisplay(channel, &contMin, &cont, &spike, &lnc, 0);
    qzGetAinpSpikeThreshold(channel, &threshold, 0);
    ShowContRange(k, cont);
    ShowSpikeRange(k, spike);
    ShowThreshold(k, threshold);
  }
  // Plot k shows pair k. Three sites give three pairs, so plots 0 to 2 are shown and 3 to 5
  // hidden; the hover text counts sites from 1, so pair (0,1) reads "1 v 2".
  const std::vector<ntrode::SitePair> pairs = ntrode::PairsFor(m_members.siteCount);
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    display::COpenGLControl& plot = m_wndPlots[size_t(k)];
    const bool used = k < int(pairs.size());
    if (used) {
      char hover[32];
      std::snprintf(hover, sizeof hover, "%i v %i", pairs[size_t(k)].first + 1, pairs[size_t(k)].second + 1);
      plot.SetHoverText(hover);
    }
    plot.ShowWindow(used ? SW_SHOW : SW_HIDE);
    plot.LoadUnitBoundaries();
  }
  for (int id : {IDC_FEATURE, IDC_DEFINE, IDC_UNIT, IDC_DELETE, IDC_DELETE_ALL, IDC_POINT_COUNT, IDC_OPTIONS,
                 IDC_MAGNIFICATION, IDC_MAGNIFICATION_TITLE, IDC_MAGNIFICATION_LABEL})
    Show(id, true);
  m_wndPreview.Reset();
  RebuildPlots();
  Layout();
  if (m_workspace.Number() != 0) RegisterWorkspace();
}

// The n-trode as the instrument holds it, in every control that sends a change of it:
// after changes that did not go out. The scope marker follows the first threshold again.
void CDlgNTrode::ShowStoredNTrode() {
  if (m_bClosing || m_members.number < 0) return;
  const int feature = std::clamp(int(ntrode::ReadNTrode(m_members.number, 0).featureSpace), 0, 2);
  // The plots are rebuilt only when the stored feature differs from the one in use; the ranges,
  // thresholds and boundaries below are shown again either way.
  if (feature != m_nFeature.load()) {
    Combo(IDC_FEATURE)->SetCurSel(feature);
    m_pump.feature = ntrode::FeatureKind(feature);
    m_nFeature = feature;
    RebuildPlots();
  }
  RefreshScaling();
  for (int k = 0; k < m_members.siteCount; ++k) {
    qzPKT_CHANINFO stored{};
    // A channel whose record cannot be read keeps the values it shows, and the other sites are
    // still brought up to date.
    if (qzGetChanInfo(m_members.channels[size_t(k)], &stored, 0) != qzRESULT_OK) continue;
    ShowContRange(k, stored.smpdispmax);
    ShowSpikeRange(k, stored.spkdispmax);
    ShowThreshold(k, stored.spkthrlevel);
  }
  for (display::COpenGLControl& plot : m_wndPlots) {
    plot.LoadUnitBoundaries();
    plot.Redraw(0);
  }
}

// Checks the shown n-trode against the present configuration. The list is rebuilt around it and
// may settle on another one if it is no longer listed; the switch is made only if the number or
// the channels differ. With nothing shown the list is left alone and n-trode 1 is tried, which
// always counts as a switch because the shown number is -1.
void CDlgNTrode::Reevaluate() {
  int taken = 1;
  if (m_members.number >= 0) {
    taken = BuildNTrodeList(m_members.number);
    if (taken < 0) {
      ClearNTrode();
      return;
    }
  }
  if (ntrode::NeedsSwitch(taken, m_members, ntrode::ReadNTrode(taken, 0))) ChannelChanged(uint64_t(int64_t(taken)));
}

// ---- ranges and thresholds ----

void CDlgNTrode::RefreshScaling() {
  // The first channel's scaling and steps serve all windows and both sliders. If there is no first
  // channel or the query fails, the previous scaling stays in use.
  const uint32_t first = m_pump.FirstChannel();
  qzSCALING scaling{};
  if (first == 0 || qzGetAinpScaling(first, &scaling, 0) != 0) return;
  m_scaling = display::ChannelScaling::From(scaling);
  m_strAnaUnits = m_scaling.units;
  qzGetAinpDisplaySteps(first, m_spikeSteps, m_contSteps, m_lncSteps, 0);
}

// Takes the digital value and derives the physical one for the label, the slider and the window's
// scale. Label and slider are shared by the windows, so after a loop over the sites they show the
// last site's range.
void CDlgNTrode::ShowSpikeRange(int window, int32_t value) {
  m_lastSpikeRange[size_t(window)] = value;
  const int32_t a = m_scaling.Physical(value);
  char text[64];
  std::snprintf(text, sizeof text, "\xC2\xB1 %u %s", unsigned(a), m_scaling.units.c_str());
  SetDlgItemText(IDC_SPIKE_RANGE_LABEL, text);
  // While the user drags, a report coming in must not pull the thumb away. Otherwise the slider
  // takes the step nearest to the physical value, one of 23.
  if (!m_bDragSpikeRange) Slider(IDC_SPIKE_RANGE)->SetPos(display::NearestStep(m_spikeSteps, 23, a));
  uint32_t length = 0, pretrigger = 0, rate = 0;
  qzGetSpikeLength(&length, &pretrigger, &rate, 0);
  display::CSpkEditDisp& spikes = m_wndSpikes[size_t(window)];
  spikes.SetSpikeLength(int(length));
  spikes.SetScale(value, a);
  // The threshold's row in the window depends on the scale, so the scope marker has to move with
  // it even when the threshold itself is unchanged.
  if (window == 0) FollowThresholdWithScope();
}

void CDlgNTrode::ShowContRange(int window, int32_t value) {
  // Remembered before the return below, so SelectChannel can show the range of a channel that
  // becomes the first one later.
  m_lastContRange[size_t(window)] = value;
  // The preview shows the first channel: only its range is shown.
  if (m_wndSpikes[size_t(window)].GetChannel() != int(m_pump.FirstChannel())) return;
  const int32_t a = m_scaling.Physical(value);
  char text[64];
  std::snprintf(text, sizeof text, "\xC2\xB1 %i %s", a, m_scaling.units.c_str());
  SetDlgItemText(IDC_CONT_RANGE_LABEL, text);
  if (!m_bDragContRange) Slider(IDC_CONT_RANGE)->SetPos(display::NearestStep(m_contSteps, 17, a));
  m_wndPreview.SetRanges(m_scaling.digitalMax, value, 0);
}

void CDlgNTrode::ShowThreshold(int window, int32_t level) {
  m_lastThreshold[size_t(window)] = level;
  m_wndSpikes[size_t(window)].SetThreshold(level);
  if (window == 0) FollowThresholdWithScope();
}

void CDlgNTrode::FollowThresholdWithScope() {
  // Nothing to move before the scope control exists, and a marker the user is dragging is left
  // where it is.
  if (!m_wndScope.m_hWnd || m_wndScope.m_nDragging) return;
  const CRect scope = RectOf(IDC_SCOPE_SLIDER), spikes = RectOf(IDC_SPIKE_WINDOW_1);
  // The row counts from the top of the first spike window, the marker from the top of the scope
  // slider. With row 20, the window at 100 and the slider at 90, the marker goes to 30.
  m_wndScope.SetMarker1Center(m_wndSpikes[0].GetThresholdRow() + spikes.top - scope.top);
}

// Called by the pump for each window that shows the reported channel. The scaling is refreshed
// first because the ranges are converted with it. Types 0x40 and 0x42 show both ranges even if the
// digital values are the same; 0x46 shows only a range that differs from the last one, and the
// threshold is likewise compared before it is shown.
void CDlgNTrode::ApplyChannelReport(int window, const qzPKT_CHANINFO& report, uint16_t type) {
  RefreshScaling();
  if ((type == 0x40 || type == 0x4A) && report.spkthrlevel != m_lastThreshold[size_t(window)])
    ShowThreshold(window, report.spkthrlevel);
  const bool all = type == 0x40 || type == 0x42;
  if (all || (type == 0x46 && report.spkdispmax != m_lastSpikeRange[size_t(window)]))
    ShowSpikeRange(window, report.spkdispmax);
  if (all || (type == 0x46 && report.smpdispmax != m_lastContRange[size_t(window)]))
    ShowContRange(window, report.smpdispmax);
}

void CDlgNTrode::ReapplySpikeRanges() {
  // The values are the old ones; what changes is the spike length, which ShowSpikeRange asks for
  // again on each call.
  for (int k = 0; k < m_members.siteCount; ++k) ShowSpikeRange(k, m_lastSpikeRange[size_t(k)]);
}

void CDlgNTrode::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
  // A scroll without a control gets id 0, matches no slider here and goes to the base class alone.
  const int id = scrollBar ? scrollBar->GetDlgCtrlID() : 0;
  if (id == IDC_SPIKE_RANGE || id == IDC_CONT_RANGE)
    OnRangeSlider(id, code);
  else if (id == IDC_MAGNIFICATION)
    ShowMagnification(Slider(IDC_MAGNIFICATION)->GetPos());
  CDialogTools::OnHScroll(code, pos, scrollBar);
}

// Sends the slider's step to all sites of the n-trode, during the drag and at its end. The labels
// are not written here; they change when ApplyChannelReport shows a reported range. The drag flag
// is set before the scaling is checked, so the end of a drag clears it even if nothing can be
// sent.
void CDlgNTrode::OnRangeSlider(int id, UINT code) {
  bool& dragging = id == IDC_SPIKE_RANGE ? m_bDragSpikeRange : m_bDragContRange;
  if (code == TB_THUMBTRACK)
    dragging = true;
  else if (code == TB_ENDTRACK)
    dragging = false;
  else
    return;
  if (!m_scaling.Converts()) return;  // nothing computed from a scaling that cannot convert
  const int count = id == IDC_SPIKE_RANGE ? 23 : 17;
  const int32_t* steps = id == IDC_SPIKE_RANGE ? m_spikeSteps : m_contSteps;
  // The tables hold physical values while the instrument takes digital ones. The clamp keeps a
  // slider position outside the table from reading past it.
  const int32_t maximum = m_scaling.Digital(steps[std::clamp(Slider(id)->GetPos(), 0, count - 1)]);
  for (int k = 0; k < m_members.siteCount; ++k) {
    const uint32_t channel = m_members.channels[size_t(k)];
    // The set call takes all ranges together, so the present ones are read first and only the
    // dragged one is replaced. A channel that cannot be read is skipped, since its other ranges
    // would be sent as 0.
    int32_t contMin = 0, cont = 0, spike = 0, lnc = 0;
    if (qzGetAinpDisplay(channel, &contMin, &cont, &spike, &lnc, 0) != 0) continue;
    (id == IDC_SPIKE_RANGE ? spike : cont) = maximum;
    qzSetAinpDisplayRange(channel, cont, spike, lnc, 0);
  }
}

// Levels run from 0 to 22, the indices of the 23 spike steps. The label clamps for itself, so both
// functions accept a level out of range.
void CDlgNTrode::ShowMagnification(int level) {
  ShowMagnificationLabel(level);
  for (display::COpenGLControl& plot : m_wndPlots) plot.SetZoomLevel(std::clamp(level, 0, 22));
}

void CDlgNTrode::ShowMagnificationLabel(int level) {
  level = std::clamp(level, 0, 22);
  char text[64];
  std::snprintf(text, sizeof text, "%u %s", unsigned(m_spikeSteps[level]), m_scaling.units.c_str());
  SetDlgItemText(IDC_MAGNIFICATION_LABEL, text);
  Slider(IDC_MAGNIFICATION)->SetPos(level);
}

// ---- channel selection and Single ----

void CDlgNTrode::SelectChannel(uint32_t channel) {
  m_wndPreview.Reset();
  // Must be read before SetFirstChannel overwrites it; OpenFirstChannel sends this channel's
  // selection again.
  m_nPreviousFirst = m_pump.FirstChannel();
  m_pump.SetFirstChannel(channel);
  ntrode::SendChannelSelection(channel, 0);
  qzSetMonitorChan(channel, 0);
  // From here on the scaling is the new channel's. ShowContRange below also relies on the first
  // channel being set already, as it ignores windows with any other channel.
  RefreshScaling();
  for (int k = 0; k < ntrode::kMaxSites; ++k) {
    m_wndSpikes[size_t(k)].Invalidate(TRUE);
    if (m_wndSpikes[size_t(k)].GetChannel() == int(channel)) {
      ShowSpikeRange(k, m_lastSpikeRange[size_t(k)]);
      ShowContRange(k, m_lastContRange[size_t(k)]);
    }
  }
}

// Sends the selection of the channel that was first before the latest SelectChannel, then starts
// Single on the present first channel. After a switch of n-trode there is no earlier channel and
// no selection is sent.
void CDlgNTrode::OpenFirstChannel() {
  const uint32_t first = m_pump.FirstChannel();
  if (first != 0 && m_nPreviousFirst != 0) ntrode::SendChannelSelection(m_nPreviousFirst, 0);
  constexpr int kLauncherSingle = 3;
  // The handle is dropped: the started program is handed to a reaper, so it never stays a
  // zombie once it ends.
  if (m_strProgramFolder.empty())
    LaunchProgram(kLauncherSingle, first, qzLAUNCH_NORMAL, int(m_nInstance));
  else
    LaunchProgramFrom(m_strProgramFolder, kLauncherSingle, first, qzLAUNCH_NORMAL, int(m_nInstance));
  ntrode::PointFollowingOutputs(first, 0);
}

void CDlgNTrode::NTrodeProperties() {
  const uint64_t selected = m_wndToolBar.GetSelectedChannel();
  // The tool bar answers -1 when nothing is selected; cut down to unsigned, it would reach the
  // dialog as n-trode 4294967295.
  if (selected == uint64_t(-1)) return;
  CDlgNtrodeGroupings dialog(this, unsigned(selected));
  dialog.DoModal();
}

// Opens one modal dialog per site, each after the last has closed: four sites, four dialogs in
// channel order. The automatic dialog needs a cart type other than Research and the AcqGroup
// setting, both compared without regard to case. AcqGroup is also the default, so a missing entry
// counts as set.
void CDlgNTrode::ChannelProperties() {
  const COvoProfile profile("NTrode", int(m_nInstance));
  CString anainUI;
  profile.GetGlobalProfileString(anainUI, "", "AnainUI", "AcqGroup");
  const bool automatic = strcasecmp(m_strCartType.c_str(), "Research") != 0 && strcasecmp(anainUI.c_str(), "AcqGroup") == 0;
  for (int k = 0; k < m_members.siteCount; ++k) {
    const int channel = int(m_members.channels[size_t(k)]);
    if (automatic) {
      CDlgAnalogInAuto dialog(this, int(m_nInstance), channel);
      dialog.DoModal();
    } else {
      CDlgAnalogInManual dialog(this, int(m_nInstance), channel);
      dialog.DoModal();
    }
  }
}

void CDlgNTrode::ShowToolTip(int shown) {
  for (display::CSpkEditDisp& window : m_wndSpikes) window.ShowToolTip(shown);
  for (display::COpenGLControl& plot : m_wndPlots) plot.ShowToolTip(shown);
}

void CDlgNTrode::ShowContinuous() {
  const bool shown = m_bShowContinuous != 0;
  for (int id : {IDC_CONT_GROUP, IDC_CONT_SCALE_LABEL, IDC_CONT_RANGE, IDC_CONT_RANGE_LABEL, IDC_CONT_SPAN, IDC_CONT_NOTE})
    Show(id, shown);
  m_wndPreview.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  // While this is false the pump asks for no preview data on its heartbeats.
  m_pump.continuousShown = shown;
  // The minimum has to drop before the window shrinks, or the old one would stop it. With a
  // minimum height of 600 and a continuous part of 150, hiding it allows 450.
  GetWidget()->setMinimumSize(m_minimumClient.first, std::max(0, m_minimumClient.second - (shown ? 0 : m_nContHeight)));
  // Remembers which state the window's height matches, so a repeated call with the same setting
  // does not resize it again. A maximized window keeps its size and only its controls are laid out
  // anew.
  if (shown != m_bContinuousLaidOut) {
    // The window grows or shrinks by the continuous part's height.
    m_bContinuousLaidOut = shown;
    CRect window;
    GetWindowRect(&window);
    if (!IsZoomed())
      MoveWindow(window.left, window.top, window.Width(), window.Height() + (shown ? m_nContHeight : -m_nContHeight));
  }
  Layout();
}
