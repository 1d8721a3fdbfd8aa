#pragma once
// CColorComboEx: a drop-down list of the 13 trace colours, each item drawn as a swatch
// (the item rectangle less 2 pixels, framed in black). Item i shows colour i.

#include "platform/ui/Ui.h"

#include <vector>

namespace oscilloscope {

class CColorComboEx : public COwnerDrawComboBox {
 public:
  CColorComboEx();

  // The index of the first table entry of this colour; 0 when there is none.
  int FindColor(COLORREF color) const;
  COLORREF ColorAt(int index) const { return colors_.at(size_t(index)); }
  int ColorCount() const { return int(colors_.size()); }

 protected:
  // Fills the list with one empty item per colour and selects the first.
  void OnAttached() override;
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

 private:
  std::vector<COLORREF> colors_;
};

}  // namespace oscilloscope
