#pragma once
// Two small owner-drawn controls of the analog output dialogs. They keep no link to the
// instrument: the dialog pushes every value into them, and they ignore the mouse.
//
// CWaveFormDisplay previews a phase waveform on a 10 x 10 grid: from the zero line the
// trace steps to each phase's level for a width in proportion to its duration and goes
// back to the offset level for the rest of the width. With a zero range only the grid is
// drawn. CColorDisplay draws a text in a colour on a filled ground (or on whatever lies
// under it when transparent), centred, or flush right or left.

#include "Optiform/OptiformExport.h"
#include "platform/ui/OwnerDraw.h"

#include <cstdint>

class OPTIFORM_EXPORT CWaveFormDisplay : public COwnerDrawButton {
 public:
  static constexpr int kMaxPhases = 250;

  void SetRange(int maximum, int minimum);
  void SetOffset(int offset);
  // Indices outside 0..249 are ignored.
  void SetAmplitude(int value, int phase);
  void SetDuration(int value, int phase);
  // Held to 0..250.
  void SetPhaseCount(int count);
  void SetLevelColor(COLORREF colour);
  void SetEdgeColor(COLORREF colour);
  int GetHeight();
  int GetWidth();
  int GetAmplitude(int phase) const;  // 0 outside 0..249
  int GetDuration(int phase) const;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void OnAttached() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT, CPoint) override {}
  void OnLButtonUp(UINT, CPoint) override {}
  void OnLButtonDblClk(UINT, CPoint) override {}
  void OnMouseMove(UINT, CPoint) override {}

 private:
  static bool ValidPhase(int phase) { return phase >= 0 && phase < kMaxPhases; }
  void CacheSize();
  void DrawGrid(CDC& dc, int w, int h);
  void DrawTrace(CDC& dc, int w, int h);

  int32_t m_nMaximum = 1500;
  int32_t m_nMinimum = -1500;
  int64_t m_nRange = 3000;  // the whole span of two int32 ends
  int32_t m_nHeight = 0;
  int32_t m_nWidth = 0;
  int32_t m_nOffset = 0;
  int32_t m_nDurations[kMaxPhases] = {};
  int32_t m_nAmplitudes[kMaxPhases] = {};
  int32_t m_nPhaseCount = 2;
  COLORREF m_crGrid = 0x808080;
  COLORREF m_crLevel = 0x247FFF;
  COLORREF m_crEdge = 0x8B7B60;
};

class OPTIFORM_EXPORT CColorDisplay : public COwnerDrawButton {
 public:
  // "%4d".
  void SetNumber(int value);
  void SetValue(int value) { SetNumber(value); }
  // With `format`, or with "%4.0f" from a magnitude of 20 up and "%4.1f" below.
  void SetFloat(float value, CString format = CString());
  void SetValue(float value, CString format = CString()) { SetFloat(value, format); }
  void SetText(CString text);
  void SetTextColor(COLORREF colour);
  // Also makes the display opaque.
  void SetBackgroundColor(COLORREF colour);
  CSize GetTextExtent(CDC* dc, CString text) const;
  CSize GetFloatExtent(CDC* dc, float value) const;

  BOOL m_bRightAlign = FALSE;  // wins over the left alignment
  BOOL m_bLeftAlign = FALSE;
  BOOL m_bTransparent = FALSE;
  BOOL& m_bNoFill = m_bTransparent;
  CString m_strText;
  COLORREF m_crBackground = 0;
  COLORREF m_crText = 0xC8C8C8;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT, CPoint) override {}
  void OnLButtonUp(UINT, CPoint) override {}
  void OnLButtonDblClk(UINT, CPoint) override {}
  void OnMouseMove(UINT, CPoint) override {}
};
