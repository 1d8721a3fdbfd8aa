#pragma once
// Two preview windows on the shared scales: the strip chart that scrolls one pixel column
// per preview report, and the noise distribution with the observed range and threshold.

#include "Single/display/CScalingWnd.h"
#include "instlib/qzEventRecords.h"

namespace display {

class CStripDisp : public CScalingWnd {
 public:
  static constexpr const char* kClassName = "qzStripDisplay";

  // Scrolls by one column and draws the report's bar (the grid line on a grid mark).
  void AddPreview(const qzPKT_PREVIEW* preview, BOOL gridMark);
  // 0 draws the spike band's pair, 1 the envelope's.
  void SetMode(int mode) { mode_ = mode; }
  int GetMode() const { return mode_; }
  void SetThreshold(int value) { threshold_ = value; }
  void ShowThreshold(BOOL show) { thresholdShown_ = show ? 1 : 0; }
  // The chart starts empty again.
  void Clear() { Invalidate(TRUE); }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  int threshold_ = 0;
  BYTE thresholdShown_ = 0;
  int mode_ = 0;
};

class CDistDisp : public CScalingWnd {
 public:
  static constexpr const char* kClassName = "qzDistDisplay";

  // The noise variance (squared data units) and the observed range; repaints.
  void SetDistribution(double variance, int low, int high);
  void SetThreshold(int value);
  void ShowThreshold(BOOL show) { thresholdShown_ = show ? 1 : 0; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;

 private:
  void DrawProfile(CDC& dc);

  int threshold_ = 0;
  BYTE thresholdShown_ = 0;
  double variance_ = 0;
  int rangeLow_ = 0;
  int rangeHigh_ = 0;
};

// Registers a class of the display windows: own drawing surface, double clicks, the cursor
// given (null: none of its own). FALSE when the name is taken by another class.
BOOL RegisterDisplayClass(const char* name, UINT cursor);

}  // namespace display
