#include "Clarimeter/MainFrame.h"

#include "Clarimeter/ClarimeterResource.h"
#include "ListenerView/ListenerToolBar.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/InstanceChecker.h"
#include "instlib/app/OvoApp.h"

namespace {

constexpr int kCounterLabelWidth = 80;
constexpr int kCounterWidth = 30;
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

CMainFrame::CMainFrame(bool background) : m_bBackground(background) {}

CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopMonitor();
}

BOOL CMainFrame::CreateFrame() {
  std::string title = kTitle;
  const COvoApp* app = GetOvoApp();
  if (app && app->GetInstance() != 0) title += "\\Instance" + std::to_string(app->GetInstance());
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 620, 420), nullptr, 0);
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  m_pView = std::make_unique<CViewClarimeter>(m_bBackground);
  m_pView->SetFrame(this);
  if (!m_pView->CreateView(this)) return -1;
  if (!m_bBackground) RestoreWindowPosition(this);
  if (!CreateBars()) return -1;
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherClarimeter, -1, place.left, place.top, place.right, place.bottom);
  CRect client;
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  m_pView->OnInitialUpdate();
  ShowChecks();
  return 0;
}

BOOL CMainFrame::CreateBars() {
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(ID_PAUSE), TBBS_CHECKBOX);
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  // The two last buttons become slots holding the counter's label and the counter.
  return listener::PlaceToolBarLabel(m_wndToolBar, ID_COUNTER_LABEL, kCounterLabelWidth, m_wndCounterLabel,
                                     "Seconds ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_COUNTER, kCounterWidth, m_wndCounter);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopMonitor();
  if (!m_bBackground) SaveWindowPosition(this);
  m_workspace.Release();
  CWnd::OnDestroy();
}

void CMainFrame::SetCounter(int value) { m_wndCounter.SetWindowText(std::to_string(value).c_str()); }

void CMainFrame::SetCounterLabel(const char* text) { m_wndCounterLabel.SetWindowText(text); }

void CMainFrame::SetStatusText(const std::string& text) { m_wndStatusBar.SetPaneText(0, text.c_str()); }

void CMainFrame::CloseProgram() { PostMessage(WM_CLOSE); }

void CMainFrame::ShowChecks() {
  if (!m_pView) return;
  m_wndToolBar.GetToolBarCtrl().CheckButton(ID_PAUSE, m_pView->IsCommandChecked(ID_PAUSE));
  for (UINT id : {ID_ALL_UNITS, ID_UNCLASSIFIED_UNITS})
    m_menu.CheckMenuItem(id, MF_BYCOMMAND | (m_pView->IsCommandChecked(id) ? MF_CHECKED : MF_UNCHECKED));
  m_menu.CheckMenuItem(ID_VIEW_TOOLBAR, m_wndToolBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, m_wndStatusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
}

void CMainFrame::OnFrameCommand(UINT id) {
  switch (id) {
    case ID_APP_EXIT: PostMessage(WM_CLOSE); break;
    case ID_APP_ABOUT: {
      CDlgAbout about;
      about.DoModal();
      break;
    }
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
      CWnd& bar = id == ID_VIEW_TOOLBAR ? static_cast<CWnd&>(m_wndToolBar) : m_wndStatusBar;
      bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
      CRect client;
      GetClientRect(&client);
      OnSize(SIZE_RESTORED, client.Width(), client.Height());
      break;
    }
    default: break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (!(m_pView && m_pView->OnViewCommand(id))) OnFrameCommand(id);
    ShowChecks();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}

// The accelerators: "+" and "-" step the list's font, F5 restarts.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  UINT command = 0;
  if (msg->message == WM_CHAR && (msg->wParam == '+' || msg->wParam == '-'))
    command = msg->wParam == '+' ? ID_FONT_LARGER : ID_FONT_SMALLER;
  else if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5)
    command = ID_RESTART;
  if (command == 0) return CWnd::PreTranslateMessage(msg);
  SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return TRUE;
}
