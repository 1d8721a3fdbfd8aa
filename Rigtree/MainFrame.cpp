/*
 * Builds the browser's top window and connects its two panes with the registry and the workspace
 * table. OnCreate makes the bars and panes, restores the saved state and then registers the
 * window; OnClose writes that state back, gives the entry up and destroys the window. Commands
 * meet in RunCommand, which changes the list's look, works on the frame itself or forwards the
 * command to the list pane, and ends by refreshing the check marks. Requests to save the
 * placement, widen the tree or refresh the commands arrive as messages in WindowProc. m_bClosing
 * keeps late requests from registering a window that is going away.
 */
#include "Rigtree/MainFrame.h"

#include "Rigtree/RigtreeResource.h"
#include "Rigtree/RigtreeSettings.h"
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// The function keys have consecutive virtual key codes, so F6 is one above F5.
constexpr UINT kVkF6 = VK_F5 + 1;
// Both the tree column's starting width and the lower limit for WM_TREE_WIDTH requests.
constexpr int kTreeMinimum = 150;

}  // namespace

CMainFrame::CMainFrame() : m_workspace(ProgramInstance()) {}

// Also covers a frame whose window was never created or closed; after a normal close this only
// repeats the stop made in OnClose and OnDestroy.
CMainFrame::~CMainFrame() { m_listView.StopMonitor(); }

// The look and the selection are read and written under this one name, so both directions must
// keep using it. Without an application object it stays "Window".
std::string CMainFrame::Section() const {
  CString section("Window");
  if (const COvoApp* app = GetOvoApp()) app->GetInstanceSection(section, "Window");
  return section;
}

BOOL CMainFrame::CreateFrame() {
  std::string title = kTitle;
  const COvoApp* app = GetOvoApp();
  // Instance 0 keeps the plain title; instance 2 gets "\Instance2" added.
  if (app && app->GetInstance() != 0) title += "\\Instance" + std::to_string(app->GetInstance());
  return CreateEx(0, title.c_str(), WS_OVERLAPPEDWINDOW, CRect(0, 0, 760, 480), nullptr, 0);
}

// A result of -1 makes the window creation fail, and CreateFrame with it. The steps depend on each
// other: bars and panes must exist before the layout, and the restored state before the
// registration.
int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetIcon(LoadIcon(IDR_MAINFRAME), TRUE);
  m_menu.LoadMenu(kMainMenu);
  SetMenu(&m_menu);
  if (!CreateBars() || !CreatePanes()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST_ID);
  CRect client;
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
  m_treeView.OnInitialUpdate();
  // Starts the data thread with the pane's window handle, so CreatePanes must have succeeded
  // first.
  m_listView.OnInitialUpdate();
  RestorePlacement();
  RestoreLook();
  const COvoApp* app = GetOvoApp();
  if (app) m_treeView.SelectItemByText(std::string(app->GetProfileString(Section().c_str(), "Selection", "")));
  CRect place;
  GetWindowRect(&place);
  // Registered after RestorePlacement, so the entry holds the restored rectangle. The -1 takes the
  // place of the top row, which UpdateWorkspaceEntry passes later.
  m_workspace.Register(kLauncherRigtree, -1, place.left, place.top, place.right, place.bottom);
  ShowChecks();
  return 0;
}

BOOL CMainFrame::CreateBars() {
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(kMainToolBar))
    return FALSE;
  return m_wndStatusBar.Create(this) && m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators)));
}

BOOL CMainFrame::CreatePanes() {
  if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST_ID)) return FALSE;
  // The list comes before the tree, although it is the right pane, because the tree is given a
  // pointer to it.
  if (!m_listView.CreatePane(&m_splitter, m_splitter.IdFromRowCol(0, 1))) return FALSE;
  if (!m_treeView.CreatePane(&m_splitter, m_splitter.IdFromRowCol(0, 0), &m_listView)) return FALSE;
  m_splitter.SetPane(0, 0, &m_treeView);
  m_splitter.SetPane(0, 1, &m_listView);
  m_splitter.SetColumnInfo(0, kTreeMinimum, 0);
  m_splitter.RecalcLayout();
  return TRUE;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The bars take their edges and the window with the first pane identifier, here the splitter,
  // gets the space that is left.
  RepositionBars(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST_ID);
}

