#pragma once
// CScopeSlider: a vertical strip beside a trace display with up to three triangular
// markers that the operator drags. Rows are pixel rows from the top of the strip; the
// values exchanged with the owner count from the bottom (range maximum minus the row).
//
// Every move is posted to the parent as kMarkerMessage (WM_USER + 200) with the marker
// (1, 2 or 3) and its value: for the dragged marker at each mouse move, and for markers 1
// and 2 after every re-layout and size change. Two sets of stored rows, one for a time
// view and one for a frequency view, each keep a lone marker's row and the rows of
// markers 1 and 2 when both show, also as thousandths of the span so a size change keeps
// the markers where they were. Marker 3 follows marker 1 or 2 (its tie) in the time view
// and shows as an arrow at an end of the strip when it lies beyond the range.
//
// The owner may also write the fields below and call Relayout itself.

#include "Optiform/OptiformExport.h"
#include "platform/ui/OwnerDraw.h"

class OPTIFORM_EXPORT CScopeSlider : public COwnerDrawButton {
 public:
  static constexpr UINT kMarkerMessage = WM_USER + 200;

  // The stored rows of one view: [0] a lone marker, [1] marker 1 and [2] marker 2 when
  // both show; each also in thousandths of the span.
  struct Positions {
    int rows[3];
    float thousandths[3];
  };

  CScopeSlider();

  void SetRange(int maximum, int minimum);
  void ShowMarker1(int show);
  void ShowMarker2(int show);
  void ShowMarker3(int show);
  void SetMarker1Pos(int value);
  void SetMarker2Pos(int value);
  // Marker 3 may lie outside the range (it then shows as an arrow).
  void SetMarker3Pos(int value);
  // Moves marker 1 so that its middle lies on the row.
  void SetMarker1Center(int row);
  void SetMarker1Color(COLORREF colour);
  void SetMarker2Color(COLORREF colour);
  // 0: marker 3 follows marker 1; otherwise marker 2. Marker 3 takes its colour.
  void SetMarker3Tie(int which);
  void SetBackgroundColor(COLORREF colour);
  void SetBkColor(COLORREF colour) { SetBackgroundColor(colour); }
  // Stores the values of the lone marker and of markers 1 and 2 for that view.
  void SetTimePositions(int lone, int marker1, int marker2);
  void SetFrequencyPositions(int lone, int marker1, int marker2);
  void SetTimeMode();
  void SetFrequencyMode();
  // Places the shown markers at the rows of the view in use and tells the parent where
  // markers 1 and 2 are; nothing while no view is chosen.
  void Relayout();

  int m_nRangeMax = 100;  // lowest row a marker's top may take
  int m_nRangeMin = 0;    // highest row a marker's top may take
  int m_nSpan = 100;
  int m_nDragOffset = 0;
  int m_nMarkerSize = 0;  // the strip's width
  int m_nDragging = 0;    // 0 none, else the marker being dragged
  Positions m_time;
  Positions m_frequency;
  int m_bTimeView = 0;
  int m_bFrequencyView = 0;
  int m_bNoViewChosen = 1;
  COLORREF m_crBackground = 0;
  int m_bShowMarker1 = 0;
  COLORREF m_crMarker1 = 0x00FF00;
  int m_nMarker1Row = 25;
  CRect m_rcMarker1;
  int m_bShowMarker2 = 0;
  COLORREF m_crMarker2 = 0xFF0000;
  int m_nMarker2Row = 75;
  CRect m_rcMarker2;
  int m_bShowMarker3 = 0;
  int m_nMarker3Tie = 0;
  int m_nMarker3Row = 0;
  COLORREF m_crMarker3 = 0x00FF00;
  CRect m_rcMarker3;
  int m_bShowAbove = 0;
  CRect m_rcAbove;
  int m_bShowBelow = 0;
  CRect m_rcBelow;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  int Clamp(int row) const;
  float Thousandths(int row) const;
  int Pixels(float thousandths) const;
  Positions* ViewInUse();
  void StoreView(Positions& view, int lone, int marker1, int marker2);
  // Moves marker 1 or 2 (with a tied marker 3 in the time view) and keeps its row in the
  // view in use, with its thousandths when `thousandths` is set.
  void MoveMarker(int marker, int row, bool thousandths);
  void ReportMarker(int marker);
  void UpdateIndicators();
  void PlaceRectangles();
  void DrawMarker(CDC& dc, int row, COLORREF colour, bool filled, bool dragged);
};
