/*
 * Builds the main window around the cell view and carries commands between them. OnCreate makes
 * the view first, then the bars, and loads the settings last, because loading writes into both the
 * view and the clear-period list. Commands arrive in WindowProc and pass through OnFrameCommand,
 * which sends those it does not handle on to the view; the view reports back through the
 * IPanelFrame methods. On destroy the data thread stops first, then the settings are read out of
 * the still living view and stored.
 */
#include "Panel/MainFrame.h"

#include "ChannelGrid/core/GridChannels.h"
#include "Panel/PanelResource.h"
#include "Panel/core/PanelCommands.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzRecRing.h"

#include <algorithm>

namespace panel {
namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 250;
// The position in this list is the number given to SetCurSel and ChooseClearEntry, so the order
// must agree with ClearEntryFor: 0 is "2 sec", 4 is "Never".
const char* const kClearPeriodTexts[] = {"2 sec", "5 sec", "10 sec", "20 sec", "Never"};

}  // namespace

CMainFrame::CMainFrame(unsigned instance, std::vector<std::string> arguments)
    : m_instance(instance), m_arguments(std::move(arguments)), m_workspace(instance) {}

// Stops the thread before any member is torn down, also for a frame whose OnDestroy did not run.
CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopDataThread();
}

BOOL CMainFrame::CreateFrame() {
  return CreateEx(0, FrameTitle(int(m_instance)).c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0);
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  GetWidget()->setMinimumSize(kMinWidth, kMinHeight);
  const COvoApp* app = GetOvoApp();
  // Stands in when there is no application object; static, so a reference to it stays valid after
  // OnCreate returns.
  static const COvoProfile kNoApp("Panel", 0);
  const COvoProfile& profile = app ? static_cast<const COvoProfile&>(*app) : kNoApp;
  m_pView = std::make_unique<CPanelView>(profile, grid::ReadGridChannels(), *this);
  CRect client;
  GetClientRect(&client);
  // The tool bar does not exist yet, so a scale update during this call finds HasScaleText false
  // and does nothing.
  if (!m_pView->Create(this, client, ID_PANEL_VIEW)) return -1;
  if (!CreateBars() || !CreateToolbarControls()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, ID_PANEL_VIEW);
  LoadSettings();
  // Placement comes before registration, so the rectangle registered is the restored one.
  RestoreFramePlacement(this, m_arguments);
  RegisterWorkspace();
  // The view was created over the whole client area; now that the bars exist it gets what they
  // leave.
  Relayout();
  ShowChecks();
  m_pView->UpdateScaleDisplay();
  return 0;
}

BOOL CMainFrame::CreateBars() {
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  if (!m_levelBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), ID_LEVEL_BAR)) return FALSE;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  DockBarNextTo(&m_levelBar, &m_wndToolBar);
  return TRUE;
}

BOOL CMainFrame::CreateToolbarControls() {
  // Turns a button into a gap of the given width and returns its place for a control. The width
  // must be set before the rectangle is read.
  auto slot = [this](UINT id, int width) {
    const int index = m_wndToolBar.CommandToIndex(id);
    m_wndToolBar.SetButtonInfo(index, id, TBBS_SEPARATOR, width);
    CRect rect;
    m_wndToolBar.GetItemRect(index, &rect);
    return rect;
  };
  CRect rect = slot(ID_CLEAR_PERIOD, 70);
  // For a drop-down list this height includes the opened list, not just the closed box.
  rect.bottom = rect.top + 200;
  if (!m_clearPeriod.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, rect, &m_wndToolBar,
                            ID_CLEAR_PERIOD))
    return FALSE;
  for (const char* text : kClearPeriodTexts) m_clearPeriod.AddString(text);
  // The check style lets ShowChecks display these two as pressed.
  for (UINT id : {UINT(grid::ID_MAGNIFY_TOOL), ID_POPUP_LABELS_TOOL})
    m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(id), TBBS_CHECKBOX);
  rect = slot(ID_SCALE_TEXT_SLOT, 70);
  rect.OffsetRect(0, 3);
  if (!m_scaleText.Create("", WS_CHILD | WS_VISIBLE | SS_RIGHT, rect, &m_wndToolBar, IDC_SCALE_TEXT)) return FALSE;
  rect = slot(ID_SCALE_SLIDER, 100);
  rect.bottom = rect.top + 21;
  if (!m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, rect, &m_wndToolBar, ID_SCALE_SLIDER)) return FALSE;
  // Both ends count, so there is one slider position for each scale step.
  m_slider.SetRange(0, kScaleSteps - 1);
  m_slider.SetPageSize(1);
  return TRUE;
}

// Gives the instance's own section, or plain "General" without an application or when the section
// comes back empty.
std::string CMainFrame::GeneralSection() const {
  CString section;
  if (const COvoApp* app = GetOvoApp()) app->GetInstanceSection(section, "General");
  return section.empty() ? "General" : std::string(section);
}

