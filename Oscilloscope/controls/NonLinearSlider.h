#pragma once
// CNonLinearSlider: two linear scales in one control. The upper track spans the absolute
// limits and carries two range thumbs that pick a working range; the lower track stretches
// that range over the full width and carries the value thumb. A light grey trapezoid joins
// the range thumbs to the ends of the lower track. Three edits below (lower end, value,
// upper end) accept typed numbers. Every change of the value or the range is posted to the
// parent (kNonLinearSliderMessage), with kUserChangeFlag when the operator made it.
//
// The layout is made at the first paint and kept. Until then a change is still posted
// (the thumbs are placed and the value posted again at the first paint). Equal absolute
// limits draw only the edits; an empty working range draws no value thumb; nothing
// divides by a zero span.

#include "Oscilloscope/controls/InPlaceEdit.h"

#include <memory>

namespace oscilloscope {

class CNonLinearSlider : public COwnerDrawButton {
 public:
  enum : int { IDC_VALUE_EDIT = 1005, IDC_UPPER_EDIT = 1006, IDC_LOWER_EDIT = 1007 };

  CNonLinearSlider();
  ~CNonLinearSlider() override;

  // New absolute limits; also the working range. No redraw and no message: the owner
  // follows with SetValues.
  void SetLimits(float maximum, float minimum);
  // Stores the value and working range (widened to hold the value, kept inside the
  // absolute limits), places the thumbs and posts the value without the user flag.
  void SetValues(float value, float upper, float lower);
  void GetValues(float& value, float& upper, float& lower) const;

  BOOL PreTranslateMessage(MSG* msg) override;

  // The caption drawn centred at the top.
  CString m_strLabel = "Time in ms/Div";

  // Where the thumbs are (empty before the first paint), and the ends of the tracks.
  CRect UpperThumb() const { return upperThumb_; }
  CRect LowerThumb() const { return lowerThumb_; }
  CRect ValueThumb() const { return valueThumb_; }
  int TrackLeft() const { return layout_.left; }
  int TrackRight() const { return layout_.right; }

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnValueTyped(NMHDR* header, LRESULT* result);
  void OnUpperTyped(NMHDR* header, LRESULT* result);
  void OnLowerTyped(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // Pixel positions, made once at the first paint; thumbHeight -1 means not yet made.
  struct Layout {
    int thumbHeight = -1;
    int thumbWidth = -1;
    int labelY = 0;
    int rangeY = 0;
    int valueY = 0;
    int tickEndY = 0;
    int left = 0;
    int centre = 0;
    int right = 0;
    int upperMin = 0;
    int lowerMin = 0;
    int valueMin = 0;
    int valueMax = 0;
    int length = 0;
  };

  bool LaidOut() const { return layout_.thumbWidth >= 0; }
  bool MakeLayout(CDC& dc, const CRect& client);
  void CreateEdits();
  void PlaceRangeThumbs();
  void PlaceValueThumb();
  void PostValue();
  void PlaceThumbsAndPost();
  void ShowNumbers();
  void ReadRangeFromThumbs();
  int Offset(float from, float span, float number) const;
  float TypedNumber(const NMHDR* header) const;
  void TabToEdit(CInPlaceEdit* edit);

  void DrawLimitsAndCaption(CDC& dc) const;
  void DrawTracksAndFrames(CDC& dc) const;
  void DrawThumbs(CDC& dc) const;
  void DrawTrapezoid(CDC& dc) const;
  void DrawTrackCaptions(CDC& dc) const;

  COLORREF trapezoidColor_ = 0xc8c8c8;
  COLORREF upperTrackColor_ = 0;
  COLORREF rangeColor_ = 0xff0000;
  COLORREF rangeEditBackColor_ = 0xffffff;
  COLORREF valueColor_ = 0;
  COLORREF valueEditBackColor_ = 0xffffff;

  float absMax_ = 1000.0f;
  float absMin_ = 0.1f;
  float absSpan_ = 999.9f;
  float upper_ = 1000.0f;
  float lower_ = 0.1f;
  float rangeSpan_ = 999.9f;
  float value_ = 1000.0f;

  int grab_ = 0;
  std::unique_ptr<CInPlaceEdit> valueEdit_;
  std::unique_ptr<CInPlaceEdit> upperEdit_;
  std::unique_ptr<CInPlaceEdit> lowerEdit_;
  Layout layout_;
  CRect lowerEditRect_;
  CRect valueEditRect_;
  CRect upperEditRect_;
  CRect upperThumb_;
  bool draggingUpper_ = false;
  CRect lowerThumb_;
  bool draggingLower_ = false;
  CRect valueThumb_;
  bool draggingValue_ = false;
  int userChange_ = 1;
};

}  // namespace oscilloscope
