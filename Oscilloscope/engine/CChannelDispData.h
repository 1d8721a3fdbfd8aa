#pragma once
// One of the oscilloscope display's two traces: colour, vertical origin and scale,
// inversion, trigger level and its pixel, the horizontal stepping of the sweep and the
// vertex lists of the current step. Pixels count from the bottom left of the drawing
// area. Every float-to-int conversion truncates towards zero and saturates.

#include "Oscilloscope/engine/ScopeVertices.h"
#include "platform/ui/Types.h"

namespace scope {

class CChannelDispData {
 public:
  CChannelDispData() = default;

  void SetColor(COLORREF c);
  void ResetDivisions();
  void SetOrigin(int y);
  void SetInverted(BOOL inverted);
  // A range of 0 (units per division or digital units per unit) keeps the previous scale.
  void SetRange(float unitsPerDiv, float digitalPerUnit);
  void SetLevel(int level);
  void SetLevelPixel(int y);
  void RecomputeLevelPixel();
  int PixelToLevel(int y) const;
  int PixelFromTopToLevel(int y) const;
  int LevelToPixel(int value) const;
  int SampleToPixel(int value) const;
  void SetSweep(int pixels, int samples);
  void SetPosition(int x);
  void ResetPosition();
  BOOL AtSweepStart() const { return m_nX == 0; }
  BOOL WillJoin();
  void BeginVertices(int count);
  // Each returns TRUE when the sweep ran past the right edge. A vertex beyond the room
  // that BeginVertices made is dropped.
  BOOL AddSample(int value);
  BOOL AddMinMax(int high, int low);
  BOOL ColumnPixels(int first, int second, int& y1, int& y2, int& x);
  // Releases what the lists still hold (lists handed to a command are gone already).
  void ClearLists();
  BOOL Step();

  bool ListFull() const { return m_nVertices >= m_nCapacity; }

  VertexList m_pVertices;
  int m_nVertices = 0;
  int m_nCapacity = 0;
  // The list begins with the last vertex of the one before it, which joins the two: that
  // column belongs to the step before and keeps what it drew there.
  BOOL m_bJoined = 0;
  VertexList m_pPendingVertices;
  int m_nPendingVertices = 0;
  BOOL m_bPendingJoined = 0;
  int m_nOrigin = 0;
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nHorzDivisions = 10;
  int m_nVertDivisions = 10;
  int m_nX = 0;
  int m_nStepStart = 0;
  int m_nPrevX = 0;
  int m_nPrevY = 0;
  BOOL m_bNoJoin = 0;
  float m_fPixelsPerSample = 1.0f;
  int m_nSweepPixels = 1;
  int m_nSweepSamples = 1;
  int m_nSample = 0;
  int m_nNextX = 0;
  float m_fUnitsPerDiv = 0.0f;
  float m_fDigitalPerUnit = 0.0f;
  int m_nSign = 1;
  float m_fPixelsPerDigital = 1.0f;
  float m_fPixelsPerUnit = 1.0f;
  BOOL m_bLevelTracking = 1;
  int m_nLevelY = 0;
  int m_nLevel = 0;
  COLORREF m_crColor = 0x00FF00;
  float m_fRed = 1.0f, m_fGreen = 1.0f, m_fBlue = 1.0f;

 private:
  void Append(int x, int y);
  void TrackLevel();
};

}  // namespace scope
