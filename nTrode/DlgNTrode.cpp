// NTrode's window: construction, the data path, commands, closing and settings.

#include "nTrode/DlgNTrode.h"

#include "Single/display/core/PreviewColumns.h"
#include "Single/display/core/UnitControls.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/app/UnsentRequests.h"
#include "instlib/qzLib.h"
#include "nTrode/core/NTrodeRequests.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Icons.h"
#include "platform/ui/ReplaceControl.h"
#include "platform/ui/StringTable.h"

#include <QWidget>

namespace {

// The constructor passes the length as a literal 4, so an added or removed pane needs that number
// changed too.
constexpr UINT kIndicators[] = {ID_SEPARATOR, IDS_CHANNEL_PANE, IDS_TIME_PANE, IDS_VALUE_PANE};

// Called while the base class is being constructed, before any member of the dialog exists.
// Registering here ensures that the resources are known by the time the base receives the
// template.
const DialogTemplate& Template() {
  RegisterNTrodeResources();
  return NTrodeTemplate();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNTrode, CDialogTools)
  ON_MESSAGE(WM_USER, &CDlgNTrode::OnUser)
  ON_MESSAGE(CScopeSlider::kMarkerMessage, &CDlgNTrode::OnScopeMarker)
  ON_MESSAGE(CDlgNTrode::kZoomMessage, &CDlgNTrode::OnPlotZoom)
END_MESSAGE_MAP()

CDlgNTrode::CDlgNTrode(int requested, unsigned instance)
    : CDialogTools(Template(), nullptr, kIndicators, 4),
      m_nInstance(instance),
      m_nRequested(requested),
      m_workspace(0) {
  const COvoProfile profile("NTrode", int(instance));
  profile.GetGlobalProfileString(m_strCartType, "", "CartType", "Meridane");
  m_wndToolBar.m_bShowNTrodeProperties = m_wndToolBar.m_bShowChannelProperties = 1;
  m_wndToolBar.m_bShowToolTip = m_wndToolBar.m_bShowContinuous = 1;
}

// Stops the thread once more for a window that went without OnCancel or OnDestroy. The options
// window is a shared instance that may not exist, hence the null check.
CDlgNTrode::~CDlgNTrode() {
  m_dataThread.Stop();
  if (display::CDlgGLOptions* options = display::CDlgGLOptions::Instance()) options->DestroyWindow();
}

BOOL CDlgNTrode::OnInitDialog() {
  CDialogTools::OnInitDialog();
  GetWidget()->setMinimumSize(0, 0);
  GetWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  AppendAboutEntry(*this, LoadResourceString(IDS_ABOUTBOX).c_str());
  m_settings = ntrode::LoadNTrodeSettings(m_nInstance);
  m_hIcon = LoadIcon(IDR_NTRODE);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The colour table comes first, because the pens below and the display windows take their
  // colours from it.
  qzGetColorTable(&m_pColours, 0);
  m_titleFont.CreateFont(-6, -6, 0, 0, 100, 0, 0, 0, 0, 5, 0, 2, 2, "FrameFont");
  // Pen 0 is for unclassified spikes and pens 1 to 5 for the units, following the order of the
  // table's entries from kColourUnclassified on.
  for (int unit = 0; unit < 6; ++unit)
    m_unitPens[unit] = CPen(PS_SOLID, 1, display::TableColour(m_pColours, display::kColourUnclassified + unit));
  m_noisePen = CPen(PS_SOLID, 1, display::TableColour(m_pColours, display::kColourNoise));
  // Needs the pens and the title font made above, since it hands their addresses to the spike
  // windows. InitControls has to follow, as it sets the zoom level of the plots created here.
  CreateDisplayWindows();
  InitControls();
  // The size at start is the smallest the window takes (less the continuous part while
  // that is hidden).
  CRect client;
  GetClientRect(&client);
  m_minimumClient = {client.Width(), client.Height()};
  SetShowContinuous(m_settings.continuous);
  SetShowToolTip(m_settings.toolTip);
  ShowToolTip(m_settings.toolTip);
  ChannelChanged(uint64_t(int64_t(BuildNTrodeList(m_nRequested))));
  m_wndScope.SetBackgroundColor(RGB(240, 240, 240));
  m_wndScope.ShowMarker1(1);
  m_wndScope.SetMarker1Color(RGB(240, 20, 20));
  // The cameras are restored once the plots have their size and their move to the 2-D
  // view has ended, however long that takes on a busy machine: a pan computed before
  // would miss the corner.
  SetTimer(kCameraTimer, 100);
  // Started only now because its messages lead to drawing in the windows made above.
  m_dataThread.Start(m_hWnd, 0);
  InitMenu();
  ShowContinuous();
  // After the menu is attached (the menu bar lies inside the window here, and the saved
  // size includes it) and the continuous part is applied (the saved size has it or not).
  RestoreWindowPlacement(this, SW_SHOWNORMAL);
  // Comes after the placement is restored, because it registers the rectangle the window has at
  // that moment.
  RegisterWorkspace();
  return TRUE;
}

// Puts the display windows in the place of the template's controls and gives each its starting
// state. The colours, pens and title font must be ready, and the plots report to this dialog as
// their listener.
void CDlgNTrode::CreateDisplayWindows() {
  const COLORREF ground = display::TableColour(m_pColours, display::kColourBackground);
  const BYTE background[3] = {GetRValue(ground), GetGValue(ground), GetBValue(ground)};
  for (int k = 0; k < ntrode::kPlotCount; ++k) {
    display::COpenGLControl& plot = m_wndPlots[size_t(k)];
    plot.SetBackgroundColor(background);
    if (m_pColours) plot.SetColorTable(m_pColours->colors);
    plot.m_pListener = this;
    // The plot's index, not its dialog id, so that the listener can tell the plots apart.
    plot.m_nControlId = k;
    ReplaceWindowControl(*this, plot, kPlotControls[k]);
    plot.SetSelectedUnit(-1);
    plot.Set2DView();
    // Only the first plot starts as the active one.
    plot.SetActiveFrame(k == 0);
  }
  ReplaceWindowControl(*this, m_wndPreview, IDC_PREVIEW);
  m_wndPreview.SetColorTable(m_pColours);
  for (int k = 0; k < ntrode::kMaxSites; ++k) {
    display::CSpkEditDisp& window = m_wndSpikes[size_t(k)];
    // The index is added to the first id, so the ids of the spike windows must stay consecutive
    // and number at least kMaxSites.
    ReplaceWindowControl(*this, window, IDC_SPIKE_WINDOW_1 + k);
    window.SetColorTable(m_pColours);
    window.SetPens(m_unitPens, &m_noisePen);
    window.ShowThreshold(TRUE);
    window.SetArrowMode(TRUE);
    window.ShowGrid(TRUE);
    window.SetTitleFont(&m_titleFont);
    // Channel 0 stands for no channel; OnScopeMarker passes such a window on as channel 0.
    window.SetChannel(0);
  }
  ReplaceWindowControl(*this, m_wndScope, IDC_SCOPE_SLIDER);
}

// Fills the lists and sliders, selects the rows that match the loaded settings and then applies
// them. The settings must therefore be loaded and the display windows created before this runs.
void CDlgNTrode::InitControls() {
  Slider(IDC_MAGNIFICATION)->SetRange(0, 22);
  // The middle of 0 to 22. The plots' zoom level and the shown magnification are set to the same
  // 11 in this method, and the three must agree.
  Slider(IDC_MAGNIFICATION)->SetPos(11);
  for (display::COpenGLControl& plot : m_wndPlots) plot.SetZoomLevel(11);
  Slider(IDC_SPIKE_RANGE)->SetRange(0, 22);
  Slider(IDC_CONT_RANGE)->SetRange(0, 16);
  for (int id : {IDC_SPIKE_RANGE, IDC_CONT_RANGE, IDC_MAGNIFICATION}) Slider(id)->SetPageSize(1);
  for (const ntrode::CountEntry& entry : ntrode::SpikeCountEntries()) {
    const int row = Combo(IDC_SPIKE_COUNT)->AddString(entry.text);
    Combo(IDC_SPIKE_COUNT)->SetItemData(row, DWORD_PTR(entry.value));
  }
  for (const ntrode::CountEntry& entry : ntrode::PointCountEntries()) {
    const int row = Combo(IDC_POINT_COUNT)->AddString(entry.text);
    // Goes through uint32_t so that the value is widened without its sign: a count of -1 would be
    // kept as 4294967295, not as 64 set bits.
    Combo(IDC_POINT_COUNT)->SetItemData(row, DWORD_PTR(uint32_t(entry.value)));
  }
  for (const display::ListEntry& entry : display::DisplayFilterEntries()) {
    const int row = Combo(IDC_UNIT_FILTER)->AddString(entry.text.c_str());
    Combo(IDC_UNIT_FILTER)->SetItemData(row, entry.data);
  }
  for (int unit = 1; unit <= 5; ++unit) {
    // Rows count from 0 and units from 1, so the item data carries the unit: row 2 reads "Unit3"
    // and holds 3.
    const int row = Combo(IDC_UNIT)->AddString(("Unit" + std::to_string(unit)).c_str());
    Combo(IDC_UNIT)->SetItemData(row, DWORD_PTR(unit));
  }
  for (const char* feature : {"Peak", "Valley (ABS)", "Amplitude"}) Combo(IDC_FEATURE)->AddString(feature);
  Combo(IDC_FEATURE)->SetCurSel(0);
  Combo(IDC_SPIKE_COUNT)->SetCurSel(ntrode::SpikeCountRow(m_settings.spikeCount));
  Combo(IDC_POINT_COUNT)->SetCurSel(ntrode::PointCountRow(m_settings.pointCount));
  Combo(IDC_UNIT_FILTER)->SetCurSel(0);
  Combo(IDC_UNIT)->SetCurSel(0);
  // Selecting a row from code sends no CBN_SELCHANGE, so the handlers are called by hand to bring
  // the display in line with the lists.
  OnSpikeCount();
  OnPointCount();
  OnUnitFilter();
  ShowMagnification(11);
  const CRect preview = RectOf(IDC_PREVIEW);
  ShowContinuousSpan(preview.Width(), preview.Height());
}

// One preview column per periodic preview, fifty a second, over the continuous strip of a
// preview of this size (the size the layout gives it: a hidden preview hears of it only
// when shown).
void CDlgNTrode::ShowContinuousSpan(int previewWidth, int previewHeight) {
  // A strip 325 columns wide gives 325 / 50.0 = 6.5, shown as "6.5 s"; the floating-point divisor
  // keeps the tenths that an integer division would drop.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s",
                display::CPrevDisp::PanelsFor(previewWidth, previewHeight).stripB.width / 50.0);
  SetDlgItemText(IDC_CONT_SPAN, text);
}

