/*
 * Builds the main window around the view, routes commands and focus to it, and keeps its settings
 * and window place between runs. OnCreate makes the view, then the bars, then applies the stored
 * settings, and sets m_bMade only at its end; OnDestroy saves nothing without that flag. Commands
 * arrive in WindowProc, which sends three of them to OnFrameCommand and the rest to the view, then
 * brings the check marks up to date. Unattended runs neither restore nor save the window place and
 * do not register in the workspace.
 */
#include "Ohmsweep/MainFrame.h"

#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

#include <QWidget>

#include <algorithm>

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};

}  // namespace

CMainFrame::CMainFrame(const COvoProfile& profile, const ohmsweep::RunWords& words)
    : profile_(profile), words_(words) {}

CMainFrame::~CMainFrame() {
  // OnDestroy stops the thread too; this covers a frame deleted without having gone through it.
  if (m_pView) m_pView->StopDataThread();
}

std::string CMainFrame::Title(int instance, bool patientCable) {
  std::string title = kTitle;
  // Instance 2 with the patient cable gives kTitle followed by "\Instance2 - Patient Cable";
  // instance 0 gets no instance part.
  if (instance != 0) title += "\\Instance" + std::to_string(instance);
  return title + (patientCable ? " - Patient Cable" : " - Halvix Family");
}

BOOL CMainFrame::CreateFrame() {
  CString type;
  profile_.GetGlobalProfileString(type, "", "ImpedanceType", "Halvix");
  // Only the exact value "PatientCable" selects that title; any other setting gives the family
  // title.
  const std::string title = Title(profile_.GetInstance(), std::string(type) == "PatientCable");
  // OnCreate runs inside this call, so a -1 from it comes back as FALSE.
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 760, 560), nullptr, 0);
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  m_pView = std::make_unique<CViewOhmsweep>(profile_, words_, grid::ReadGridChannels(0));
  // On failure m_pView stays set, so that the caller can still ask the view's session why the
  // start was refused.
  if (!m_pView->Create(this, CRect(0, 0, 0, 0), AFX_IDW_PANE_FIRST)) return -1;
  if (!CreateBars()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  m_pView->onLoadLevel = [this](unsigned level) { ShowLoadLevel(level); };
  LoadSettings();
  if (!words_.Unattended()) RestoreWindowPlacement(this);
  // An unattended run is the main program's, not a window of the operator's workspace.
  if (!words_.Unattended()) {
    // Read after RestoreWindowPlacement, so that the workspace gets the restored place and not the
    // default one.
    CRect place;
    GetWindowRect(&place);
    m_workspace.Register(kLauncherOhmsweep, -1, place.left, place.top, place.right, place.bottom);
  }
  CRect client;
  GetClientRect(&client);
  // Lays everything out once more now that both the view and the bars exist.
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  ShowChecks();
  m_pView->SetFocus();  // the selection keys go to the grid
  m_bMade = true;
  return 0;
}

BOOL CMainFrame::CreateBars() {
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  // The check box style lets these two buttons stay pressed, as ShowChecks sets them.
  for (UINT id : {UINT(grid::ID_HOLD), UINT(grid::ID_MAGNIFY_TOOL)})
    m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(id), TBBS_CHECKBOX);
  if (!m_levelBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), ID_LEVEL_BAR)) return FALSE;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  DockBarNextTo(&m_levelBar, &m_wndToolBar);
  return TRUE;
}

void CMainFrame::ShowLoadLevel(unsigned level) {
  if (!m_levelBar.IsWindow()) return;
  // Levels above 3 are shown as 3, so 7 becomes 3.
  m_levelBar.Update(qzLevelOfConcern(std::min(level, 3u)));
  // Paints at once instead of waiting for the next paint message.
  m_levelBar.UpdateWindow();
}

