#pragma once
// CColoredStatusBar: a status bar whose panes can show their text in a colour of their
// own. A pane given a text colour is drawn by the bar: its text in that colour on the
// bar's ground, 2 pixels in from the pane's left edge, at its top. Other panes show their
// text as any status bar does. Panes outside 0..19 are ignored.

#include "Optiform/OptiformExport.h"
#include "platform/ui/StatusBar.h"

class OPTIFORM_EXPORT CColoredStatusBar : public CStatusBar {
 public:
  static constexpr int kPanes = 20;

  void SetPaneBkColor(int pane, COLORREF colour);
  // Gives the pane its text colour; the bar draws the pane from now on.
  void SetPaneTextColor(int pane, COLORREF colour);
  // Stores the pane's text (drawn in its colour once it has one).
  void SetPaneColoredText(int pane, CString text);
  void SetPaneText(int pane, CString text) { SetPaneColoredText(pane, text); }

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

 private:
  struct PaneColours {
    int bBackground = 0;
    int bTextColour = 0;
    COLORREF background = 0;
    COLORREF text = 0xFFFFFF;
    CString strText;
  };
  static bool ValidPane(int pane) { return pane >= 0 && pane < kPanes; }
  void DrawInColour(int pane);
  PaneColours m_panes[kPanes];
};
