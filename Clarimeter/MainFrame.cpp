/*
 * Builds the main window around the view and passes the view's counter, label and status texts on
 * to the bars. OnCreate makes the view, then the bars, and only then starts the view's work, which
 * already writes to the bars. A background run skips the saved window placement and the workspace
 * registration.
 */
#include "Clarimeter/MainFrame.h"

#include "Clarimeter/ClarimeterResource.h"
#include "ListenerView/ListenerToolBar.h"
#include "instlib/app/OvoApp.h"

namespace {

constexpr int kCounterLabelWidth = 80;
constexpr int kCounterWidth = 30;

listener::FrameCommands Commands() {
  listener::FrameCommands commands;
  commands.restart = ID_RESTART;
  commands.pause = ID_PAUSE;
  commands.fontLarger = ID_FONT_LARGER;
  commands.fontSmaller = ID_FONT_SMALLER;
  commands.allUnits = ID_ALL_UNITS;
  commands.unclassifiedUnits = ID_UNCLASSIFIED_UNITS;
  commands.about = ID_APP_ABOUT;
  commands.exit = ID_APP_EXIT;
  return commands;  // Delete (32778) is an accelerator no command takes
}

}  // namespace

CMainFrame::CMainFrame(bool background) : CListenerFrame(Commands()), m_bBackground(background) {}

CMainFrame::~CMainFrame() {
  // OnDestroy, this destructor and the view's own destructor all call StopMonitor, so it has to
  // bear repeated calls.
  if (m_pView) m_pView->StopMonitor();
}

BOOL CMainFrame::CreateFrame() { return CreateTitled(kTitle, 620, 420); }

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetMenuAndIcon(kMainMenu, IDR_MAINFRAME);
  m_pView = std::make_unique<CViewClarimeter>(m_bBackground);
  m_pView->SetFrame(this);
  if (!m_pView->CreateView(this)) return -1;
  if (!m_bBackground) RestoreWindowPlacement(this);
  if (!CreateBars()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  // A background run is the diagnostics chain's, not a window of the operator's workspace.
  if (!m_bBackground) RegisterWorkspace(kLauncherClarimeter);
  Relayout();
  m_pView->OnInitialUpdate();
  ShowChecks();
  m_bMade = true;
  return 0;
}

// The two last buttons become slots holding the counter's label and the counter.
BOOL CMainFrame::CreateBars() {
  // The calls are chained: the first failure skips the rest and makes OnCreate return -1. The
  // standard bars come first because the label and the counter are placed in slots of the tool
  // bar.
  return CreateStandardBars(kMainToolBar) &&
         listener::PlaceToolBarLabel(m_wndToolBar, ID_COUNTER_LABEL, kCounterLabelWidth, m_wndCounterLabel,
                                     "Seconds ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_COUNTER, kCounterWidth, m_wndCounter);
}

void CMainFrame::OnDestroy() {
  if (m_pView) m_pView->StopMonitor();
  if (m_bMade && !m_bBackground) SaveWindowPosition(this);
  CListenerFrame::OnDestroy();
}

void CMainFrame::SetCounter(int value) { m_wndCounter.SetWindowText(std::to_string(value).c_str()); }

void CMainFrame::SetCounterLabel(const char* text) { m_wndCounterLabel.SetWindowText(text); }

void CMainFrame::SetStatusText(const std::string& text) { m_wndStatusBar.SetPaneText(0, text.c_str()); }

// Posted rather than sent: a background run can ask for its end while OnCreate is still running,
// and the close then waits for the message loop.
void CMainFrame::CloseProgram() { PostMessage(WM_CLOSE); }
