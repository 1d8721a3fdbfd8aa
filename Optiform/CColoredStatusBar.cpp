#include "Optiform/CColoredStatusBar.h"

void CColoredStatusBar::SetPaneBkColor(int pane, COLORREF colour) {
  if (!ValidPane(pane)) return;
  m_panes[pane].background = colour;
  m_panes[pane].bBackground = 1;
}

void CColoredStatusBar::SetPaneTextColor(int pane, COLORREF colour) {
  if (!ValidPane(pane)) return;
  m_panes[pane].text = colour;
  m_panes[pane].bTextColour = 1;
  DrawInColour(pane);
}

void CColoredStatusBar::SetPaneColoredText(int pane, CString text) {
  if (!ValidPane(pane)) return;
  m_panes[pane].strText = text;
  // The base keeps it too, so a pane without a colour shows it as usual.
  CStatusBar::SetPaneText(pane, text);
  DrawInColour(pane);
}

// A pane with a colour is drawn here (also when its colour came before the panes).
void CColoredStatusBar::DrawInColour(int pane) {
  if (m_panes[pane].bTextColour && pane < GetCount() && !(GetPaneStyle(pane) & SBT_OWNERDRAW))
    SetPaneStyle(pane, GetPaneStyle(pane) | SBT_OWNERDRAW);
}

void CColoredStatusBar::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  const int pane = int(drawItem->itemID);
  if (!ValidPane(pane) || !m_panes[pane].bTextColour) return;
  CDC* dc = drawItem->pDC;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_panes[pane].text);
  dc->TextOut(drawItem->rcItem.left + 2, drawItem->rcItem.top, m_panes[pane].strText);
}
