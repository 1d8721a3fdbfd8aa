/*
 * Hosts the oscilloscope view in a top-level window and passes menu, tool bar and keyboard
 * commands to it, handling here what the view declines. OnCreate builds the bars before the view,
 * so the status panes exist by the time the view reports text back through the frame interface.
 * Moving or sizing the window refreshes its workspace entry while one is held. Closing saves the
 * placement and settings a single time, whichever of OnClose and OnDestroy runs first, and the
 * saving has to happen while the view's controls still exist.
 */
#include "Oscilloscope/MainFrame.h"

#include "Oscilloscope/OscilloscopeResource.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/Input.h"
#include "platform/ui/Monitors.h"

namespace {

// The order here must match the kPane indices below, because panes are addressed by position:
// ID_INDICATOR_PLAY stands fifth, so kPanePlay is 4.
const UINT kIndicators[] = {ID_INDICATOR_STATE,      ID_INDICATOR_VERTICAL1, ID_INDICATOR_VERTICAL2,
                            ID_INDICATOR_HORIZONTAL, ID_INDICATOR_PLAY,      ID_INDICATOR_NUM};
constexpr int kPaneState = 0, kPaneTrace1 = 1, kPaneTrace2 = 2, kPaneHorizontal = 3, kPanePlay = 4;
// One colour for each of panes 0 to 3; the loop in CreateBars has the same bound of 4, so the two
// change together.
constexpr COLORREF kInitialPaneColors[4] = {0x000000, 0xC8C8C8, 0xC8C8C8, 0x000000};

}  // namespace

// The arguments are kept as a member because they are needed later, when OnCreate restores the
// placement.
CMainFrame::CMainFrame(unsigned instance, std::vector<std::string> arguments)
    : m_nInstance(instance), m_arguments(std::move(arguments)), m_workspace(instance) {}

// m_pView is null if the window was never created or creation stopped before the view was made.
CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopMonitor();
}

// Instance 0 keeps the plain title, while instance 2 becomes "Oscilloscope\Instance2". The size
// given here is a starting one that OnCreate may replace with the saved placement.
BOOL CMainFrame::CreateFrame() {
  std::string title = "Oscilloscope";
  if (m_nInstance != 0) title += "\\Instance" + std::to_string(m_nInstance);
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 1200, 760), nullptr, 0);
}

// Returning -1 makes the window creation fail, and CreateFrame reports that to its caller. The
// saved placement is restored before Reposition, so the bars and the view are laid out for the
// size the window really has.
int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  if (!CreateBars()) return -1;
  m_pView = std::make_unique<COscilloscopeView>(m_nInstance, *this);
  if (!m_pView->CreateView(this)) return -1;
  RestoreWorkspacePlacement();
  Reposition();
  m_pView->OnInitialUpdate();
  // The smallest size keeps the trigger panel whole and the display at least a division.
  if (CWnd* box = m_pView->GetDlgItem(IDC_TRIGGER_GROUP)) {
    const CRect group = ChildRect(*this, *box);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The width is three times the group's right edge, so 300 gives 900. The height adds what the
    // window has beyond its client area: a group bottom of 560, a window of 820 and a client
    // height of 760 give 620.
    GetWidget()->setMinimumSize(3 * group.right, group.bottom + window.Height() - client.Height());
  }
  SetPlaying(true);
  // OnSize and OnMove refresh an entry that already has a number, so the first registration has to
  // be made explicitly.
  RegisterWorkspace();
  return 0;
}

BOOL CMainFrame::CreateBars() {
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  // Pictures are set by hand because the button order (open, save, pause) differs from the picture
  // order: button 0 shows picture 3.
  m_wndToolBar.SetButtonInfo(0, ID_FILE_OPEN, TBBS_BUTTON, 3);
  m_wndToolBar.SetButtonInfo(1, ID_FILE_SAVE, TBBS_BUTTON, 4);
  m_wndToolBar.SetButtonInfo(2, ID_PAUSE, TBBS_BUTTON, kImagePause);
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  m_wndStatusBar.SetPaneInfo(kPaneState, ID_INDICATOR_STATE, SBPS_STRETCH, 20);
  // Blanks the state, trace and time panes until the view has something to show. The play pane is
  // left out, since SetPlaying fills it at the end of OnCreate.
  for (int pane = 0; pane < 4; ++pane) {
    m_wndStatusBar.SetPaneTextColor(pane, kInitialPaneColors[pane]);
    m_wndStatusBar.SetPaneText(pane, " ");
  }
  return TRUE;
}