// ---- Placement, look and selection in the registry ----

// The saved place or, started for a workspace entry, that entry's (shared settings).
void CMainFrame::RestorePlacement() {
  if (const CWinApp* app = AfxGetApp()) RestoreFramePlacement(this, app->Arguments());
}

void CMainFrame::SavePlacement() {
  // While closing, a position can still be saved as long as the window exists.
  if (m_bClosing && !IsWindow()) return;
  SaveWindowPosition(this);
  UpdateWorkspaceEntry();
}

// A closing frame, or one whose entry was freed or never held, registers nothing: a new
// entry now would outlive the window.
void CMainFrame::UpdateWorkspaceEntry() {
  if (m_bClosing || m_workspace.Number() == 0) return;
  CRect place;
  GetWindowRect(&place);
  m_workspace.Register(kLauncherRigtree, m_listView.RememberedTopRow(), place.left, place.top, place.right, place.bottom);
}

// Reads what OnClose wrote: "View" 0 is icons, 1 details and 3 list, and "ViewFullRow" matters
// only for 1. A missing value reads as 0 and gives icons; another number leaves the look as it is.
void CMainFrame::RestoreLook() {
  const COvoApp* app = GetOvoApp();
  if (!app) return;
  const std::string section = Section();
  const int view = int(app->GetProfileInt(section.c_str(), "View", 0));
  const bool fullRow = app->GetProfileInt(section.c_str(), "ViewFullRow", 0) != 0;
  if (view == 0) m_listView.SetLook(ListLook::Icons);
  if (view == 1) m_listView.SetLook(fullRow ? ListLook::FullRowDetails : ListLook::Details);
  if (view == 3) m_listView.SetLook(ListLook::List);
}

void CMainFrame::OnClose() {
  if (m_bClosing) return;
  // Must come before m_bClosing is set, or UpdateWorkspaceEntry would skip the final place.
  SavePlacement();
  m_bClosing = true;
  if (COvoApp* app = GetOvoApp()) {
    const std::string section = Section();
    app->WriteProfileString(section.c_str(), "Selection", m_treeView.SelectedText().c_str());
    const ListLook look = m_listView.GetLook();
    // Full-row details are stored as "View" 1 with "ViewFullRow" 1, plain details as 1 with 0.
    app->WriteProfileInt(section.c_str(), "View", look == ListLook::Icons ? 0 : look == ListLook::List ? 3 : 1);
    app->WriteProfileInt(section.c_str(), "ViewFullRow", look == ListLook::FullRowDetails ? 1 : 0);
  }
  m_workspace.Release();
  m_listView.StopMonitor();
  DestroyWindow();
}

void CMainFrame::OnDestroy() {
  // Repeats the clean-up of OnClose for a window destroyed without passing through it.
  m_listView.StopMonitor();
  m_workspace.Release();
  CWnd::OnDestroy();
}

// ---- Commands ----

bool CMainFrame::IsViewChecked(UINT id) const {
  const ListLook look = const_cast<CMainFrame*>(this)->m_listView.GetLook();
  switch (id) {
    case ID_VIEW_ICONS: return look == ListLook::Icons;
    case ID_VIEW_LIST: return look == ListLook::List;
    case ID_VIEW_DETAILS: return look == ListLook::Details;
    case ID_VIEW_FULLROW: return look == ListLook::FullRowDetails;
    default: return false;
  }
}