void CMainFrame::ShowChecks() {
  if (!m_pView) return;
  CToolBarCtrl& bar = m_wndToolBar.GetToolBarCtrl();
  bar.CheckButton(grid::ID_HOLD, m_pView->hold);
  bar.CheckButton(grid::ID_MAGNIFY_TOOL, m_pView->magnify);
  // Whether the bar is switched on, also before the frame is shown.
  const bool barOn = m_wndStatusBar.GetWidget() && !m_wndStatusBar.GetWidget()->isHidden();
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, barOn ? MF_CHECKED : MF_UNCHECKED);
}

void CMainFrame::OnSetFocus(CWnd*) {
  if (m_pView && m_pView->IsWindow()) m_pView->SetFocus();
}

void CMainFrame::LoadSettings() {
  CString section;
  profile_.GetInstanceSection(section, "General");
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // Selection is on by default. Any stored value other than 1 switches it off and also clears what
  // is selected, so no selection is left that the user could not change.
  if (app->GetProfileInt(section, "Selection", 1) != 1) {
    m_pView->model().selectionOn = false;
    m_pView->model().DeselectAll();
  }
  m_pView->popupLabels = app->GetProfileInt(section, "PopupLabel", 1) == 1;
  m_pView->magnify = app->GetProfileInt(section, "Balloon", 0) == 1;
  // Needed last, to carry the changed model and flags over to the cells.
  m_pView->SyncCells();
}

void CMainFrame::SaveSettings() {
  CString section;
  profile_.GetInstanceSection(section, "General");
  CWinApp* app = AfxGetApp();
  if (!app || !m_pView) return;
  app->WriteProfileInt(section, "Selection", m_pView->model().selectionOn ? 1 : 0);
  app->WriteProfileInt(section, "PopupLabel", m_pView->popupLabels ? 1 : 0);
  app->WriteProfileInt(section, "Balloon", m_pView->magnify ? 1 : 0);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Gives the view the area left by the bars, so it must come before the cells are placed within
  // the view.
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  if (m_pView && m_pView->created && type != SIZE_MINIMIZED) m_pView->RepositionCells();
}

void CMainFrame::OnClose() {
  // The view may refuse, and the window and its workspace entry then stay.
  if (m_pView && !m_pView->QueryClose()) return;
  m_workspace.Release();
  DestroyWindow();
}

void CMainFrame::OnDestroy() {
  // The thread is stopped before anything is saved or torn down. The place is saved while the
  // window still exists, hence before the base call.
  if (m_pView) m_pView->StopDataThread();
  if (m_bMade && !words_.Unattended()) SaveWindowPosition(this);
  if (m_bMade) SaveSettings();
  // Repeated from OnClose because the window can also be destroyed directly, as ExitInstance does.
  m_workspace.Release();
  CWnd::OnDestroy();
}

void CMainFrame::OnFrameCommand(UINT id) {
  switch (id) {
    // Posted, not sent, so that closing begins only after WindowProc has finished this command and
    // its ShowChecks.
    case ID_APP_EXIT: PostMessage(WM_CLOSE); break;
    case ID_APP_ABOUT: {
      CDlgAbout about;
      about.DoModal();
      break;
    }
    case ID_VIEW_STATUS_BAR: {
      m_wndStatusBar.ShowWindow(m_wndStatusBar.GetWidget()->isHidden() ? SW_SHOW : SW_HIDE);
      CRect client;
      GetClientRect(&client);
      // Showing or hiding the bar does not change the frame's size, so the layout is run by hand
      // to give or take its strip.
      OnSize(SIZE_RESTORED, client.Width(), client.Height());
      break;
    }
    default: break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, so this takes menu choices and button clicks; notifications with a higher
  // code go on to CWnd.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (id == ID_APP_EXIT || id == ID_APP_ABOUT || id == ID_VIEW_STATUS_BAR) OnFrameCommand(id);
    else if (m_pView) m_pView->OnViewCommand(id);
    // Any command may have changed hold, magnify or the status bar.
    ShowChecks();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}