// Docks the bars and gives the remaining client area to the pane window, so it has to run again
// whenever a bar is shown or hidden or the frame changes size.
void CMainFrame::Reposition() {
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

// ---- placement and workspace ----

// The widget's minimum size (set when the frame is made) holds a saved rectangle smaller than it.
void CMainFrame::RestoreWorkspacePlacement() { RestoreFramePlacement(this, m_arguments); }

void CMainFrame::RegisterWorkspace() {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherOscilloscope, -1, place.left, place.top, place.right, place.bottom);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Reposition();
  // A number of 0 is taken as no entry held, so a size message during creation does not register
  // one early.
  if (m_workspace.Number() != 0) RegisterWorkspace();
}

void CMainFrame::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  if (m_workspace.Number() != 0) RegisterWorkspace();
}

// The window's place, then the view's settings; once, at the close.
void CMainFrame::SavePlacement() {
  if (m_bSaved) return;
  // Set before the work is done, so the call from OnDestroy that follows a normal close returns at
  // once.
  m_bSaved = true;
  SaveWindowPosition(this);
  if (m_pView && m_pView->IsWindow()) m_pView->SaveSettings();
}

void CMainFrame::CollectFrameSettings(oscilloscope::ScopeSettings& settings) const {
  CRect window;
  GetWindowRect(&window);
  settings.frameWidth = window.Width();
  settings.frameHeight = window.Height();
  settings.toolBarVisible = m_wndToolBar.IsWindowVisible();
  settings.statusBarVisible = m_wndStatusBar.IsWindowVisible();
}

void CMainFrame::ApplyFrameSettings(const oscilloscope::ScopeSettings& settings, bool resize) {
  if (resize) {
    CRect window;
    GetWindowRect(&window);
    // A copy is fitted, which leaves the caller's settings as they were. The monitor is the one
    // under the window's top left corner; if there is none, the size is used unfitted.
    oscilloscope::ScopeSettings fitted = settings;
    if (const std::optional<MonitorInfo> monitor = MonitorFromPoint(CPoint(window.left, window.top)))
      oscilloscope::FitFrameToScreen(fitted, monitor->rcWork.Width(), monitor->rcWork.Height());
    MoveWindow(window.left, window.top, fitted.frameWidth, fitted.frameHeight);
  }
  m_wndToolBar.ShowWindow(settings.toolBarVisible ? SW_SHOW : SW_HIDE);
  m_wndStatusBar.ShowWindow(settings.statusBarVisible ? SW_SHOW : SW_HIDE);
  Reposition();
}

// Saving comes before the base handler, which by default destroys the window and with it the
// controls that the settings are read from.
void CMainFrame::OnClose() {
  SavePlacement();
  m_workspace.Release();
  CWnd::OnClose();
}

// Covers a window that is destroyed without a close message; after a normal close the save here
// does nothing.
void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopMonitor();
  SavePlacement();
  m_workspace.Release();
  CWnd::OnDestroy();
}

// ---- state ----

void CMainFrame::SetStateText(const CString& text) {
  // Repeated reports of the same state are dropped, which spares the bar a repaint.
  if (text == m_strLastState) return;
  m_strLastState = text;
  m_wndStatusBar.SetPaneText(kPaneState, text);
  m_wndStatusBar.Invalidate();
}

void CMainFrame::SetCursorPanes(const CString& trace1, const CString& trace2, const CString& horizontal) {
  m_wndStatusBar.SetPaneText(kPaneTrace1, trace1);
  m_wndStatusBar.SetPaneText(kPaneTrace2, trace2);
  m_wndStatusBar.SetPaneText(kPaneHorizontal, horizontal);
  m_wndStatusBar.Invalidate();
}

