// Single's window: construction, the data path, commands, closing and settings.

#include "Single/DlgSingle.h"

#include "Single/display/core/UnitControls.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Input.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ReplaceControl.h"

#include <QEvent>
#include <QWidget>

void RegisterSingleResources();

namespace {

// The constructor passes the number of these panes as a plain 5, so the two have to change
// together.
constexpr UINT kIndicators[] = {ID_SEPARATOR, IDS_UNIT_NUMBER, IDS_HOOP_NUMBER, IDS_VERTICAL_UNITS,
                                IDS_HORIZONTAL_UNITS};

// The base class takes the template in the initializer list, before the constructor's body runs.
// Registering the resources here makes sure they exist by then.
const DialogTemplate& TemplateOf(bool configuration) {
  RegisterSingleResources();
  return SingleTemplate(configuration);
}

// Time-stamp ticks per sample-clock tick for the interval histograms: finer while several
// instruments run together.
uint64_t IntervalTicks(unsigned instance) {
  // Without a status buffer the histograms count in ticks of 1, as for a single instrument.
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  return status && qzIsMultiInstrument(status) ? display::IntervalHistogram::kMultiInstrumentTicks : 1;
}

}  // namespace

// WM_USER carries the data thread's posts and WM_FEATURE_PROGRESS the feature space's progress.
// Commands do not pass through this map but through OnCommand.
BEGIN_MESSAGE_MAP(CDlgSingle, CDialogTools)
  ON_MESSAGE(WM_USER, &CDlgSingle::OnUser)
  ON_MESSAGE(WM_FEATURE_PROGRESS, &CDlgSingle::OnFeatureProgress)
  ON_NOTIFY(TCN_SELCHANGE, IDC_CONT_TABS, &CDlgSingle::OnSelchangeContTabs)
  ON_NOTIFY(TCN_SELCHANGE, IDC_STRIP_TABS, &CDlgSingle::OnSelchangeStripTabs)
  ON_NOTIFY(TCN_SELCHANGE, IDC_SPIKE_TABS, &CDlgSingle::OnSelchangeSpikeTabs)
END_MESSAGE_MAP()

CDlgSingle::CDlgSingle(bool configurationLayout, int startChannel, unsigned instance, std::optional<int> workspace)
    : CDialogTools(TemplateOf(configurationLayout), nullptr, kIndicators, 5),
      m_bConfiguration(configurationLayout),
      m_nInstance(instance),
      m_nStartChannel(startChannel),
      m_workspaceNumber(workspace),
      m_workspace(0),
      m_wndHistograms{display::CHistogramWnd(IntervalTicks(instance)), display::CHistogramWnd(IntervalTicks(instance)),
                      display::CHistogramWnd(IntervalTicks(instance)), display::CHistogramWnd(IntervalTicks(instance)),
                      display::CHistogramWnd(IntervalTicks(instance))} {
  const COvoProfile profile("Single", int(instance));
  profile.GetGlobalProfileString(m_strCartType, "", "CartType", "Meridane");
  m_wndToolBar.m_bShowChannelProperties = m_wndToolBar.m_bShowPersist = m_wndToolBar.m_bShowToolTip = 1;
  m_wndToolBar.m_bShowContinuous = m_wndToolBar.m_bShowClassification = m_wndToolBar.m_bShowBroadcast = 1;
  m_bShowClassification = 0;
}

// The thread is stopped before the members it works for go away. The options window is a single
// shared one that may still be open, so it is destroyed here if it exists.
CDlgSingle::~CDlgSingle() {
  m_dataThread.Stop();
  if (display::CDlgGLOptions* options = display::CDlgGLOptions::Instance()) options->DestroyWindow();
}

// Any id other than the strip and spike tabs yields the continuous tabs, so a wrong id is not
// noticed.
CTabCtrl& CDlgSingle::Tabs(int id) {
  if (id == IDC_STRIP_TABS) return m_tabStrip;
  if (id == IDC_SPIKE_TABS) return m_tabSpike;
  return m_tabCont;
}

