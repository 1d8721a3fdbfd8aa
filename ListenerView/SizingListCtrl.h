#pragma once
// CSizingListCtrl: a report list whose font the user steps up and down by 3 points
// ("+" and "-"), never below 2 points. Until the first step it keeps its parent's font.

#include "ListenerView/core/FontSize.h"
#include "platform/ui/Ui.h"

class CSizingListCtrl : public CListCtrl {
 public:
  void IncreaseFont();
  void DecreaseFont();
  void UpdateFont();
  int GetFontSize() const { return m_nFontSize; }

 private:
  int m_nFontSize = listener::kListFontInitial;  // tenths of a point
  CFont m_font;
};
