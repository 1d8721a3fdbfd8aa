#pragma once
// The spike waveforms of one channel, drawn straight from the channel's spike cache in
// the unit colours: new spikes as they come (DrawSpike), and on a repaint the newest
// `redrawCount` spikes the host shows. The host hands over the cache, the pens and the
// colour table and keeps them alive while the window lives.

#include "Single/display/CScalingWnd.h"
#include "Single/display/core/SpikeSelection.h"

#include <vector>

namespace display {

class CSpkDisp : public CScalingWnd {
 public:
  static constexpr const char* kClassName = "qzSpikeDisplay";

  void SetSpikeLength(int samples);
  int GetSpikeLength() const { return xScale_.length; }
  void SetSpikeCache(const qzSPKCACHE* cache);
  // Spikes cached so far are never drawn again.
  void ClearSpikes();
  void SetUnitMask(UINT mask);
  // The unit (0 to 5) whose colour the tip's first part takes; -1 none.
  void SetToolTipUnit(int unit);
  void ShowToolTip(int show);
  int IsToolTipShown() const { return spikeTipShown_; }
  // Six pens (unclassified, units 1 to 5) and the noise pen, owned by the host.
  void SetPens(CPen* unitPens, CPen* noisePen) {
    unitPens_ = unitPens;
    noisePen_ = noisePen;
  }
  void SetTitleFont(CFont* font) { titleFont_ = font; }
  // Draws one spike on top of what is shown.
  void DrawSpike(const qzPKT_SPIKE* spike, UINT unit);
  void DrawSpikeTo(const qzPKT_SPIKE* spike, UINT unit, CDC* dc);
  BOOL IsTooSmall() const { return geometry_.width <= 48 || geometry_.height < 31; }
  const SpikeXScale& XScale() const { return xScale_; }

  // How many of the newest visible spikes a repaint draws again (0: none); set by the host.
  UINT m_nRedrawCount = 0;
  // Spikes drawn since the last erase; read by the host.
  UINT m_nDrawnCount = 0;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;
  // Background, title, grid and the spikes again.
  void PaintSpikes(CDC& dc);
  void SetPointXs();
  COscToolTip& SpikeTip() { return spikeTip_; }
  int ToolTipUnit() const { return toolTipUnit_; }
  CFont* TitleFont() const { return titleFont_; }
  // The window text's first 8 characters in grey.
  virtual void DrawTitle(CDC& dc);

 private:
  void DrawGrid(CDC& dc);
  void DrawSpikes(CDC& dc);
  void DrawSpikeLine(CDC& dc, const qzPKT_SPIKE& spike, CPen* pen);

  CPen* unitPens_ = nullptr;
  CPen* noisePen_ = nullptr;
  CFont* titleFont_ = nullptr;
  const qzSPKCACHE* cache_ = nullptr;
  uint32_t startCount_ = 0;
  uint32_t paintedCount_ = 0;
  SpikeXScale xScale_;
  uint32_t unitMask_ = 0xFFFF;
  std::vector<CPoint> points_;
  int spikeTipShown_ = 1;
  COscToolTip spikeTip_;
  int toolTipUnit_ = -1;
};

}  // namespace display