// The order matters: the saved settings are read before the display windows and controls that take
// values from them, and the lists are filled before the first channel is shown. The data thread
// starts once windows, channel and settings are in place, so its first post finds a finished
// window.
BOOL CDlgSingle::OnInitDialog() {
  CDialogTools::OnInitDialog();
  // A sizing border: the layout follows every size from the minimum tracking size up.
  GetWidget()->setMinimumSize(0, 0);
  GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  AppendAboutEntry(*this, LoadResourceString(IDS_ABOUTBOX).c_str());
  m_hIcon = LoadIcon(IDR_SINGLE);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  CString title = "Single Neural Channel Configuration";  // in the compact layout too
  // The title is more than a label: FollowSelection looks windows up by it, so instance 1 must
  // differ from instance 0. It ends in "\Instance1".
  if (m_nInstance != 0) title += "\\Instance" + std::to_string(m_nInstance);
  SetWindowText(title.c_str());
  qzGetColorTable(&m_pColours, 0);
  if (m_bConfiguration) {
    // The multiplier as the image holds it; the fill is not sent back (it would round it).
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(qzGetRmsMultiplier()));
    // Setting the text raises EN_CHANGE, which OnCommand passes to OnFactorChanged; the flag marks
    // this change as not typed. A stored 3.14159 would be shown as 3.142, while the member below
    // keeps the full value.
    m_bFillingFactor = true;
    SetDlgItemText(IDC_RMS_FACTOR, text);
    m_bFillingFactor = false;
    m_fRmsFactor = qzGetRmsMultiplier();
  }
  m_progress.Create(this, "Thresholding Current Channel", TRUE);
  m_progress.SetRange(0, 100, 1);
  m_progress.Hide();
  // Pens 0 to 5 take the table colours 57 to 62, indexed by unit number.
  for (int unit = 0; unit < 6; ++unit)
    m_unitPens[unit] = CPen(PS_SOLID, 1, display::TableColour(m_pColours, 57 + unit));
  m_noisePen = CPen(PS_SOLID, 1, display::TableColour(m_pColours, 73));
  m_settings = single::LoadSingleSettings(m_nInstance);
  CreateDisplayWindows();
  InitControls();
  OnCheckPersist();  // the saved persistence applies from the first spike on
  MeasureTemplate();
  FillLists();
  // A channel from the command line wins over the saved one, and 0 means that none was given.
  // Negative numbers become 0 before the conversion to unsigned, where -1 would turn into a huge
  // channel. The channel opened is the one BuildChannelList returns.
  const int start = m_nStartChannel != 0 ? m_nStartChannel : m_settings.channel;
  SwitchChannel(BuildChannelList(uint32_t(std::max(start, 0))));
  OnDisplayFilter();
  RestoreSettings();
  SetShowToolTip(m_settings.toolTip);
  ShowToolTip(m_settings.toolTip);
  m_dataThread.SetReportInterval(kDrainInterval);
  m_dataThread.Start(m_hWnd, 0);
  InitMenu();
  RestorePlacement();
  RecordingCheck();
  Layout();
  // Comes last so that the entry holds the final place of the window. Until then the workspace
  // number is 0 and OnWidgetEvent ignores the moves made while starting.
  RegisterWorkspace();
  return TRUE;
}

