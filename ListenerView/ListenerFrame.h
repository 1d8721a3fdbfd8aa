#pragma once
// CListenerFrame: the main window the analysis programs share: menu, tool bar, status
// bar, and a unit-list view as its one pane, registered in the workspace window table
// while it is open. Commands go to the view first, then to the frame (exit, about, the
// bar toggles); the pause button and the unit options' menu items show the view's check
// marks. The accelerators "+" and "-" step the list's font, F5 restarts and, where the
// program has the command, Delete removes the selected units.
//
// The programs number their commands differently, so each gives its own ids.

#include "ListenerView/UnitListFormView.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

// The status bar's panes besides the message.
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;

namespace listener {

// 0 for a command the program does not have.
struct FrameCommands {
  UINT restart = 0;
  UINT pause = 0;
  UINT fontLarger = 0;
  UINT fontSmaller = 0;
  UINT allUnits = 0;
  UINT unclassifiedUnits = 0;
  UINT deleteUnits = 0;
  UINT about = 0;
  UINT exit = 0;
};

}  // namespace listener

class CListenerFrame : public CWnd {
 public:
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }
  // The pause button and menu check marks follow the view.
  void ShowChecks();

 protected:
  explicit CListenerFrame(const listener::FrameCommands& commands) : m_commands(commands) {}
  virtual CUnitListFormView* FrameView() const = 0;

  // The hidden overlapped window, titled "<title>\Instance<n>" for an instance other
  // than 0.
  BOOL CreateTitled(const char* title, int width, int height);
  // The menu and the small icon.
  void SetMenuAndIcon(const std::vector<MenuTemplate>& menu, UINT iconId);

  // The tool bar (its pause button a check box) and the status bar with the message,
  // CAPS, NUM and SCRL panes.
  BOOL CreateStandardBars(const ToolBarTemplate& toolBar);
  void RegisterWorkspace(uint32_t application);
  // Lays out the bars and the view in the client area.
  void Relayout();

  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  instlib::client::WorkspaceEntry m_workspace;
  CMenu m_menu;

 private:
  void OnFrameCommand(UINT id);
  listener::FrameCommands m_commands;
};
