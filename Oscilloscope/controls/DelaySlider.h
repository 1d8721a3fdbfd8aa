#pragma once
// CDelaySlider: the trigger delay as one triangular marker on a black strip. The value is
// the delay with its sign inverted (a delay of -30 ms is stored as 30); an arrow at an end
// of the strip shows that the delay lies beyond it, and a click on the arrow brings the
// marker back to that end. The parent hears kDelaySliderMessage after a size change and
// at every mouse move while the marker is dragged, and reads the delay with GetDelay.
// Until the owner sets a range the marker works in pixels; with no span it stays at the
// left end and nothing is drawn.

#include "platform/ui/Ui.h"

namespace oscilloscope {

class CDelaySlider : public COwnerDrawButton {
 public:
  void SetRange(double maximum, double minimum);
  void SetDelay(double delay);
  double GetDelay() const { return -value_; }
  double Maximum() const { return maximum_; }

  COLORREF m_markerColor = 0xff00;
  BOOL m_bMarkerShown = 1;

  int MarkerX() const { return markerX_; }
  CRect LeftArrow() const { return leftArrow_; }
  CRect RightArrow() const { return rightArrow_; }
  bool LeftArrowShown() const { return leftArrowShown_; }
  bool RightArrowShown() const { return rightArrowShown_; }

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  void Measure(int width, int height);
  void PlaceAt(int x);
  void PlaceRectangles();
  int Clamp(int x) const { return std::max(std::min(x, right_), left_); }
  void DrawMarker(CDC& dc);

  double span_ = 0.0;
  double maximum_ = 0.0;
  double minimum_ = 0.0;
  double value_ = 0.0;
  int grab_ = 0;
  int right_ = 0;
  int left_ = 0;
  int width_ = 0;
  int bottom_ = 0;  // height - 1
  int half_ = 0;
  bool dragging_ = false;
  int markerX_ = 0;
  CRect marker_;
  bool leftArrowShown_ = false;
  CRect leftArrow_;
  bool rightArrowShown_ = false;
  CRect rightArrow_;
};

}  // namespace oscilloscope
