/*
 * Builds the top-level window around the crosstalk view and carries messages between the two.
 * Creation makes the view first, then the bars, then loads the saved flags into the view, and ends
 * by marking the window as made. Menu and tool bar commands that the frame does not handle itself
 * are sent on to the view, and the check marks are refreshed from the view's state afterwards.
 * Closing is decided by the view's QueryClose: the window is destroyed once that returns true, and
 * until then a wizard page may still be running.
 */
#include "Crosstalk/MainFrame.h"

#include "ChannelGrid/core/GridChannels.h"
#include "Crosstalk/CrosstalkResource.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

#include <algorithm>

namespace crosstalk {
namespace {

// Posted by EndNow to the frame itself and handled in WindowProc, where it takes the same path as
// OnClose.
constexpr UINT kEndNow = WM_USER + 21;  // the main program has gone: end without asking
// The view is created with this id, and KeepBarsWhole and RepositionBars are given it as the pane
// that fills what the bars leave, so all three must use the same value.
constexpr UINT kViewId = 0xE900;        // the frame's first pane: the bars leave it the rest
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};

}  // namespace

CMainFrame::CMainFrame(bool background) : m_bBackground(background) {}

CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopMonitor();
}

BOOL CMainFrame::CreateFrame() {
  std::string title = kTitle;
  const COvoApp* app = GetOvoApp();
  // Instance 0 keeps the plain title; instance 2 gets "\Instance2" appended.
  if (app && app->GetInstance() != 0) title += "\\Instance" + std::to_string(app->GetInstance());
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, 0);
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  const COvoApp* app = GetOvoApp();
  // Static because the view keeps a reference to its profile, which must still be valid after this
  // method has returned.
  static const COvoProfile kNoApp("Crosstalk", 0);
  const COvoProfile& profile = app ? static_cast<const COvoProfile&>(*app) : kNoApp;
  m_pView = std::make_unique<CViewCrosstalk>(profile, grid::ReadGridChannels(), m_bBackground, *this);
  CRect client;
  GetClientRect(&client);
  if (!m_pView->Create(this, client, kViewId)) return -1;
  if (!m_bBackground) RestoreWindowPlacement(this);
  if (!CreateBars()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, kViewId);
  // A background test is the diagnostics chain's, not a window of the operator's workspace.
  if (!m_bBackground) {
    CRect place;
    GetWindowRect(&place);
    m_workspace.Register(kLauncherCrosstalk, -1, place.left, place.top, place.right, place.bottom);
  }
  // The order matters: LoadSettings writes into the view without testing for it, Relayout needs
  // the bars to exist, and ShowChecks reads the flags just loaded. m_bMade comes last, so a
  // creation that returned -1 earlier does not make OnDestroy overwrite the saved settings.
  LoadSettings();
  Relayout();
  ShowChecks();
  m_bMade = true;
  return 0;
}

std::string CMainFrame::GeneralSection() const {
  CString section;
  if (const COvoApp* app = GetOvoApp()) app->GetInstanceSection(section, "General");
  return section.empty() ? "General" : std::string(section);
}

void CMainFrame::LoadSettings() {
  const CWinApp* app = AfxGetApp();
  if (!app) return;
  const std::string section = GeneralSection();
  // A missing entry counts as 1, so selection starts on. Any other value than 1 turns it off, and
  // the cells are then synchronised with the emptied selection.
  if (app->GetProfileInt(section.c_str(), "Selection", 1) != 1) {
    m_pView->model().selectionOn = false;
    m_pView->model().DeselectAll();
    m_pView->SyncCells();
  }
  m_pView->popupLabels = app->GetProfileInt(section.c_str(), "PopupLabel", 1) == 1;
  m_pView->magnify = app->GetProfileInt(section.c_str(), "Balloon", 0) == 1;
}

void CMainFrame::SaveSettings() const {
  const CWinApp* app = AfxGetApp();
  if (!app || !m_pView) return;
  const std::string section = GeneralSection();
  app->WriteProfileInt(section.c_str(), "Selection", m_pView->model().selectionOn ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "PopupLabel", m_pView->popupLabels ? 1 : 0);
  app->WriteProfileInt(section.c_str(), "Balloon", m_pView->magnify ? 1 : 0);
}

BOOL CMainFrame::CreateBars() {
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  if (!m_levelBar.CreateEx(this, TBSTYLE_FLAT, style, CRect(), ID_LEVEL_BAR)) return FALSE;
  // The check box style lets the button stay pressed, which ShowChecks uses to show the view's
  // magnify flag.
  m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(grid::ID_MAGNIFY_TOOL), TBBS_CHECKBOX);
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  DockBarNextTo(&m_levelBar, &m_wndToolBar);
  ShowLoadLevel(0);
  return TRUE;
}

// Runs the size handler with the present client size, for when a bar was made, shown or hidden and
// the window itself did not change size.
void CMainFrame::Relayout() {
  CRect client;
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, kViewId);
  // A size message can arrive while the frame is still being created, before the view or its
  // window exists.
  if (m_pView && m_pView->IsWindow()) m_pView->RepositionCells();
}

void CMainFrame::OnClose() {
  // When QueryClose returns false, the frame stays open; the view asks for the close again through
  // CloseProgram once its page has ended.
  if (!m_pView || m_pView->QueryClose()) DestroyWindow();
}

void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopMonitor();
  if (m_bMade && !m_bBackground) {
    SaveWindowPosition(this);
    SaveSettings();
  }
  m_workspace.Release();
  CWnd::OnDestroy();
}

void CMainFrame::ShowLoadLevel(unsigned level) {
  if (!m_levelBar.IsWindow()) return;
  // Levels above 3 are shown as 3, so a reported 5 looks the same as 3.
  m_levelBar.Update(qzLevelOfConcern(std::min(level, 3u)));
  m_levelBar.UpdateWindow();
}

// Posted rather than sent, so the view's method that asked for it returns before the frame, which
// owns the view, is destroyed.
void CMainFrame::CloseProgram() { PostMessage(WM_CLOSE); }

void CMainFrame::EndNow() { PostMessage(kEndNow); }

void CMainFrame::ShowChecks() {
  if (!m_pView) return;
  m_wndToolBar.GetToolBarCtrl().CheckButton(grid::ID_MAGNIFY_TOOL, m_pView->magnify);
  m_menu.CheckMenuItem(grid::ID_CHANNEL_SELECTION, m_pView->model().selectionOn ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(grid::ID_POPUP_LABELS, m_pView->popupLabels ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(grid::ID_MAGNIFY, m_pView->magnify ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_TOOLBAR, m_wndToolBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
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
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
      CWnd& bar = id == ID_VIEW_TOOLBAR ? static_cast<CWnd&>(m_wndToolBar) : m_wndStatusBar;
      bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
      Relayout();
      break;
    }
    default:
      if (m_pView) m_pView->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
      break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, so this takes menu choices and button clicks; commands with a higher
  // notification code go to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    OnFrameCommand(LOWORD(wParam));
    ShowChecks();
    return 0;
  }
  if (message == kEndNow) {
    // The main program has gone: the view, told so, ends without asking.
    if (!m_pView || m_pView->QueryClose()) DestroyWindow();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace crosstalk
