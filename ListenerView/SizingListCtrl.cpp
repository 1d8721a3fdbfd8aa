/*
 * Steps the size, then rebuilds the font and sets it on the list; stepping down from 85 gives 55,
 * 25, 20.
 */
#include "ListenerView/SizingListCtrl.h"

void CSizingListCtrl::IncreaseFont() {
  m_nFontSize = listener::IncreasedFontSize(m_nFontSize);
  UpdateFont();
}

void CSizingListCtrl::DecreaseFont() {
  m_nFontSize = listener::DecreasedFontSize(m_nFontSize);
  UpdateFont();
}

void CSizingListCtrl::UpdateFont() {
  m_font.DeleteObject();
  m_font.CreatePointFont(m_nFontSize, "Arial");
  SetFont(&m_font, TRUE);
}