void CMainFrame::ShowChecks() {
  for (UINT id : {ID_VIEW_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS, ID_VIEW_FULLROW}) {
    m_menu.CheckMenuItem(id, MF_BYCOMMAND | (IsViewChecked(id) ? MF_CHECKED : MF_UNCHECKED));
    m_wndToolBar.GetToolBarCtrl().CheckButton(id, IsViewChecked(id));
  }
  m_menu.CheckMenuItem(ID_VIEW_TOOLBAR, m_wndToolBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  m_menu.CheckMenuItem(ID_VIEW_STATUS_BAR, m_wndStatusBar.IsWindowVisible() ? MF_CHECKED : MF_UNCHECKED);
  for (UINT id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_VIEW_ARRANGE_NAME, ID_VIEW_ARRANGE_TYPE})
    m_menu.EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  // The same condition guards the command in RunCommand, since the command can arrive without the
  // button; keep the two alike.
  const bool canBroadcast = !m_listView.IsSettingsList() && m_listView.List().GetSelectedCount() > 0;
  m_wndToolBar.GetToolBarCtrl().EnableButton(ID_BROADCAST_CHANNEL_SELECTIONS, canBroadcast);
}

void CMainFrame::RunCommand(UINT id) {
  switch (id) {
    // Posted rather than sent, so RunCommand can still reach ShowChecks while the window exists.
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
      // Showing or hiding a bar leaves the frame's size unchanged, so the layout is run by hand.
      CRect client;
      GetClientRect(&client);
      OnSize(SIZE_RESTORED, client.Width(), client.Height());
      break;
    }
    case ID_VIEW_ICONS: m_listView.SetLook(ListLook::Icons); break;
    case ID_VIEW_LIST: m_listView.SetLook(ListLook::List); break;
    case ID_VIEW_DETAILS:
      // Setting a details look fits the columns again; choosing the current one must not throw
      // away widths the user has set.
      if (m_listView.GetLook() != ListLook::Details) m_listView.SetLook(ListLook::Details);
      break;
    case ID_VIEW_FULLROW:
      if (m_listView.GetLook() != ListLook::FullRowDetails) m_listView.SetLook(ListLook::FullRowDetails);
      break;
    case ID_BROADCAST_CHANNEL_SELECTIONS:
      if (!m_listView.IsSettingsList() && m_listView.List().GetSelectedCount() > 0)
        m_listView.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
      break;
    case ID_PROPERTIES:
    case ID_PROPERTIES_POPUP:
    case ID_BROADCAST_SELECTIONS:
    case ID_SELECT_ALL: m_listView.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); break;
    default: break;
  }
  ShowChecks();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Menu items and button clicks carry the notification code 0; other control notifications go on
  // to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) <= BN_CLICKED) {
    RunCommand(LOWORD(wParam));
    return 0;
  }
  if (message == WM_SAVE_PLACEMENT) {
    SavePlacement();
    return 0;
  }
  if (message == WM_TREE_WIDTH) {
    // A request for 100 gives 150, one for 240 stays 240.
    m_splitter.SetColumnInfo(0, std::max(int(wParam), kTreeMinimum), 0);
    m_splitter.RecalcLayout();
    return 0;
  }
  // No return here: the message still gets its normal handling afterwards.
  if (message == WM_INITMENU || message == WM_UPDATE_COMMANDS) ShowChecks();
  return CWnd::WindowProc(message, wParam, lParam);
}

// The accelerators: Ctrl+A, Alt+Enter, F6 and Shift+F6.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const bool control = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    if (control && msg->wParam == 'A') {
      // Returning TRUE ends the key's handling, so the focused control does not see it as well.
      RunCommand(ID_SELECT_ALL);
      return TRUE;
    }
    if (alt && msg->wParam == VK_RETURN) {
      RunCommand(ID_PROPERTIES);
      return TRUE;
    }
    if (msg->wParam == kVkF6) {
      // Two panes: the next and the previous pane are the other one.
      const bool inList = m_listView.List().GetWidget() && CWnd::GetFocus() == &m_listView.List();
      if (inList)
        m_treeView.Tree().SetFocus();
      else
        m_listView.List().SetFocus();
      return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(msg);
}
