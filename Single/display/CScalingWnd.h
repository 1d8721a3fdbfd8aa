#pragma once
// The base of the display windows: the data-to-pixel scales they share, the colour
// table, the grid flag and a tool tip over the window.

#include "Single/display/COscToolTip.h"
#include "Single/display/core/ScalingGeometry.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

namespace display {

// A colour of the shared table; black for a missing table or entry.
COLORREF TableColour(const qzCOLORTABLE* table, int entry);
// One-pixel lines of grids and marks (nothing for a length below 1).
void HLine(CDC& dc, int x, int y, int width, COLORREF colour);
void VLine(CDC& dc, int x, int y, int height, COLORREF colour);

class CScalingWnd : public CWnd {
 public:
  // Both ranges; a data range of 0 counts as 1. Repaints with erase.
  void SetScale(int dataRange, int physicalRange);
  void ShowToolTip(int show);
  int IsToolTipShown() const { return toolTipShown_; }
  // The shared colour table (read only); black for every entry until set.
  void SetColorTable(const qzCOLORTABLE* table) { colourTable_ = table; }
  void ShowGrid(BOOL show) { gridShown_ = show ? 1 : 0; }
  const ScalingGeometry& Geometry() const { return geometry_; }

 protected:
  COLORREF Colour(int entry) const { return TableColour(colourTable_, entry); }
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;

  ScalingGeometry geometry_;
  const qzCOLORTABLE* colourTable_ = nullptr;
  int toolTipShown_ = 1;
  COscToolTip toolTip_;
  BYTE gridShown_ = 1;
};

}  // namespace display
