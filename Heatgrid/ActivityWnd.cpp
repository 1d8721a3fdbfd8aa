/*
 * Paints the rate map as coloured cells and turns mouse positions into channels. OnSize and
 * SetGridSize lay out the cell rectangles, the owning dialog writes the values through Grid(), and
 * OnPaint only reads both. Tips, clicks and double-clicks share HitTest, which asks the owner for
 * the channel at a grid place, so they agree on what lies under the mouse. Channel indices here
 * count from 0.
 */
#include "Heatgrid/ActivityWnd.h"

#include "Heatgrid/core/RateScales.h"
#include "instlib/qzGetters.h"

#include <cstdio>
#include <cstring>

namespace {
// Tip colours as the display's COLORREF values give them: blue behind yellow text.
constexpr COLORREF kTipBack = RGB(0, 0, 0xFF);
constexpr COLORREF kTipText = RGB(0xF0, 0xF0, 0x14);
constexpr COLORREF kTipTextOnMove = RGB(0xF0, 0xF0, 0x28);
constexpr COLORREF kUndrawn = RGB(128, 128, 128);

COLORREF ColourOf(uint32_t index) {
  // An index above kGrey is drawn as kGrey, so no lookup goes past that entry.
  const heatgrid::Rgb c = heatgrid::ColourAt(index > heatgrid::kGrey ? heatgrid::kGrey : index);
  return RGB(c.red, c.green, c.blue);
}
}  // namespace

int CActivityWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  m_tip.CreateEx(this, TTS_ALWAYSTIP, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
  m_tip.SetBkColor(kTipBack);
  m_tip.SetTextColor(kTipText);
  CRect client;
  GetClientRect(&client);
  m_tip.AddTool(this, " ", &client, UINT_PTR(GetDlgCtrlID()));
  m_tip.Activate(m_bTips);
  return 0;
}

void CActivityWnd::SetGridSize(heatgrid::DoubledSize size) {
  m_grid.SetGridSize(size);
  CRect client;
  GetClientRect(&client);
  // The new table needs its rectangles before the next paint, and no WM_SIZE comes to lay them
  // out.
  m_grid.Layout(uint32_t(client.Width()), uint32_t(client.Height()));
  Draw();
}

void CActivityWnd::InterpolateAndDraw() {
  m_grid.Interpolate();
  Draw();
}

void CActivityWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A negative size would become a huge one as uint32_t, so it is clamped to 0 first.
  m_grid.Layout(uint32_t(std::max(cx, 0)), uint32_t(std::max(cy, 0)));
  // The tip answers over the whole window, whatever its size now.
  if (m_tip.IsWindow()) {
    const CRect client(0, 0, cx, cy);
    m_tip.SetToolRect(this, UINT_PTR(GetDlgCtrlID()), &client);
  }
}

void CActivityWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (!m_grid.Drawable()) {
    dc.FillSolidRect(client, kUndrawn);
    return;
  }
  const auto& rects = m_grid.Rects();
  const auto& values = m_grid.Values();
  for (std::size_t cell = 0; cell < rects.size() && cell < values.size(); ++cell) {
    const grid::CellRect& r = rects[cell];
    dc.FillSolidRect(CRect(r.left, r.top, r.right, r.bottom), ColourOf(values[cell]));
  }
}

BOOL CActivityWnd::PreTranslateMessage(MSG* msg) {
  if (m_tip.IsWindow()) m_tip.RelayEvent(msg);
  return CWnd::PreTranslateMessage(msg);
}

// Empty when no cell lies there or the owner gives a negative channel; where is written only on
// success.
std::optional<uint32_t> CActivityWnd::HitTest(CPoint point, grid::GridPos* where) const {
  const auto pos = m_grid.HitTest(point.x, point.y);
  if (!pos) return std::nullopt;
  const int64_t channel = m_owner.ChannelAt(*pos);
  if (channel < 0) return std::nullopt;
  if (where) *where = *pos;
  return uint32_t(channel);
}

std::string CActivityWnd::TipText(CPoint point) const {
  grid::GridPos pos;
  const auto index = HitTest(point, &pos);
  if (!index) return "";
  char label[17] = {};
  // The library counts channels from 1, so index 0 asks for channel 1. The 17th byte stays as a
  // terminator after 16 characters.
  if (qzGetChanLabel(*index + 1, label, nullptr, nullptr, 0) != 0) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%s (%d,%d)", std::string(label, strnlen(label, 16)).c_str(), pos.column, pos.row);
  return text;
}

void CActivityWnd::OnMouseMove(UINT flags, CPoint point) {
  if (m_bTips && m_tip.IsWindow()) {
    m_tip.SetTextColor(kTipTextOnMove);
    m_tip.SetText1(TipText(point).c_str());
    m_tip.UpdateText(this, UINT(GetDlgCtrlID()));
  }
  CWnd::OnMouseMove(flags, point);
}

void CActivityWnd::OnLButtonDown(UINT flags, CPoint point) {
  if (const auto index = HitTest(point)) m_owner.ChannelClicked(*index);
  CWnd::OnLButtonDown(flags, point);
}

// Windows sends a button-down before the double-click, so the owner has already had
// ChannelClicked.
void CActivityWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  if (const auto index = HitTest(point)) m_owner.ChannelDoubleClicked(*index);
  CWnd::OnLButtonDblClk(flags, point);
}