void CDlgNTrode::RegisterWorkspace() {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherId, m_members.number, place.left, place.top, place.right, place.bottom);
}

// ---- the data path ----

LRESULT CDlgNTrode::OnUser(WPARAM code, LPARAM) {
  // Without the main program there is nothing left to show, so the window closes itself by the
  // same path as its close box.
  if (code == qzRESULT_NO_MAIN_PROGRAM) {
    m_dataThread.ClearPending();
    CloseWindow();
    return 0;
  }
  // OnCancel sets m_bClosing before it stops the thread, so a message still queued at that point
  // draws nothing. ClearPending is called all the same.
  if (code == qzRESULT_OK && !m_bClosing) m_reader.Drain(m_pump);
  m_dataThread.ClearPending();
  return 0;
}

// Erases and repaints before returning, so spikes drawn next land on a clean window.
// ClearIdleWindow only marks its window and leaves the painting to the next paint message.
void CDlgNTrode::RestartWindow(int window) {
  m_wndSpikes[size_t(window)].RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgNTrode::DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) {
  m_wndSpikes[size_t(window)].DrawSpike(&spike, unit);
}

void CDlgNTrode::AddPlotPoints(const std::vector<ntrode::PlotPoint>& points) {
  // The plot number is used as an index without a check, so the sender must keep it within 0 and
  // kPlotCount - 1.
  for (const ntrode::PlotPoint& point : points) m_wndPlots[size_t(point.plot)].AddPoint(point.position, int(point.unit));
}

