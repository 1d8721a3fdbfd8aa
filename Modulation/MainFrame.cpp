#include "Modulation/MainFrame.h"

#include "ListenerView/ListenerToolBar.h"
#include "Modulation/ModulationResource.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  if (m_pView) m_pView->StopMonitor();
}

BOOL CMainFrame::CreateFrame() {
  std::string title = kTitle;
  const COvoApp* app = GetOvoApp();
  if (app && app->GetInstance() != 0) title += "\\Instance" + std::to_string(app->GetInstance());
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 760, 420), nullptr, 0);
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), FALSE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  m_pView = std::make_unique<CViewModulation>();
  m_pView->SetFrame(this);
  if (!m_pView->CreateView(this)) return -1;
  RestoreWindowPosition(this);
  if (!CreateBars()) return -1;
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherModulation, -1, place.left, place.top, place.right, place.bottom);
  CRect client;
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  m_pView->OnInitialUpdate();
  ShowChecks();
  return 0;
}

// Four buttons become slots: the index label and counter, the seconds label and counter.
BOOL CMainFrame::CreateBars() {
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(ID_PAUSE), TBBS_CHECKBOX);
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
    return FALSE;
  return listener::PlaceToolBarLabel(m_wndToolBar, ID_INDEX_LABEL, 135, m_wndIndexLabel, "Modulation Index ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_INDEX_COUNTER, 50, m_wndIndexCounter) &&
         listener::PlaceToolBarLabel(m_wndToolBar, ID_SECONDS_LABEL, 80, m_wndSecondsLabel, "Seconds ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_SECONDS_COUNTER, 30, m_wndSecondsCounter);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopMonitor();
  SaveWindowPosition(this);
  m_workspace.Release();
  CWnd::OnDestroy();
}

void CMainFrame::SetIndexText(const std::string& text) { m_wndIndexCounter.SetWindowText(text.c_str()); }

std::string CMainFrame::IndexText() const { return std::string(m_wndIndexCounter.GetWindowText()); }

void CMainFrame::SetSeconds(int value) { m_wndSecondsCounter.SetWindowText(std::to_string(value).c_str()); }

void CMainFrame::SetSecondsLabel(const char* text) { m_wndSecondsLabel.SetWindowText(text); }

void CMainFrame::SetStatusText(const std::string& text) { m_wndStatusBar.SetPaneText(0, text.c_str()); }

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

// The accelerators: "+" and "-" step the list's font, F5 restarts, Delete removes the
// selected units.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  UINT command = 0;
  if (msg->message == WM_CHAR && (msg->wParam == '+' || msg->wParam == '-'))
    command = msg->wParam == '+' ? ID_FONT_LARGER : ID_FONT_SMALLER;
  else if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5)
    command = ID_RESTART;
  else if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE)
    command = ID_DELETE_UNITS;
  if (command == 0) return CWnd::PreTranslateMessage(msg);
  SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return TRUE;
}