// Puts the display windows where the template has its placeholder controls. Each window is created
// in its placeholder's place first and given its colours and pens afterwards.
void CDlgSingle::CreateDisplayWindows() {
  BYTE background[3] = {GetRValue(display::TableColour(m_pColours, 48)), GetGValue(display::TableColour(m_pColours, 48)),
                        GetBValue(display::TableColour(m_pColours, 48))};
  m_wndFeatureSpace.SetBackgroundColor(background);
  m_wndFeatureSpace.m_pListener = this;
  m_wndFeatureSpace.m_nControlId = IDC_FEATURE_SPACE;
  if (m_pColours) m_wndFeatureSpace.SetColorTable(m_pColours->colors);
  ReplaceWindowControl(*this, m_wndFeatureSpace, IDC_FEATURE_SPACE);
  m_wndFeatureSpace.SetSelectedUnit(-1);
  m_wndFeatureSpace.SetZoomLevel(m_settings.zoom);
  SetPersist(m_settings.persist);

  ReplaceWindowControl(*this, m_wndAllUnits, IDC_ALL_UNITS);
  m_wndAllUnits.SetColorTable(m_pColours);
  m_wndAllUnits.SetPens(m_unitPens, &m_noisePen);
  // The pump keeps a pointer into the window's own hoops, so both work on the same data; the
  // window must stay alive as long as the pump uses it.
  m_pump.hoops = &m_wndAllUnits.Hoops();

  const auto makeTabs = [this](CTabCtrl& tabs, int id, std::initializer_list<const char*> names) {
    // The rectangle has to be read first, because the placeholder that defines it is destroyed in
    // the next step.
    const CRect place = RectOf(id);
    if (CWnd* item = GetDlgItem(id)) {
      QWidget* placeholder = item->GetWidget();
      item->DestroyWindow();
      delete placeholder;  // a template's control is not owned by its window object
    }
    tabs.Create(WS_CHILD | WS_VISIBLE, place, this, UINT(id));
    int index = 0;
    for (const char* name : names) tabs.InsertItem(index++, name);
    tabs.SetCurSel(0);
  };
  makeTabs(m_tabSpike, IDC_SPIKE_TABS, {"Waves", "Feature"});
  makeTabs(m_tabStrip, IDC_STRIP_TABS, {"Strip Chart"});
  makeTabs(m_tabCont, IDC_CONT_TABS, {"Continuous", "Raw/LNC"});

  ReplaceWindowControl(*this, m_wndStrip, IDC_STRIP);
  m_wndStrip.SetColorTable(m_pColours);
  ReplaceWindowControl(*this, m_wndDistribution, IDC_DISTRIBUTION);
  m_wndDistribution.SetColorTable(m_pColours);
  ReplaceWindowControl(*this, m_wndPreview, IDC_PREVIEW);
  m_wndPreview.SetColorTable(m_pColours);

  // Unit windows count from 1, control ids and bar colours from 0. Unit 3 gets the third window
  // id, the mask 1 << 3 = 8 and the bar colour 58 + 2 = 60, the same colour as its pen, 57 + 3.
  for (int unit = 1; unit <= 5; ++unit) {
    display::CSpkDisp& window = UnitWindow(unit);
    ReplaceWindowControl(*this, window, IDC_UNIT_WINDOW_1 + unit - 1);
    window.SetColorTable(m_pColours);
    window.SetPens(m_unitPens, &m_noisePen);
    window.SetUnitMask(1u << unit);
    window.SetToolTipUnit(unit);
    display::CHistogramWnd& histogram = Histogram(unit);
    ReplaceWindowControl(*this, histogram, IDC_HISTOGRAM_1 + unit - 1);
    histogram.SetBkColor(display::TableColour(m_pColours, 48));
    histogram.SetBarColor(display::TableColour(m_pColours, 58 + unit - 1));
    histogram.SetBinWidth(25);
    histogram.SetHistoryLength(100);
  }
  // The template's own edit control stays and its messages go through m_editThreshold, which also
  // receives the plus and minus characters that the threshold commands send.
  m_editThreshold.SubclassDlgItem(IDC_THRESHOLD, this);
}

