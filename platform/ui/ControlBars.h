#pragma once
// Control bars: the tool bars and status bars that a window puts along its edges.
//
// A bar is a child window with an id in AFX_IDW_CONTROLBAR_FIRST..LAST and an edge
// (CBRS_TOP or CBRS_BOTTOM). RepositionBars lays the window's visible bars in rows along
// their edges, below the window's menu bar, and gives what is left to one child window.
// A bar has a row of its own unless it is docked next to another (DockBarNextTo): then
// it sits right of that bar while the row has room for it.
//
// A bar's owner (its parent unless SetOwner names another window) gets the commands of
// the bar: a WM_COMMAND that reaches the bar, from one of its buttons or from a control
// the bar holds (a combo box on a widened separator), goes through the bar's own message
// map first and then to the owner. So do the scroll messages of a slider the bar holds.

#include "platform/ui/Wnd.h"

constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;  // 59392
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;   // 59647
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
constexpr UINT ID_SEPARATOR = 0;

// Bar styles (the `style` of a bar's Create/CreateEx).
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;  // the bar shows tool tips
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0080;
constexpr DWORD CBRS_SIZE_FIXED = 0x0100;
constexpr DWORD CBRS_GRIPPER = 0x00400000;

class CControlBar : public CWnd {
 public:
  // The window that gets the bar's commands; null: the parent.
  void SetOwner(CWnd* owner) { owner_ = owner; }
  CWnd* GetOwner() const { return owner_ ? owner_ : GetParent(); }
  DWORD GetBarStyle() const { return barStyle_; }
  void SetBarStyle(DWORD style) { barStyle_ = style; }
  // The height the bar takes along its edge.
  virtual int GetBarHeight() const = 0;
  // The width the bar needs when it shares a row.
  virtual int GetBarWidth() const;
  // The bar this one is docked next to (null: a row of its own).
  CControlBar* DockedNextTo() const { return dockedNextTo_; }

 protected:
  // What the bar's own map did not take goes to the owner.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;

 private:
  friend void DockBarNextTo(CControlBar* bar, CControlBar* neighbour);
  CWnd* owner_ = nullptr;
  DWORD barStyle_ = CBRS_TOP;
  CControlBar* dockedNextTo_ = nullptr;
};

// Docks `bar` next to `neighbour` (a bar of the same window, or null for a row of its
// own): on the neighbour's edge, right of it on the same row when the window is wide
// enough for both, else at the start of the next row. When the neighbour is hidden, the
// bar takes the neighbour's place. The window's next RepositionBars lays it out so.
void DockBarNextTo(CControlBar* bar, CControlBar* neighbour);

// Places the window's visible control bars with ids firstId..lastId in rows along their
// edges (top bars under the window's menu bar, in the order they were made; the bars of
// a row at their own widths, its last bar to the window's edge) and gives the child
// `leftOverId` (0: none) the rest of the window.
void RepositionBars(CWnd* window, UINT firstId, UINT lastId, UINT leftOverId);
// What RepositionBars leaves of the window's client area below the menu bar and between the
// bars' rows, as it would lay the bars out now.
CRect RoomLeftByBars(CWnd* window, UINT firstId, UINT lastId);
// Keeps the window from being sized smaller than it shows its menu bar and each of its shown
// bars whole (a bar docked next to another on a row of its own) and leaves the child
// `leftOverId` (0: none) the least it can be used at: the smallest size its own widget, or
// one filling it from its corner, takes (a list its scroll bars and a row). A larger smallest
// size the window has already stays.
void KeepBarsWhole(CWnd* window, UINT firstId, UINT lastId, UINT leftOverId);