void CDlgNTrode::ClearIdleWindow(int window) { m_wndSpikes[size_t(window)].Invalidate(TRUE); }

void CDlgNTrode::RequestPreview() { qzRequestPreview(m_pump.FirstChannel(), 0x83, 0); }

void CDlgNTrode::AddPreview(const qzPKT_PREVIEW& preview, bool gridMark) { m_wndPreview.AddPreview(&preview, gridMark); }

// ---- commands ----

BOOL CDlgNTrode::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the control or menu id, the high word the notification code.
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case IDC_SPIKE_COUNT: OnSpikeCount(); return TRUE;
      case IDC_UNIT_FILTER: OnUnitFilter(); return TRUE;
      case IDC_FEATURE: OnFeature(); return TRUE;
      case IDC_POINT_COUNT: OnPointCount(); return TRUE;
      case IDC_UNIT:
        // Choosing a unit starts its definition at once, through the same OnDefine as the button.
        // The unit is stored first, so that OnDefine finds the new choice.
        m_nUnitToDefine = SelectedData(IDC_UNIT, 1);
        OnDefine();
        return TRUE;
      default: break;
    }
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_CLEAR: OnClear(); return TRUE;
      case IDC_DEFINE: OnDefine(); return TRUE;
      case IDC_DELETE: OnDelete(); return TRUE;
      case IDC_DELETE_ALL: OnDeleteAll(); return TRUE;
      case IDC_OPTIONS: OnOptions(); return TRUE;
      default: break;
    }
  }
  // BN_CLICKED is 0 as well, so a menu choice passes through the switch above first and arrives
  // here because its id is not listed there. A zero lParam tells it from a control, which sends
  // its handle.
  if (code == 0 && lParam == 0) {
    if (id == int(optiform::ID_APP_ABOUT)) {
      CDlgAbout about(this);
      about.DoModal();
      return TRUE;
    }
    if (id == int(ID_CLEAR_SPIKES)) {
      // Empties the spike windows only; the points in the plots stay.
      for (display::CSpkEditDisp& window : m_wndSpikes) {
        window.ClearSpikes();
        window.Invalidate(TRUE);
      }
      Invalidate(TRUE);
      return TRUE;
    }
  }
  return CDialogTools::OnCommand(wParam, lParam);
}