void CDlgSingle::InitControls() {
  Slider(IDC_SPIKE_RANGE)->SetRange(0, 22);
  Slider(IDC_CONT_RANGE)->SetRange(0, 16);
  Slider(IDC_LNC_RANGE)->SetRange(0, 16);
  Slider(IDC_ZOOM)->SetRange(1, 20);
  for (int id : {IDC_SPIKE_RANGE, IDC_CONT_RANGE, IDC_LNC_RANGE, IDC_ZOOM}) Slider(id)->SetPageSize(1);
  Slider(IDC_ZOOM)->SetPos(m_settings.zoom);
  Slider(IDC_ISI_BIN)->SetRange(0, 7);
  Slider(IDC_ISI_BIN)->SetPageSize(1);
  Slider(IDC_ISI_BIN)->SetPos(1);
  // The pump's count and the list's selection are set separately and have to agree; both start at
  // 100.
  m_pump.spikesToShow = 100;
  for (const display::ListEntry& entry : display::SpikesToShowEntries()) {
    // The row is taken from AddString, not counted, because a sorted list may insert the text
    // elsewhere. The value travels as item data, so the wording can change freely.
    const int row = Combo(IDC_SPIKES_TO_SHOW)->AddString(entry.text.c_str());
    Combo(IDC_SPIKES_TO_SHOW)->SetItemData(row, entry.data);
  }
  SelectByData(IDC_SPIKES_TO_SHOW, 100);
  for (const display::ListEntry& entry : display::DisplayFilterEntries()) {
    const int row = Combo(IDC_DISPLAY_FILTER)->AddString(entry.text.c_str());
    Combo(IDC_DISPLAY_FILTER)->SetItemData(row, entry.data);
  }
  Combo(IDC_DISPLAY_FILTER)->SetCurSel(0);
  // The line noise controls belong to the configuration layout alone, so the compact one must not
  // touch them.
  if (m_bConfiguration) {
    struct Entry {
      const char* text;
      uint32_t data;
    };
    for (Entry e : {Entry{"Soft Synch", 2}, Entry{"NSPIF Synch", 1}}) {
      const int row = Combo(IDC_LNC_MODE)->AddString(e.text);
      Combo(IDC_LNC_MODE)->SetItemData(row, e.data);
    }
    // The data is the time in milliseconds: "1s" is 1000 and "60s" is 60000. "inst" is 0, and
    // "hold" has a value far above the others.
    for (Entry e : {Entry{"inst", 0}, Entry{"1s", 1000}, Entry{"10s", 10000}, Entry{"30s", 30000}, Entry{"60s", 60000},
                    Entry{"hold", 1000000}}) {
      const int row = Combo(IDC_LNC_RATE)->AddString(e.text);
      Combo(IDC_LNC_RATE)->SetItemData(row, e.data);
    }
    CheckDlgButton(IDC_LNC_ENABLE, 0);
    GetDlgItem(IDC_LNC_RATE)->EnableWindow(FALSE);
    GetDlgItem(IDC_LNC_MODE)->EnableWindow(FALSE);
  }
  const CRect preview = RectOf(IDC_PREVIEW);
  ShowContinuousSpans(preview.Width(), preview.Height());
}

void CDlgSingle::FillLists() {
  // The compact layout has no filter and sampling lists to fill.
  if (!m_bConfiguration) return;
  FillFilterLists();
  FillSamplingList();
}

void CDlgSingle::RegisterWorkspace() {
  CRect place;
  GetWindowRect(&place);
  // Passes the current channel and the outer window rectangle. OnWidgetEvent calls this again
  // after a move, so the entry follows the window.
  m_workspace.Register(kLauncherId, int32_t(GetChannel()), place.left, place.top, place.right, place.bottom);
}

// ---- the data path ----

LRESULT CDlgSingle::OnUser(WPARAM code, LPARAM) {
  // Without the main program there is no more data to show, so the window closes as if the
  // operator had closed it, settings included.
  if (code == qzRESULT_NO_MAIN_PROGRAM) {
    m_dataThread.ClearPending();
    CloseWindow();
    return 0;
  }
  // A post can still arrive while the window is closing; it is not drained then, but the pending
  // mark is cleared for every code.
  if (code == qzRESULT_OK && !m_bClosing) m_reader.Drain(m_pump);
  m_dataThread.ClearPending();
  return 0;
}