void CMainFrame::LoadSettings() {
  const CWinApp* app = AfxGetApp();
  const std::string section = GeneralSection();
  auto read = [&](const char* key, int defaultValue) {
    return app ? int(app->GetProfileInt(section.c_str(), key, defaultValue)) : defaultValue;
  };
  PanelIntake& intake = m_pView->Intake();
  intake.SetClearTimer(ClearPeriodFromSetting(read("TimeToUpdate", 5)), read("UpdateTimer", 1) != 0);
  const std::optional<int> entry = ClearEntryFor(intake.ClearPeriod(), intake.ClearTimerOn());
  // A period without an entry of its own leaves the list with nothing selected.
  m_clearPeriod.SetCurSel(entry ? *entry : -1);
  grid::GridModel& model = m_pView->model();
  if (read("Selection", 1) != 1) {
    model.selectionOn = false;
    model.DeselectAll();
    m_pView->SyncCells();
  }
  m_pView->popupLabels = read("PopupLabel", 1) == 1;
  m_pView->magnify = read("Balloon", 0) == 1;
  // Magnify wins when both are stored as 1; the next save then writes PopupLabel as 0 unless the
  // user toggles it.
  if (m_pView->magnify) m_pView->popupLabels = false;
  m_pView->ApplyFontSetting(read("FontSize", 0));
}

void CMainFrame::SaveSettings() const {
  const CWinApp* app = AfxGetApp();
  if (!app || !m_pView) return;
  const std::string section = GeneralSection();
  const PanelIntake& intake = m_pView->Intake();
  app->WriteProfileInt(section.c_str(), "Selection", m_pView->model().selectionOn ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "PopupLabel", m_pView->popupLabels ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "Balloon", m_pView->magnify ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "TimeToUpdate", intake.ClearPeriod());
  app->WriteProfileInt(section.c_str(), "UpdateTimer", intake.ClearTimerOn() ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "FontSize", m_pView->FontIndex());
}

void CMainFrame::RegisterWorkspace() {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherPanel, -1, place.left, place.top, place.right, place.bottom);
}

// RepositionBars hands the room left by the bars to the view. The check is needed because OnSize
// can arrive before the view has a window.
void CMainFrame::Relayout() {
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, ID_PANEL_VIEW);
  if (m_pView && m_pView->IsWindow()) m_pView->ClearAllCells();
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Sizes that arrive before the first registration must not register a half-built window.
  if (m_workspace.Number() != 0) RegisterWorkspace();
  // Maximised as well as restored: the cells always fit the window.
  if (type != SIZE_MINIMIZED) Relayout();
}

void CMainFrame::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  if (m_workspace.Number() != 0) RegisterWorkspace();
}

void CMainFrame::OnSetFocus(CWnd*) {
  if (m_pView && m_pView->IsWindow()) m_pView->SetFocus();
}

void CMainFrame::OnHScroll(UINT code, UINT, CWnd* scrollBar) {
  // Acts at the end of a drag, so the positions passed on the way do not each change the channels'
  // scale.
  if (scrollBar == &m_slider && code == TB_ENDTRACK && m_pView) m_pView->OnScaleSlider(m_slider.GetPos());
}

void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopDataThread();
  // The position can be read only while the window exists, so the base call comes last.
  SaveWindowPosition(this);
  SaveSettings();
  m_workspace.Release();
  CWnd::OnDestroy();
}

// Levels above 3 are shown as 3, and UpdateWindow paints at once rather than waiting for the
// message queue.
void CMainFrame::ShowLoadLevel(unsigned level) {
  if (!m_levelBar.IsWindow()) return;
  m_levelBar.Update(qzLevelOfConcern(std::min(level, 3u)));
  m_levelBar.UpdateWindow();
}

void CMainFrame::SetScaleText(const std::string& text) { m_scaleText.SetWindowText(text.c_str()); }

void CMainFrame::MoveScaleSlider(int position) {
  m_slider.EnableWindow(TRUE);
  m_slider.SetPos(position);
}

void CMainFrame::ShowChecks() {
  if (!m_pView) return;
  CToolBarCtrl& bar = m_wndToolBar.GetToolBarCtrl();
  bar.CheckButton(grid::ID_MAGNIFY_TOOL, m_pView->magnify);
  // While magnify is on, popup labels show as off even if the view's flag is set.
  bar.CheckButton(ID_POPUP_LABELS_TOOL, !m_pView->magnify && m_pView->popupLabels);
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, m_wndStatusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
}

void CMainFrame::OnFrameCommand(UINT id) {
  switch (id) {
    case ID_APP_EXIT:
      PostMessage(WM_CLOSE);
      break;
    case ID_APP_ABOUT: {
      CDlgAbout about;
      about.DoModal();
      break;
    }
    case ID_VIEW_STATUS_BAR:
      m_wndStatusBar.ShowWindow(m_wndStatusBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
      Relayout();
      break;
    default:
      // Sent, not posted: the view has finished the command when WindowProc calls ShowChecks.
      if (m_pView) m_pView->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
      break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested first, so that other notifications of the list end here and are not taken for commands.
  if (message == WM_COMMAND && LOWORD(wParam) == ID_CLEAR_PERIOD) {
    if (HIWORD(wParam) == CBN_SELCHANGE && m_pView) m_pView->ChooseClearEntry(m_clearPeriod.GetCurSel());
    return 0;
  }
  // BN_CLICKED is 0, so this takes menu choices and button clicks; notifications with a higher
  // code go to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    OnFrameCommand(LOWORD(wParam));
    ShowChecks();
    return 0;
  }
  // EndNow posts this message, so the window is destroyed outside the view's data message.
  if (message == WM_END_NOW) {
    DestroyWindow();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace panel
