#pragma once
// CStatusBar: a row of text panes along the bottom of a window.
//
// SetIndicators makes one pane per id: an id's pane shows the string of that id
// (StringTable.h) and is as wide as it; an ID_SEPARATOR pane is a quarter of the screen
// wide. A pane with SBPS_STRETCH takes the room the others leave. A pane with
// SBT_OWNERDRAW is drawn by DrawItem (itemID the pane, rcItem the inside of its border)
// in place of its text. The bar paints into its kept image, so tests read its pixels.

#include "platform/ui/ControlBars.h"
#include "platform/ui/OwnerDraw.h"

#include <vector>

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBT_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CControlBar {
 public:
  virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return int(panes_.size()); }
  int CommandToIndex(UINT id) const;  // -1 when no pane has it
  UINT GetItemID(int index) const;
  // The pane's place in the bar, border included (empty for a bad index).
  void GetItemRect(int index, CRect* rect) const;
  // Where a pane's text is drawn, inside its border.
  CRect GetPaneTextRect(int index) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  int GetBarHeight() const override;
  // As wide as every pane whole, one that stretches at its own width.
  int GetBarWidth() const override;

 protected:
  // Draws an owner-drawn pane; nothing here.
  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
  void OnPaint() override;

 private:
  struct Pane {
    UINT id = ID_SEPARATOR;
    UINT style = SBPS_NORMAL;
    int width = 0;
    CString text;
  };
  std::vector<CRect> PaneRects() const;
  bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }
  void DrawPane(CDC& dc, int index, const CRect& place);

  std::vector<Pane> panes_;
};