// The cached spikes are sorted again before the repaint, and RDW_UPDATENOW paints before the call
// returns, so spikes drawn next land on the fresh picture.
void CDlgSingle::RestartAllUnitsWindow() {
  ResortCache();
  m_wndAllUnits.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Window 0 is the one with all units, 1 to 5 are the unit windows; ClearIdleWindow uses the same
// numbers. The unit is passed separately because it may differ from the window.
void CDlgSingle::DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) {
  if (window == 0)
    m_wndAllUnits.DrawSpike(&spike, unit);
  else
    UnitWindow(window).DrawSpike(&spike, unit);
}

void CDlgSingle::ClearIdleWindow(int window) {
  CWnd& target = window == 0 ? static_cast<CWnd&>(m_wndAllUnits) : UnitWindow(window);
  target.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgSingle::AddPreview(const qzPKT_PREVIEW& preview, bool slowUpdate) {
  m_wndStrip.AddPreview(&preview, slowUpdate);
  m_wndPreview.AddPreview(&preview, slowUpdate);
}

void CDlgSingle::AddLncPreview(const qzPKT_LNC_PREVIEW& preview) {
  uint32_t frequency = 0, refChan = 0, globalMode = 0;
  // The channel's instrument counts from 0 and the library's processors from 1, hence the added 1.
  // The frequency stays 0 if the call does not fill it.
  qzGetLncParameters(m_pump.Channel().instrument + 1u, &frequency, &refChan, &globalMode, 0);
  m_wndPreview.AddLncPreview(&preview, 30000, frequency);
}

void CDlgSingle::RequestPreviews() { qzRequestPreview(GetChannel(), 0x83, 0); }

void CDlgSingle::FollowSelection(uint32_t channel) {
  // Of several windows with this title only the first follows.
  const auto first = platform::FindTopLevelWindow(GetWindowText().c_str());
  if (!first || HWND(*first) != m_hWnd) return;
  // A channel that the tool bar's list does not hold gives -1 and is ignored, so the window keeps
  // its channel.
  if (m_wndToolBar.SelectItemData(int(channel)) == uint64_t(-1)) return;
  // Selecting the current channel again must not reload it.
  if (channel != GetChannel()) SwitchChannel(channel);
}

void CDlgSingle::UpdateNoiseBoundary(const float centre[3], const float axes[3][3]) {
  m_wndFeatureSpace.UpdateNoiseBoundary(centre, axes);
  // Switching to the channel already shown reloads its state, so the other displays take up the
  // new boundary too.
  SwitchChannel(GetChannel());
}

// The scale label, the local classification and the re-sort follow the new spike length.
void CDlgSingle::ShowSpikeLengthReport(const std::string& text) {
  uint32_t pretrigger = 0;
  // The members are filled before ShowSpikeRange runs, since the scale label depends on the new
  // length. The pump gets its own copy for sorting.
  qzGetSpikeLength(&m_nSpikeLength, &pretrigger, &m_nSampleRate, 0);
  m_pump.spikeLength = int(m_nSpikeLength);
  ShowSpikeRange(m_nSpikeDispMax, false);
  SetDlgItemText(IDC_SPIKE_LENGTH, text.c_str());
}

LRESULT CDlgSingle::OnFeatureProgress(WPARAM done, LPARAM total) {
  CString text = " ";
  // Zero for both numbers means that collecting has ended, and a blank replaces the text.
  // Otherwise 20 and 100 give "Collecting Waveforms... 20 of 100".
  if (done != 0 || total != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Collecting Waveforms... %d of %d", int(done), int(total));
    text = line;
  }
  // Every frame of the feature space reports; the status bar is repainted only for news.
  if (GetStatusBar().GetPaneText(0) == text) return 0;
  DisplayMessage(text, 0);
  return 0;
}

// ---- commands ----

LRESULT CDlgSingle::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Made before the message is handled and kept until the end, so it spans whatever the handler
  // requests. TellUnsentRequestsAfter must follow the handling; its callback puts the stored
  // channel back into the controls.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialogTools::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { ShowStoredChannel(); }});
  return result;
}