LRESULT CDlgNTrode::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Built before the message is handled and alive until the function returns, so it spans the
  // whole handling and the call after it. Moving it below the base call would leave the handler's
  // requests outside its life.
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialogTools::WindowProc(message, wParam, lParam);
  TellUnsentRequestsAfter(*this, message, wParam, {.showStoredValues = [this] { ShowStoredNTrode(); }});
  return result;
}

// The program applies the library's keypad table: plus and minus step through the n-trodes.
BOOL CDlgNTrode::PreTranslateMessage(MSG* msg) {
  // The keypad table is asked first, so a key it takes never reaches the control that has the
  // focus.
  return TranslateAccelerator(this, KeypadAccelerators(), msg) || CDialogTools::PreTranslateMessage(msg);
}

void CDlgNTrode::OnSysCommand(UINT id, LPARAM lParam) {
  // The entry was added to the system menu in OnInitDialog; other ids go on to the base class.
  if (IsAboutEntry(id)) {
    CDlgAbout about(this);
    about.DoModal();
    return;
  }
  CDialogTools::OnSysCommand(id, lParam);
}

// Enter keeps the window open.
void CDlgNTrode::OnOK() {
  // The base OnOK, which would end the dialog, is deliberately not called; only the focus moves.
  GetDlgItem(IDC_SPIKE_RANGE)->SetFocus();
  SetFocus();
}

