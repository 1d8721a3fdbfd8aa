/*
 * Builds the modulation program's frame window around one view and writes the texts shown in its
 * tool bar and status bar. OnCreate sets up menu, view, bars and layout in turn and gives up with
 * -1 when the view or the bars fail. The view's monitor is stopped both on window destruction and
 * in the destructor.
 */
#include "Modulation/MainFrame.h"

#include "ListenerView/ListenerToolBar.h"
#include "instlib/app/OvoApp.h"
#include "Modulation/ModulationResource.h"

namespace {

listener::FrameCommands Commands() {
  listener::FrameCommands commands;
  commands.restart = ID_RESTART;
  commands.pause = ID_PAUSE;
  commands.fontLarger = ID_FONT_LARGER;
  commands.fontSmaller = ID_FONT_SMALLER;
  commands.allUnits = ID_ALL_UNITS;
  commands.unclassifiedUnits = ID_UNCLASSIFIED_UNITS;
  commands.deleteUnits = ID_DELETE_UNITS;
  commands.about = ID_APP_ABOUT;
  commands.exit = ID_APP_EXIT;
  return commands;
}

}  // namespace

CMainFrame::CMainFrame() : CListenerFrame(Commands()) {}

CMainFrame::~CMainFrame() {
  // The view is missing if OnCreate never got as far as making it.
  if (m_pView) m_pView->StopMonitor();
}

BOOL CMainFrame::CreateFrame() { return CreateTitled(kTitle, 760, 420); }

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetMenuAndIcon(kMainMenu, IDR_MAINFRAME);
  m_pView = std::make_unique<CViewModulation>();
  m_pView->SetFrame(this);
  if (!m_pView->CreateView(this)) return -1;
  RestoreWindowPlacement(this);
  if (!CreateBars()) return -1;
  KeepBarsWhole(this, AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  RegisterWorkspace(kLauncherModulation);
  Relayout();
  // Runs after CreateBars, so the counters and the status bar exist before the view's first
  // update.
  m_pView->OnInitialUpdate();
  ShowChecks();
  return 0;
}

// Four buttons become slots: the index label and counter, the seconds label and counter.
BOOL CMainFrame::CreateBars() {
  // The standard bars come first because the slots are placed in their tool bar; the chain stops
  // at the first failure, which makes OnCreate return -1.
  return CreateStandardBars(kMainToolBar) &&
         listener::PlaceToolBarLabel(m_wndToolBar, ID_INDEX_LABEL, 135, m_wndIndexLabel, "Modulation Index ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_INDEX_COUNTER, 50, m_wndIndexCounter) &&
         listener::PlaceToolBarLabel(m_wndToolBar, ID_SECONDS_LABEL, 80, m_wndSecondsLabel, "Seconds ") &&
         listener::PlaceToolBarCounter(m_wndToolBar, ID_SECONDS_COUNTER, 30, m_wndSecondsCounter);
}

void CMainFrame::OnDestroy() {
  // The monitor stops and the position is saved before the base class handles the destruction.
  if (m_pView) m_pView->StopMonitor();
  SaveWindowPosition(this);
  CListenerFrame::OnDestroy();
}

void CMainFrame::SetIndexText(const std::string& text) { m_wndIndexCounter.SetWindowText(text.c_str()); }

std::string CMainFrame::IndexText() const { return std::string(m_wndIndexCounter.GetWindowText()); }

void CMainFrame::SetSeconds(int value) { m_wndSecondsCounter.SetWindowText(std::to_string(value).c_str()); }

void CMainFrame::SetSecondsLabel(const char* text) { m_wndSecondsLabel.SetWindowText(text); }

void CMainFrame::SetStatusText(const std::string& text) { m_wndStatusBar.SetPaneText(0, text.c_str()); }
