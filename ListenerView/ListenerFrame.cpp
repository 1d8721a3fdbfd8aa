/*
 * Gives a listener program its main window: title, menu, bars and workspace entry. Commands from
 * the menu, the tool bar and the keyboard all arrive as WM_COMMAND; the view is offered each one
 * first and the frame handles what it declines. The check marks are then refreshed from the view
 * and the bars. A command id of 0 in m_commands stands for a command the program does not have.
 */
#include "ListenerView/ListenerFrame.h"

#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

BOOL CListenerFrame::CreateTitled(const char* title, int width, int height) {
  std::string text = title;
  const COvoApp* app = GetOvoApp();
  // Instance 2 adds "\Instance2" to the title; instance 0 adds nothing.
  if (app && app->GetInstance() != 0) text += "\\Instance" + std::to_string(app->GetInstance());
  return CreateEx(0, text.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr, 0);
}

void CListenerFrame::SetMenuAndIcon(const std::vector<MenuTemplate>& menu, UINT iconId) {
  SetIcon(LoadIcon(iconId), FALSE);
  m_menu.LoadMenu(menu);
  SetMenu(&m_menu);
}

BOOL CListenerFrame::CreateStandardBars(const ToolBarTemplate& toolBar) {
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(toolBar))
    return FALSE;
  if (m_commands.pause) m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(m_commands.pause), TBBS_CHECKBOX);
  return m_wndStatusBar.Create(this) && m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators)));
}

void CListenerFrame::RegisterWorkspace(uint32_t application) {
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(application, -1, place.left, place.top, place.right, place.bottom);
}

// Showing or hiding a bar leaves the frame's size as it was, so no size message comes, and OnSize
// is called directly.
void CListenerFrame::Relayout() {
  CRect client;
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
}

void CListenerFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The bars take their edges first; the child with id AFX_IDW_PANE_FIRST, the view's default id,
  // gets the rest.
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CListenerFrame::OnDestroy() {
  // The data thread is stopped while the view's window still exists, before the workspace entry is
  // released.
  if (CUnitListFormView* view = FrameView()) view->StopMonitor();
  m_workspace.Release();
  CWnd::OnDestroy();
}

void CListenerFrame::ShowChecks() {
  const CUnitListFormView* view = FrameView();
  if (!view) return;
  if (m_commands.pause)
    m_wndToolBar.GetToolBarCtrl().CheckButton(m_commands.pause, view->IsCommandChecked(m_commands.pause));
  for (UINT id : {m_commands.allUnits, m_commands.unclassifiedUnits})
    if (id) m_menu.CheckMenuItem(id, MF_BYCOMMAND | (view->IsCommandChecked(id) ? MF_CHECKED : MF_UNCHECKED));
  m_menu.CheckMenuItem(ID_VIEW_TOOLBAR, m_wndToolBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, m_wndStatusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
}

void CListenerFrame::OnFrameCommand(UINT id) {
  // Without this test, id 0 would match an exit or about command that is itself 0.
  if (id == 0) return;
  if (id == m_commands.exit) {
    // Posted, so the window closes only after WindowProc has finished this command and its
    // ShowChecks.
    PostMessage(WM_CLOSE);
  } else if (id == m_commands.about) {
    CDlgAbout about;
    about.DoModal();
  } else if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) {
    CWnd& bar = id == ID_VIEW_TOOLBAR ? static_cast<CWnd&>(m_wndToolBar) : m_wndStatusBar;
    bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    Relayout();
  }
}

LRESULT CListenerFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, so only menu choices and button clicks pass; other notifications go to the
  // base class.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    CUnitListFormView* view = FrameView();
    if (!(view && view->OnViewCommand(id))) OnFrameCommand(id);
    ShowChecks();
    return 0;
  }
  if (message == WM_INITMENU) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}

// Turns keys into commands before the focused control sees them. A key whose command is 0 takes
// the normal path; otherwise the command runs at once and TRUE swallows the key.
BOOL CListenerFrame::PreTranslateMessage(MSG* msg) {
  UINT command = 0;
  if (msg->message == WM_CHAR && (msg->wParam == '+' || msg->wParam == '-'))
    command = msg->wParam == '+' ? m_commands.fontLarger : m_commands.fontSmaller;
  else if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5)
    command = m_commands.restart;
  else if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE)
    command = m_commands.deleteUnits;
  if (command == 0) return CWnd::PreTranslateMessage(msg);
  SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return TRUE;
}