// Sorts commands by notification code first and by control second. An id that no branch knows
// falls through to the base class, so a new control needs its case under the code that it sends.
BOOL CDlgSingle::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && id == IDC_THRESHOLD) {
    OnThresholdTyped();
    return TRUE;
  }
  if (code == EN_CHANGE && id == IDC_RMS_FACTOR) {
    OnFactorChanged();
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case IDC_SORTING_METHOD: OnSortingMethod(); return TRUE;
      case IDC_SPIKE_FILTER: SendOptionsFromBoxes(); return TRUE;
      case IDC_DISPLAY_FILTER: OnDisplayFilter(); return TRUE;
      case IDC_SPIKES_TO_SHOW: OnSpikesToShow(); return TRUE;
      case IDC_CONT_FILTER:
      case IDC_SAMPLING_RATE: OnSamplingChanged(); return TRUE;
      case IDC_LNC_MODE:
      case IDC_LNC_RATE: OnLncChanged(false); return TRUE;
      default: break;
    }
  }
  if (code == BN_CLICKED) {
    // The define and delete buttons have consecutive ids, and the offset gives the unit:
    // IDC_DEFINE_1 + 2 is unit 3. The ids must stay in one run of five each.
    if (id >= IDC_DEFINE_1 && id < IDC_DEFINE_1 + 5) {
      OnDefine(id - IDC_DEFINE_1 + 1);
      return TRUE;
    }
    if (id >= IDC_DELETE_1 && id < IDC_DELETE_1 + 5) {
      OnDelete(id - IDC_DELETE_1 + 1);
      return TRUE;
    }
    switch (id) {
      case IDC_DEFINE_ALL: OnDefineAll(); return TRUE;
      case IDC_DELETE_ALL: OnDeleteAll(); return TRUE;
      case IDC_CLEAR: OnClear(); return TRUE;
      case IDC_EXTRACT_SPIKES:
      case IDC_REJECT_ARTIFACTS:
      case IDC_REJECT_CLIPPED:
      case IDC_ALIGN_PEAKS: SendOptionsFromBoxes(); return TRUE;
      case IDC_ONLINE_CLASSIFICATION:
        // The pump learns of the change before the options go out, so local sorting follows the
        // box at once.
        m_pump.classifyWhileEditing = IsDlgButtonChecked(IDC_ONLINE_CLASSIFICATION) != 0;
        SendOptionsFromBoxes();
        return TRUE;
      // Changes how this window sorts; nothing is sent to the instrument.
      case IDC_RESORT: m_bLocalResort = IsDlgButtonChecked(IDC_RESORT) != 0; return TRUE;
      case IDC_AUTO_THRESHOLD: OnAutoThreshold(); return TRUE;
      case IDC_RMS_ESTIMATE: OnRmsEstimate(); return TRUE;
      case IDC_LNC_ENABLE: OnLncChanged(false); return TRUE;
      case IDC_LNC_APPLY: OnLncChanged(true); return TRUE;
      case IDC_UNIT_MAPPING: OnUnitMapping(); return TRUE;
      case IDC_BUILD_PCA: qzRecalcPca(m_pump.Channel().instrument + 1u, m_pump.Channel().local, 0); return TRUE;
      case IDC_CLUSTER: OnCluster(); return TRUE;
      case IDC_DUP_BOUNDARY: OnDupBoundary(); return TRUE;
      case IDC_FEATURE_OPTIONS: OnFeatureOptions(); return TRUE;
      case IDC_AUTO_FIT:
        // Checking the box fits the view once; clearing it leaves the zoom as it is.
        if (IsDlgButtonChecked(IDC_AUTO_FIT)) m_wndFeatureSpace.ZoomToFitData();
        return TRUE;
      default: break;
    }
  }
  // BN_CLICKED is 0 as well, so menu commands also pass the block above. They are told apart by
  // lParam, which holds the control's window for a button and 0 for a menu.
  if (code == 0 && lParam == 0) {
    if (id == int(optiform::ID_APP_ABOUT)) {
      CDlgAbout about(this);
      about.DoModal();
      return TRUE;
    }
    if (id == int(ID_THRESHOLD_UP) || id == int(ID_THRESHOLD_DOWN)) {
      // The command is turned into a typed character, so a threshold step takes the same path as a
      // plus or minus typed in the box.
      m_editThreshold.SendMessage(WM_CHAR, id == int(ID_THRESHOLD_UP) ? '+' : '-', 1);
      return TRUE;
    }
  }
  return CDialogTools::OnCommand(wParam, lParam);
}

