#pragma once
// The grid window of the rate map: the colour grid filled cell by cell, a tool tip that
// names the electrode under the mouse, a click that makes a channel the selected and
// monitored one, a double-click that opens Single on it.

#include "Heatgrid/core/ColourGrid.h"
#include "Single/display/COscToolTip.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <optional>
#include <string>

// What the grid window asks of the dialog that owns it.
class IActivityOwner {
 public:
  virtual ~IActivityOwner() = default;
  // The channel index at an electrode place, or -1.
  virtual int64_t ChannelAt(grid::GridPos pos) const = 0;
  virtual void ChannelClicked(uint32_t index) = 0;
  virtual void ChannelDoubleClicked(uint32_t index) = 0;
};

class CActivityWnd : public CWnd {
 public:
  explicit CActivityWnd(IActivityOwner& owner) : m_owner(owner) {}

  heatgrid::ColourGrid& Grid() { return m_grid; }
  const heatgrid::ColourGrid& Grid() const { return m_grid; }
  // A new value table of W x H zeros, laid out over the window.
  void SetGridSize(heatgrid::DoubledSize size);
  // Interpolates and paints the current values.
  void InterpolateAndDraw();
  void Draw() { Invalidate(FALSE); }

  // The channel index under a point of the window, if any.
  std::optional<uint32_t> HitTest(CPoint point, grid::GridPos* where = nullptr) const;
  // The tool tip's text for a point ("" over no channel).
  std::string TipText(CPoint point) const;
  const display::COscToolTip& Tip() const { return m_tip; }

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

 private:
  IActivityOwner& m_owner;
  heatgrid::ColourGrid m_grid;
  display::COscToolTip m_tip;
  bool m_bTips = true;
};
