#pragma once
// One cell of the channel grid: a child window of the grid owner for one front-end
// channel (control id channel + 144), drawn as a frame with the channel's label band on
// top and the program's content below. The magnifier is a cell of its own kind: a
// borderless popup showing the cell under the mouse at 200 x 200, ignoring the mouse.

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include <cstdint>

namespace grid {

class GridOwner;

class GridCell : public CWnd {
 public:
  static constexpr int kLabelMinWidth = 48;     // a cell this wide or narrower has no label
  static constexpr int kLabelMinHeight = 30;    // the same for the height
  static constexpr int kSmallContent = 190;     // a smaller content area is magnified

  GridCell() = default;
  BOOL Create(GridOwner* owner, uint32_t channel, const CRect& rect);

  uint32_t channel = 0;  // 1-based; 0: no channel
  bool popup = false;    // the magnifier: ignores the mouse
  bool small = false;    // the content area was below 190 x 190 when last painted
  bool selected = false;
  const CFont* labelFont = nullptr;
  const CFont* valueFont = nullptr;
  GridOwner* owner = nullptr;

  // The content rectangle of the last paint (below the label band).
  const CRect& ContentRect() const { return content_; }
  // The content rectangle a paint lays out in a client area of this size: inside the
  // frame, below the label band when the cell is large enough for a label.
  CRect ContentRectFor(CDC& dc, const CRect& client) const;
  // The label as the last paint drew it ("" when the cell was too small for one).
  const CString& DrawnLabel() const { return drawnLabel_; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  bool OnWidgetEvent(QEvent* event) override;

 private:
  CRect DrawFrameAndLabel(CDC& dc, const CRect& client);
  bool ShowsLabel(const CRect& client) const;
  int LabelBandHeight(CDC& dc) const;
  CRect content_;
  CString drawnLabel_;
};

// The magnified cell under the mouse.
class GridMagnifier : public GridCell {
 public:
  BOOL Create(GridOwner* owner);
  void ShowPopup();
  void HidePopup() { ShowWindow(SW_HIDE); }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};

}  // namespace grid