void CDlgSingle::OnSysCommand(UINT id, LPARAM lParam) {
  if (IsAboutEntry(id)) {
    CDlgAbout about(this);
    about.DoModal();
    return;
  }
  CDialogTools::OnSysCommand(id, lParam);
}

BOOL CDlgSingle::PreTranslateMessage(MSG* msg) {
  // The high bit tells that Ctrl is down now. The keys are taken here, before the focused control
  // sees them, so Ctrl with an arrow changes the channel even from an edit box or a slider.
  if (msg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (msg->wParam == VK_RIGHT) {
      OnIncrementChannel();
      return TRUE;
    }
    if (msg->wParam == VK_LEFT) {
      OnDecrementChannel();
      return TRUE;
    }
  }
  return CDialogTools::PreTranslateMessage(msg);
}

// Enter applies a typed threshold, as leaving the box does, and keeps the window open.
void CDlgSingle::OnOK() {
  if (const CWnd* focus = GetFocus(); focus && focus->m_hWnd == m_editThreshold.m_hWnd) OnThresholdTyped();
}

void CDlgSingle::OnTimer(UINT_PTR id) {
  // Timers repeat until they are killed; killing first makes each of them fire once, even if the
  // work below runs the event loop.
  KillTimer(id);
  if (id == kRebuildListTimer) BuildChannelList(GetChannel());
  if (id == kReloadOptionsTimer) ShowSpikeOptions(SpikeOptions());
}

bool CDlgSingle::OnWidgetEvent(QEvent* event) {
  // The number is 0 until the workspace is registered, so early moves do not create an entry.
  if (event->type() == QEvent::Move && m_workspace.Number() != 0) RegisterWorkspace();
  return CDialogTools::OnWidgetEvent(event);
}

// ---- closing ----

void CDlgSingle::CloseWindow() {
  // OnCancel sets the flag, so a second request during the close, such as another post without a
  // main program, ends here.
  if (m_bClosing) return;
  SaveSettings();
  OnCancel();
}

void CDlgSingle::OnClose() { CloseWindow(); }

void CDlgSingle::OnCancel() {
  if (m_bClosing) return;
  // The flag goes up first, which stops OnUser from draining and keeps this from running twice.
  // The settings are saved while the controls and windows still exist, before the base class ends
  // the dialog.
  m_bClosing = true;
  m_pump.StopRmsEstimate();
  // The thread posts to this window: it ends before the window does.
  m_dataThread.Stop();
  m_workspace.Release();
  SaveSettings();
  CDialogTools::OnCancel();
}

void CDlgSingle::OnDestroy() {
  // Covers a window that is destroyed without OnCancel. After a normal close both calls run a
  // second time, so they have to tolerate that.
  m_dataThread.Stop();
  m_workspace.Release();
  CDialogTools::OnDestroy();
}

