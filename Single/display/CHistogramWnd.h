#pragma once
// The inter-spike-interval histogram of one unit: 25 bars over the newest N intervals,
// with the count and range of the bar under the pointer in the host's status bar and a
// tool tip.

#include "Single/display/COscToolTip.h"
#include "Single/display/core/IntervalHistogram.h"
#include "platform/ui/Wnd.h"

#include <array>
#include <mutex>

namespace display {

// One bar: its drawn rectangle and its whole column (the hover target).
struct CHistoryBar {
  int fullHeight = 0;
  CRect bar;
  CRect column;
  int denominator = 100;
  int count = 0;
};

class CHistogramWnd : public CWnd {
 public:
  // `tickMultiplier`: time-stamp ticks per sample-clock tick.
  explicit CHistogramWnd(uint64_t tickMultiplier = 1) : histogram_(tickMultiplier) {}

  void AddSpike(uint64_t time);
  void SetBinWidth(int milliseconds);
  void SetHistoryLength(int intervals);
  void Reset();
  void ZeroBars();
  void SetBkColor(COLORREF color);
  void SetBarColor(COLORREF color);
  void ShowToolTip(int show);
  int IsToolTipShown() const { return toolTipShown_; }
  const CHistoryBar* GetBar(int index) const;
  const CHistoryBar* GetBarForInterval(uint64_t ticks) const { return GetBar(histogram_.BinOf(ticks)); }
  int GetTotal() const { return histogram_.Total(); }
  // The read-out for a pointer position: the tool tip's text and the range text.
  void ReadOut(CPoint point, CString* tip, int* count, CString* range) const;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  void LayOutBars();
  // Sets the heights of the bars whose bins are in `bins` (bit i for bin i).
  void ResizeBars(uint32_t bins);
  void ShowReadOut();

  mutable std::mutex lock_;
  IntervalHistogram histogram_;
  std::array<CHistoryBar, IntervalHistogram::kBins> bars_{};
  int toolTipShown_ = 1;
  COscToolTip toolTip_;
  COLORREF background_ = RGB(255, 255, 255);
  COLORREF barColour_ = RGB(0, 0, 0);
  CPoint pointer_{-1, -1};
};

}  // namespace display
