#pragma once
// CFreqSlider: the frequency window of the spectrum as two 8-pixel markers on a black
// strip (upper and lower frequency, whole Hz), a bar between them that moves the whole
// band, and two edits below for typed frequencies. Every change is posted to the parent
// as kFreqSliderMessage (upper, lower): after SetValues, after a typed frequency (also
// one equal to the stored one) and at every mouse move while dragging. With no full scale
// or a strip too narrow for a marker the markers stay at the left end, nothing divides
// and no marker is drawn.

#include "Oscilloscope/controls/InPlaceEdit.h"

#include <memory>

namespace oscilloscope {

class CFreqSlider : public COwnerDrawButton {
 public:
  enum : int { IDC_UPPER_EDIT = 1001, IDC_LOWER_EDIT = 1002 };
  static constexpr int kMarkerWidth = 8;

  CFreqSlider();
  ~CFreqSlider() override;

  // Stores the frequencies (kept within [m_nMin, m_nMax], the lower not above the upper),
  // places the markers and posts them.
  void SetValues(int high, int low);
  void GetValues(int& high, int& low) const;
  // The edits' bounds and texts from the stored frequencies.
  void UpdateEdits();

  COLORREF m_fillColor = 0xff00;
  COLORREF m_lineColor = 0xff0000;
  int m_nMax = 15000;
  int m_nMin = 0;
  int m_nFullScale = 15000;

  CRect UpperMarker() const { return upperMarker_; }
  CRect LowerMarker() const { return lowerMarker_; }
  CRect BandBar() const { return bandBar_; }

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnUpperTyped(NMHDR* header, LRESULT* result);
  void OnLowerTyped(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  bool HasScale() const { return m_nFullScale != 0 && right_ - left_ - kMarkerWidth > 0; }
  void Measure(const CRect& client);
  int MarkerX(int frequency) const;
  void PlaceUpper();
  void PlaceLower();
  void PlaceBandBar();
  void ReadFrequencies();
  void PostFrequencies();
  void PlaceEdits(CDC& dc);
  void SetEditText(CInPlaceEdit& edit, int frequency);
  static int TypedFrequency(const NMHDR* header);

  int high_ = 15000;
  int low_ = 0;
  int bandWidth_ = 0;
  int right_ = 0;
  int left_ = 0;
  int markerHeight_ = 0;
  int grab_ = 0;
  int upperX_ = -1;
  CRect upperMarker_;
  bool draggingUpper_ = false;
  int lowerX_ = 0;
  CRect lowerMarker_;
  bool draggingLower_ = false;
  CRect bandBar_;
  bool draggingBand_ = false;
  std::unique_ptr<CInPlaceEdit> upperEdit_;
  std::unique_ptr<CInPlaceEdit> lowerEdit_;
};

}  // namespace oscilloscope