// ---- settings ----

void CDlgSingle::RestoreSettings() {
  // The saved flags are added to those already set; a flag that is set by now is not cleared.
  m_nViewFlags |= m_settings.unitFlags;
  // Unit 0 or less means that no unit was saved. The selected unit must be set before the
  // boundaries are loaded.
  if (m_settings.selectedUnit > 0) {
    m_nSelectedUnit = m_settings.selectedUnit;
    m_wndFeatureSpace.LoadUnitBoundaries();
  }
  SetShowClassification(m_settings.sort);
  SetShowContinuous(m_settings.continuous);
  ShowClassification();
  ShowContinuous();
  if (!m_settings.sort) m_wndAllUnits.SetHoopEditMask(0, FALSE);
  m_tabSpike.SetCurSel(0);
}

// After the menu is attached: the menu bar lies inside the window here, and the saved
// size includes it.
void CDlgSingle::RestorePlacement() {
  RestoreWindowPlacement(this, SW_SHOWNORMAL);
  // A workspace number from the command line overrides the placement just restored, provided that
  // a rectangle is stored under it.
  if (m_workspaceNumber) {
    const COvoProfile profile("Single", int(m_nInstance));
    if (const auto rect = single::ReadWorkspaceRect(profile, *m_workspaceNumber)) {
      const CRect outer(rect->left, rect->top, rect->right, rect->bottom);
      // Just the corner may be adjusted to the present monitors; the size stays. A saved 800 by
      // 600 window whose corner becomes (0, 0) gets the rectangle (0, 0, 800, 600).
      const CPoint corner = RestoredWindowCorner(outer, EnumMonitors()).value_or(outer.TopLeft());
      SetWindowRect(CRect(corner.x, corner.y, corner.x + outer.Width(), corner.y + outer.Height()));
    }
  }
}

void CDlgSingle::SaveSettings() {
  // Without a widget there is no position or zoom to read, and saving would replace good values.
  if (!GetWidget()) return;
  SaveWindowPosition(this);
  m_settings.unitFlags = m_nViewFlags;
  m_settings.sort = m_bShowClassification;
  m_settings.continuous = m_bShowContinuous;
  m_settings.zoom = m_wndFeatureSpace.GetZoomLevel();
  m_settings.persist = m_bPersist;
  m_settings.toolTip = m_bShowToolTip;
  m_settings.channel = int(GetChannel());
  single::SaveSingleSettings(m_nInstance, m_settings);
}

// ---- small helpers ----

void CDlgSingle::Show(int id, bool show) { ShowItem(*this, id, show); }
// Reading and moving both go through the scroller, so the rectangles from RectOf can be passed
// back to MoveTo in the same coordinates.
CRect CDlgSingle::RectOf(int id) const { return m_scroller.ItemRect(id); }
void CDlgSingle::MoveTo(int id, int x, int y, int width, int height) { m_scroller.MoveItem(id, x, y, width, height); }
int CDlgSingle::SelectedData(int id, int fallback) const { return ComboSelectedData(*this, id, fallback); }
void CDlgSingle::SelectByData(int id, uint32_t data) { ComboSelectData(*this, id, data, true); }

uint32_t CDlgSingle::SpikeOptions() const {
  // Asks the library on each call instead of keeping a copy, so the timer that reloads the options
  // shows the present state. The options stay 0 if the call does not fill them.
  uint32_t options = 0, filter = 0;
  qzGetAinpSpikeOptions(GetChannel(), &options, &filter, 0);
  return options;
}

uint32_t CDlgSingle::NTrodeGroup() const {
  // Group 0 is the result when the library reports none for the channel.
  uint32_t group = 0;
  qzGetChanNTrodeGroup(GetChannel(), &group, 0);
  return group;
}