void CDlgNTrode::OnTimer(UINT_PTR id) {
  // Makes each timer fire once. It is stopped before the work, because stopping it afterwards
  // would also end a timer that the work has just set again under the same id.
  KillTimer(id);
  if (id == kReevaluateTimer) {
    // Another program changed the n-trodes: what the window sends to follow is no change
    // of its operator's.
    const qzRepeatedRequests followsReports;
    // Must stay inside this block: followsReports lasts only to the closing brace, and requests
    // sent after it would count as the operator's.
    Reevaluate();
  }
  if (id == kCameraTimer) RestoreCamerasOnceStill();
  // 0 means that no switch is waiting, so a late timer does nothing.
  if (id == kSwitchRetryTimer && m_nPendingSwitch != 0) ChannelChanged(uint64_t(int64_t(m_nPendingSwitch)));
}

LRESULT CDlgNTrode::OnScopeMarker(WPARAM marker, LPARAM) {
  // Sends thresholds only while marker 1 is being dragged; a marker moved by the program or
  // another marker changes nothing.
  if (marker != 1 || m_wndScope.m_nDragging != 1) return 0;
  std::array<ntrode::ThresholdTarget, ntrode::kMaxSites> targets;
  for (int k = 0; k < ntrode::kMaxSites; ++k) {
    const int channel = m_wndSpikes[size_t(k)].GetChannel();
    // Every site keeps its own slot, even one without a channel. The geometry is passed by address
    // and belongs to the spike window, so it is used within this call only.
    targets[size_t(k)] = {channel > 0 ? uint32_t(channel) : 0u, &m_wndSpikes[size_t(k)].Geometry()};
  }
  ntrode::SendScopeThresholds(targets, m_wndScope.m_nMarker1Row, m_wndScope.m_rcMarker1.Height(), 0);
  return 0;
}

// ---- closing ----

void CDlgNTrode::CloseWindow() {
  if (m_bClosing) return;
  OnCancel();
}

void CDlgNTrode::OnClose() { CloseWindow(); }

void CDlgNTrode::OnCancel() {
  // Repeats the check in CloseWindow, because a dialog's cancel can also arrive directly, for
  // instance from Escape.
  if (m_bClosing) return;
  m_bClosing = true;
  // The thread posts to this window: it ends (joined) before the window does.
  m_dataThread.Stop();
  m_workspace.Release();
  // Reads the lists, the window's place and the cameras, so it must run while the window and its
  // controls still exist, before the base OnCancel.
  SaveSettings();
  for (display::COpenGLControl& plot : m_wndPlots) plot.ClearPoints();
  CDialogTools::OnCancel();
}

// Covers a window that is destroyed without OnCancel. After a normal close both calls run a second
// time, so Stop and Release must bear being repeated. Settings are not saved here.
void CDlgNTrode::OnDestroy() {
  m_dataThread.Stop();
  m_workspace.Release();
  CDialogTools::OnDestroy();
}

void CDlgNTrode::SaveSettings() {
  // Without a widget there is no place or selection to read, and the stored settings stay as they
  // were.
  if (!GetWidget()) return;
  SaveWindowPosition(this);
  m_settings.continuous = m_bShowContinuous;
  m_settings.toolTip = m_bShowToolTip;
  // Taken from the lists as they stand now, with 100 and 500 as fallbacks.
  m_settings.spikeCount = SelectedData(IDC_SPIKE_COUNT, 100);
  m_settings.pointCount = SelectedData(IDC_POINT_COUNT, 500);
  StoreCameras();
  // Comes last, since it writes m_settings as the lines above have filled it.
  ntrode::SaveNTrodeSettings(m_nInstance, m_settings);
}

// ---- small helpers ----

void CDlgNTrode::Show(int id, bool show) { ShowItem(*this, id, show); }
CRect CDlgNTrode::RectOf(int id) const { return ItemRect(*this, id); }
void CDlgNTrode::MoveTo(int id, int x, int y, int width, int height) { MoveItem(*this, id, x, y, width, height); }
int CDlgNTrode::SelectedData(int id, int fallback) const { return ComboSelectedData(*this, id, fallback); }
