/*
 * Turns the values of one trace into vertices in pixels and carries the sweep position from step
 * to step. The sign, range and origin setters fix how a value maps to a row, and refresh the
 * trigger level's pixel while m_bLevelTracking is set. BeginVertices must make the list before
 * samples are added to it; each added sample then goes through Step, which moves the column and
 * reports the wrap. m_nPrevX and m_nPrevY carry the last vertex over, so the next list can join
 * on.
 */
#include "Oscilloscope/engine/CChannelDispData.h"

#include <cmath>
#include <cstdlib>

namespace scope {

void CChannelDispData::SetColor(COLORREF c) {
  m_crColor = c;
  m_fRed = float(c & 0xFF) / 255.0f;
  m_fGreen = float((c >> 8) & 0xFF) / 255.0f;
  m_fBlue = float((c >> 16) & 0xFF) / 255.0f;
}

void CChannelDispData::ResetDivisions() { m_nHorzDivisions = m_nVertDivisions = 10; }

void CChannelDispData::TrackLevel() {
  if (m_bLevelTracking) RecomputeLevelPixel();
}

void CChannelDispData::SetOrigin(int y) {
  m_nOrigin = y;
  TrackLevel();
}

void CChannelDispData::SetInverted(BOOL inverted) {
  m_nSign = inverted ? -1 : 1;
  // Taking the magnitude first keeps a repeated call with the same flag from flipping the scale
  // back.
  m_fPixelsPerUnit = std::fabs(m_fPixelsPerUnit) * float(m_nSign);
  m_fPixelsPerDigital = std::fabs(m_fPixelsPerDigital) * float(m_nSign);
  TrackLevel();
}

void CChannelDispData::SetRange(float unitsPerDiv, float digitalPerUnit) {
  // A height of 300 with 10 divisions of 50 units gives 300 / 500 = 0.6 pixels per unit.
  const float k = float(m_nHeight) / (float(m_nVertDivisions) * unitsPerDiv);
  if (!std::isfinite(k) || !std::isfinite(k / digitalPerUnit)) return;
  m_fUnitsPerDiv = unitsPerDiv;
  m_fDigitalPerUnit = digitalPerUnit;
  m_fPixelsPerUnit = float(m_nSign) * k;
  m_fPixelsPerDigital = float(m_nSign) * k / digitalPerUnit;
  TrackLevel();
}

void CChannelDispData::SetLevel(int level) {
  m_nLevel = level;
  RecomputeLevelPixel();
}

void CChannelDispData::SetLevelPixel(int y) {
  // The pixel stays as given: recomputing it from the truncated level could shift the line.
  m_nLevelY = y;
  m_nLevel = PixelToLevel(y);
}

void CChannelDispData::RecomputeLevelPixel() { m_nLevelY = LevelToPixel(m_nLevel); }

int CChannelDispData::PixelToLevel(int y) const {
  if (m_fPixelsPerUnit == 0.0f) return 0;
  return SaturatingInt((double(y) - m_nOrigin) / m_fPixelsPerUnit);
}

int CChannelDispData::PixelFromTopToLevel(int y) const {
  if (m_fPixelsPerUnit == 0.0f) return 0;
  return SaturatingInt((double(m_nHeight) - m_nOrigin - y) / m_fPixelsPerUnit);
}

int CChannelDispData::LevelToPixel(int value) const {
  // The product is truncated before the origin is added, so rounding is symmetric about the
  // origin: at 0.5 pixels per unit and origin 100, levels 3 and -3 give 101 and 99.
  return SaturatingInt(double(SaturatingInt(double(value) * m_fPixelsPerUnit)) + m_nOrigin);
}

int CChannelDispData::SampleToPixel(int value) const {
  return SaturatingInt(double(SaturatingInt(double(value) * m_fPixelsPerDigital)) + m_nOrigin);
}

void CChannelDispData::SetSweep(int pixels, int samples) {
  m_nSweepPixels = pixels;
  m_nSweepSamples = samples;
  m_fPixelsPerSample = samples < 2 ? float(pixels) : float(pixels) / float(samples - 1);
  if (!(m_fPixelsPerSample >= 1.0f)) m_fPixelsPerSample = 1.0f;
}

void CChannelDispData::SetPosition(int x) {
  if (x >= 0 && x < m_nWidth) {
    // After a jump of more than four sample widths, a join starts at the new column instead of
    // drawing a line across the gap.
    if (std::abs(double(x) - m_nX) > 4.0 * m_fPixelsPerSample) m_nPrevX = x;
    m_nX = x;
    m_bNoJoin = 0;
  }
  m_nStepStart = x;
}

void CChannelDispData::ResetPosition() { m_nX = m_nPrevX = 0; }

BOOL CChannelDispData::WillJoin() {
  // A set m_bNoJoin holds back one join only, because asking clears it.
  if (m_nX == 0 || m_bNoJoin) {
    m_bNoJoin = 0;
    return FALSE;
  }
  if (m_fPixelsPerSample > 1.0f) return TRUE;
  m_bNoJoin = 0;
  return FALSE;
}

void CChannelDispData::BeginVertices(int count) {
  const bool join = m_nX != 0 && !m_bNoJoin && m_fPixelsPerSample > 1.0f;
  if (!join) m_bNoJoin = 0;
  // The joining vertex needs a place of its own, or the last sample would be dropped.
  m_nCapacity = (count > 0 ? count : 0) + (join ? 1 : 0);
  m_pVertices = MakeVertexList(m_nCapacity);
  m_nVertices = 0;
  m_bJoined = join ? 1 : 0;
  if (join) Append(m_nPrevX, m_nPrevY);
  m_nNextX = m_nStepStart;
  m_nSample = 0;
}

void CChannelDispData::Append(int x, int y) {
  if (m_nVertices >= m_nCapacity || !m_pVertices) return;
  m_pVertices[m_nVertices++] = {x, y};
}

BOOL CChannelDispData::AddSample(int value) {
  const int y = SampleToPixel(value);
  Append(m_nX, y);
  m_nPrevY = y;
  ++m_nSample;
  return Step();
}

BOOL CChannelDispData::AddMinMax(int high, int low) {
  if (ListFull() && m_nX == m_nWidth) return TRUE;
  const int yHigh = SampleToPixel(high);
  Append(m_nX, SampleToPixel(low));
  Append(m_nX, yHigh);
  m_nPrevY = yHigh;
  return Step();
}

BOOL CChannelDispData::ColumnPixels(int first, int second, int& y1, int& y2, int& x) {
  y1 = m_nPrevY = SampleToPixel(first);
  y2 = SampleToPixel(second);
  x = m_nX;
  m_bNoJoin = 0;
  return Step();
}

void CChannelDispData::ClearLists() {
  m_pVertices.reset();
  m_pPendingVertices.reset();
  m_nVertices = m_nCapacity = m_nPendingVertices = 0;
  m_bJoined = m_bPendingJoined = 0;
  m_nNextX = 0;
}

BOOL CChannelDispData::Step() {
  m_nPrevX = m_nX;
  int next;
  int step;
  if (m_nSweepPixels > m_nSweepSamples) {
    // Working from the sample number keeps truncation from adding up: 10 pixels over 4 samples
    // puts them at 0, 3, 6 and 10.
    next = SaturatingInt(double(SaturatingInt(m_nSample * double(m_fPixelsPerSample))) + m_nStepStart);
    step = next - m_nNextX;
  } else {
    next = m_nNextX + 1;
    step = 1;
  }
  m_nNextX = next;
  m_nX += step;
  if (m_nX > m_nWidth) {
    // Column 0 also keeps the next list from joining across the wrap.
    m_nX = m_nPrevX = 0;
    return TRUE;
  }
  return FALSE;
}

}  // namespace scope
