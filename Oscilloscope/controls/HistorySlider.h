#pragma once
// CHistorySlider: a scroll bar over the recorded history, with arrow buttons, a track and
// a thumb as wide as the visible part of the content (at least 10 pixels, less than the
// track). Holding an arrow steps every 30 ms, holding the track pages every 200 ms until
// the thumb covers the click (timer 150). The parent gets kHistorySliderMessage with
// total - position (0 at the right end): sent while the thumb is dragged, posted
// otherwise. With no total or no track the thumb stays at the left and is not drawn.

#include "platform/ui/Ui.h"

namespace oscilloscope {

class CHistorySlider : public COwnerDrawButton {
 public:
  static constexpr UINT_PTR kRepeatTimer = 150;
  static constexpr UINT kArrowRepeatMs = 30;
  static constexpr UINT kPageRepeatMs = 200;

  void SetParams(int total, int contentSize, int back, int step, int page);
  // The thumb as the shown part's share of the whole track: `shown` of `whole` (at least
  // 10 pixels, less than the track). UpdateThumb places it.
  void SetThumbShare(int shown, int whole);
  void Layout(const CRect& rect);
  void UpdateThumb(BOOL byUser);

  COLORREF m_fillColor = 0x646464;
  COLORREF m_lineColor = 0xffffff;

  int GetPosition() const { return position_; }
  CRect Thumb() const { return thumb_; }
  CRect LeftArrow() const { return leftArrow_; }
  CRect RightArrow() const { return rightArrow_; }

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  void MeasureArrowsAndTrack(const CRect& client);
  int ThumbWidthFor(int content) const;
  int HeldThumbWidth(int width) const;
  int Bounded(int position) const { return std::min(std::max(position, minimum_), maximum_); }
  void PlaceThumbRect() { thumb_ = CRect(thumbX_, thumbY_, thumbX_ + thumbWidth_, thumbY_ + thumbHeight_); }
  bool StepTo(int position);
  void StartRepeat(bool& flag, UINT intervalMs);
  void DrawArrows(CDC& dc, int width, int height);

  int maximum_ = 100;
  int minimum_ = 0;
  int total_ = 100;
  int position_ = 0;
  int smallStep_ = 5;
  int pageStep_ = 600;
  int contentSize_ = 0;
  int grab_ = 0;
  bool dragging_ = false;
  bool repeatLeft_ = false;
  bool repeatRight_ = false;
  bool repeatPageLeft_ = false;
  bool repeatPageRight_ = false;
  int clickX_ = 0;
  CRect leftArrow_;
  CRect rightArrow_;
  int trackX_ = 0;
  int trackY_ = 0;
  int trackLength_ = 0;
  bool laidOut_ = false;
  int thumbX_ = 0;
  int thumbY_ = 0;
  int thumbWidth_ = 10;
  int thumbHeight_ = 0;
  int thumbLeftLimit_ = 0;
  int thumbRightLimit_ = 0;
  CRect thumb_;
};

}  // namespace oscilloscope