void CMainFrame::SetTracePaneColor(int trace) { m_wndStatusBar.SetPaneTextColor(trace == 1 ? kPaneTrace2 : kPaneTrace1, 0); }

// Tool bar position 2 serves both commands: it carries ID_PAUSE while live and ID_PLAY while
// paused. The button thus offers the next action, whereas the pane names the present state.
void CMainFrame::SetPlaying(bool playing) {
  m_wndToolBar.SetButtonInfo(2, playing ? ID_PAUSE : ID_PLAY, TBBS_BUTTON, playing ? kImagePause : kImagePlay);
  m_strPlay = playing ? "Play" : "Pause";
  m_wndStatusBar.SetPaneText(kPanePlay, m_strPlay);
}

// Deriving the marks when the menu opens means that commands which toggle a bar or the tips need
// not touch the menu.
void CMainFrame::ShowMenuStates() {
  const bool frequency = m_pView && m_pView->FrequencyMode();
  for (UINT id : {ID_PAUSE, ID_PLAY}) m_menu.EnableMenuItem(id, MF_BYCOMMAND | (frequency ? MF_GRAYED : MF_ENABLED));
  const bool tips = m_pView && m_pView->Display().m_bToolTips == 1;
  m_menu.CheckMenuItem(ID_TOOL_TIP, MF_BYCOMMAND | (tips ? MF_CHECKED : MF_UNCHECKED));
  m_menu.CheckMenuItem(ID_VIEW_TOOLBAR, MF_BYCOMMAND | (m_wndToolBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED));
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR,
                       MF_BYCOMMAND | (m_wndStatusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED));
}

// ---- commands ----

void CMainFrame::OnFrameCommand(UINT id) {
  switch (id) {
    case ID_PAUSE:
      if (m_pView && m_pView->FrequencyMode()) return;
      SetPlaying(false);
      if (m_pView) m_pView->EnterHistory();
      return;
    case ID_PLAY:
      // A file opened while paused may have brought frequency mode: Play still goes live.
      if (m_pView && m_pView->FrequencyMode() && !m_pView->HistoryShown()) return;
      SetPlaying(true);
      if (m_pView) m_pView->LeaveHistory();
      // EnterHistory sets the text "History" itself but LeaveHistory sets none, so the live text
      // is restored here.
      SetStateText("Online");
      return;
    case ID_TOOL_TIP:
      if (m_pView) m_pView->Display().ToggleToolTips();
      return;
    case ID_APP_ABOUT: {
      CDlgAbout about;
      about.DoModal();
      return;
    }
    case ID_APP_EXIT:
      // Posted instead of called, so this command handler has returned before the window starts to
      // go away.
      PostMessage(WM_CLOSE);
      return;
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
      CWnd& bar = id == ID_VIEW_TOOLBAR ? static_cast<CWnd&>(m_wndToolBar) : m_wndStatusBar;
      bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
      Reposition();
      return;
    }
    default:
      return;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, so this takes commands with notification code 0 and no control handle, as
  // menu choices arrive. They end here and do not reach the base class.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED && lParam == 0) {
    const UINT id = LOWORD(wParam);
    if (!(m_pView && m_pView->OnViewCommand(id))) OnFrameCommand(id);
    return 0;
  }
  // Here lParam is not 0, so the click came from a control such as a tool bar button. It is
  // dispatched in the same way but still goes on to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (!(m_pView && m_pView->OnViewCommand(id))) OnFrameCommand(id);
  }
  if (message == WM_INITMENU) ShowMenuStates();
  return CWnd::WindowProc(message, wParam, lParam);
}

// The accelerators of the two file commands.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  static const AcceleratorTable kKeys = {{'O', FCONTROL, ID_FILE_OPEN}, {'S', FCONTROL, ID_FILE_SAVE}};
  return TranslateAccelerator(this, kKeys, msg) || CWnd::PreTranslateMessage(msg);
}
