/*
 * Adds a threshold line, editable hoops and a channel frame to the spike window. A button press
 * takes one of two paths: in arrow mode a press near the line captures the mouse and each move
 * requests a threshold, otherwise a selected hoop is dragged through editor_ while the host hears
 * of each step. Moves without a drag choose cursor_, which OnSetCursor applies, and feed the
 * host's message panes and the tool tip. Capture and forced persistence begin at button down and
 * are undone at button up, so the two handlers must stay matched.
 */
#include "Single/display/CSpkEditDisp.h"

#include "Single/display/SpikeDisplayHost.h"
#include "Single/display/core/PreviewColumns.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace display {

CSpkEditDisp::CSpkEditDisp()
    : sizeNS_(LoadCursor(nullptr, IDC_SIZENS)),
      sizeAll_(LoadCursor(nullptr, IDC_SIZEALL)),
      cross_(LoadCursor(nullptr, IDC_CROSS)),
      arrow_(LoadCursor(nullptr, IDC_ARROW)),
      default_(cross_) {
  // cursor_ is declared ahead of cross_, so an initialiser would read cross_ before it is loaded.
  // default_ is declared after cross_ and can take it in the list.
  cursor_ = cross_;
}

void CSpkEditDisp::SetChannel(int channel) {
  channel_ = channel;
  char label[17] = {};
  // Channels of 0 or below are not looked up, and a failed lookup discards whatever was written,
  // so both end with an empty label.
  if (channel <= 0 || qzGetChanLabel(uint32_t(channel), label, nullptr, nullptr, 0) != 0) label[0] = 0;
  if (m_hWnd) {
    SetWindowText(label);
    Invalidate(TRUE);
  }
}

void CSpkEditDisp::SetArrowMode(BOOL arrow) {
  arrowMode_ = arrow ? 1 : 0;
  default_ = arrow ? arrow_ : cross_;
  // During a threshold drag the sizing cursor stays, and the new default takes effect later.
  if (!thresholdDragging_) cursor_ = default_;
}

bool CSpkEditDisp::SetThresholdFromRow(int row) {
  if (channel_ <= 0) return false;
  // Every move of one drag sends: all of them are one change of the operator's.
  const qzRequestsOfChange ofTheDrag(thresholdDrag_);
  return qzSetAinpSpikeThreshold(uint32_t(channel_), geometry_.ClampedDataAt(row), 0) == 0;
}

void CSpkEditDisp::DrawTitle(CDC& dc) {
  if (channel_ < 0) {
    CSpkDisp::DrawTitle(dc);
    return;
  }
  const IChannelWindowHost* host = ChannelHostOf(this);
  // The test for a channel above 0 matters because a host without a first channel reports 0, which
  // would otherwise match channel 0.
  const bool first = host && host->FirstChannel() == uint32_t(channel_) && channel_ > 0;
  const COLORREF frame = Colour(first ? kColourFirstChannelFrame : kColourUnselectedText);
  const COLORREF text = Colour(first ? kColourUnselectedText : kColourSelectedText);
  const int w = geometry_.width, h = geometry_.height;
  dc.FillSolidRect(CRect(0, 0, 2, h), frame);
  dc.FillSolidRect(CRect(w - 2, 0, w, h), frame);
  dc.FillSolidRect(CRect(0, h - 2, w, h), frame);
  if (w < 49 || h < 31) {
    dc.FillSolidRect(CRect(0, 0, w, 2), frame);
    return;
  }
  CFont* old = TitleFont() ? dc.SelectObject(TitleFont()) : nullptr;
  dc.SetTextColor(text);
  CRect band(0, 0, w, h);
  // DT_CALCRECT only measures: it sets the band to the text's height without drawing. A text 16
  // pixels high thus gets a top bar of 16 rows, and the bar is at least 2 rows, like the other
  // edges.
  dc.DrawText(GetWindowText().Left(8), &band, DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT);
  dc.FillSolidRect(CRect(0, 0, w, std::max(2, band.Height())), frame);
  CRect all(0, 0, w, h);
  // Without this the text's background colour would paint boxes over the frame.
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(GetWindowText(), &all, DT_SINGLELINE | DT_NOCLIP);
  if (TitleFont()) dc.SelectObject(old);
}

void CSpkEditDisp::SetThreshold(int value) {
  threshold_ = value;
  Invalidate(TRUE);
}

void CSpkEditDisp::SetHoopEditMask(UINT mask, BOOL edit) {
  // An empty mask turns editing off whatever the flag says. This is set before the early return so
  // that a changed flag counts even when the mask is the same.
  hoopEditing_ = edit && mask ? 1 : 0;
  if (mask == hoopEditMask_) return;
  hoopEditMask_ = mask;
  Invalidate(TRUE);
}

BOOL CSpkEditDisp::PreTranslateMessage(MSG* msg) {
  // The tip sees the mouse only through the messages relayed to it.
  if (SpikeTip().m_hWnd) SpikeTip().RelayEvent(msg);
  return CSpkDisp::PreTranslateMessage(msg);
}

void CSpkEditDisp::OnPaint() {
  CPaintDC dc(this);
  PaintSpikes(dc);
  // Threshold and hoops come after the spikes, so waveforms don't cover them.
  DrawThreshold(dc);
  DrawHoops(dc);
}

void CSpkEditDisp::DrawThreshold(CDC& dc) {
  if (!thresholdShown_ || !geometry_.Drawable()) return;
  HLine(dc, 3, geometry_.RowUnclipped(threshold_), geometry_.plotWidth, Colour(kColourThreshold));
}

void CSpkEditDisp::DrawHoops(CDC& dc) {
  if (hoopEditMask_ == 0 || !geometry_.Drawable()) return;
  for (int u = 0; u < kHoopUnits; ++u) {
    // Bit 0 belongs to the unclassified spikes, hence the shift by u + 1: a mask of 0x06 shows
    // units 1 and 2, which are rows 0 and 1 of the table.
    if (!((hoopEditMask_ >> (u + 1)) & 1u)) continue;
    const COLORREF colour = Colour(kColourUnclassified + 1 + u);
    for (const Hoop& hoop : editor_.hoops[size_t(u)]) {
      if (!hoop.valid) continue;
      const HoopPlace place = editor_.PlaceOf(hoop, geometry_, XScale());
      // A hoop is a thin bar with a wider cap at each end. For x 100 and rows 40 to 60, the bar
      // fills columns 102 to 103, and the caps fill columns 101 to 104 on rows 37 to 39 and 61 to
      // 63.
      dc.FillSolidRect(CRect(place.x + 2, place.topRow, place.x + 4, place.bottomRow + 1), colour);
      dc.FillSolidRect(CRect(place.x + 1, place.topRow - 3, place.x + 5, place.topRow), colour);
      dc.FillSolidRect(CRect(place.x + 1, place.bottomRow + 1, place.x + 5, place.bottomRow + 4), colour);
    }
    if (editor_.HasRoom(u)) dc.FillSolidRect(AddBoxRect(u, geometry_), colour);
  }
}

BOOL CSpkEditDisp::OnSetCursor(CWnd*, UINT, UINT) {
  SetCursor(cursor_);
  // TRUE ends the handling here; the default would put the class cursor back.
  return TRUE;
}

bool CSpkEditDisp::OnChannelMouseMove(CPoint point) {
  if (thresholdDragging_) {
    SetThresholdFromRow(point.y);
  } else if (arrowMode_) {
    cursor_ = NearThresholdLine(point) ? sizeNS_ : default_;
  } else {
    // False sends OnMouseMove on to the hoop handling.
    return false;
  }
  ShowChannelReadOut(point);
  return true;
}

void CSpkEditDisp::ShowChannelReadOut(CPoint point) {
  ISpikeDisplayHost* host = HostOf(this);
  if (!host) return;
  char text[64];
  // Channels past the front ends are counted from the first analog input.
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  const int frontEnds = status ? int(status->counts.frontEnd) : 0;
  // With 128 front ends, channel 130 reads as analog input 2. Without a status buffer the count is
  // 0 and the plain number is shown.
  if (frontEnds > 0 && channel_ > frontEnds)
    std::snprintf(text, sizeof text, "Analog Input Channel %d ", channel_ - frontEnds);
  else
    std::snprintf(text, sizeof text, "Channel %d ", channel_);
  host->DisplayMessage(text, 1);
  char time[32], value[64];
  std::snprintf(time, sizeof time, "%4.2f ms  ", XScale().TimeMsAt(point.x));
  std::snprintf(value, sizeof value, "%i %s", geometry_.ValueAt(point.y), host->GetAnaUnits().c_str());
  host->DisplayMessage(time, 2);
  host->DisplayMessage(value, 3);
  if (!IsToolTipShown()) return;
  SpikeTip().SetText1(time);
  SpikeTip().SetText2(value);
  SpikeTip().UpdateText(this, UINT(GetDlgCtrlID()));
}

void CSpkEditDisp::OnMouseMove(UINT flags, CPoint point) {
  if (channel_ >= 0 && !dragging_ && OnChannelMouseMove(point)) {
    CSpkDisp::OnMouseMove(flags, point);
    return;
  }
  if (dragging_) {
    CRect client;
    GetClientRect(&client);
    const CRect old = editor_.Drag(point, client.PtInRect(point), geometry_, XScale());
    if (ISpikeDisplayHost* host = HostOf(this)) host->OnHoopsChanged(1);
    {
      CClientDC dc(this);
      // Only the rectangle that Drag returns is wiped. The repaint below then skips the erase,
      // which would clear the whole picture and reset m_nDrawnCount.
      dc.FillSolidRect(old, Colour(kColourBackground));
    }
    Invalidate(FALSE);
  } else if (hoopEditing_) {
    const HoopCursor shape = editor_.HitTest(point, hoopEditMask_, geometry_, XScale());
    cursor_ = shape == HoopCursor::SizeNS ? sizeNS_ : shape == HoopCursor::SizeAll ? sizeAll_ : cross_;
    SetCursor(cursor_);
  }
  ShowReadOut(point);
  CSpkDisp::OnMouseMove(flags, point);
}

void CSpkEditDisp::OnLButtonDown(UINT flags, CPoint point) {
  if (arrowMode_) {
    if (NearThresholdLine(point)) {
      cursor_ = sizeNS_;
      thresholdDragging_ = 1;
      // A fresh change for each drag keeps its requests apart from those of the drag before.
      thresholdDrag_ = {};
      SetCapture();
    }
    CSpkDisp::OnLButtonDown(flags, point);
    return;
  }
  if (editor_.selectedUnit >= 0 && hoopEditing_) {
    dragging_ = 1;
    ISpikeDisplayHost* host = HostOf(this);
    // Persistence is switched on for the drag only if it was off, and persistForced_ remembers to
    // switch it off again.
    if (host && !host->GetPersist()) {
      host->SetPersist(1);
      host->OnCheckPersist();
      persistForced_ = 1;
    }
    if (host) host->BeginHoopEdit();
    CPoint at = editor_.BeginDrag(point, geometry_, XScale());
    // SetCursorPos takes screen coordinates. While the mouse is captured no WM_SETCURSOR arrives,
    // so the null cursor set below stays hidden during the drag.
    ClientToScreen(&at);
    SetCapture();
    SetCursorPos(at.x, at.y);
    SetCursor(nullptr);
  }
  CSpkDisp::OnLButtonDown(flags, point);
}

void CSpkEditDisp::OnLButtonUp(UINT flags, CPoint point) {
  // Read before dragging_ is cleared, so that the release ending a hoop drag does not also select
  // the channel.
  const bool hoopDragEnded = dragging_;
  if (thresholdDragging_) {
    thresholdDragging_ = 0;
    ReleaseCapture();
  }
  if (dragging_) {
    dragging_ = 0;
    ISpikeDisplayHost* host = HostOf(this);
    if (persistForced_ && host) {
      host->SetPersist(0);
      host->OnCheckPersist();
    }
    persistForced_ = 0;
    ReleaseCapture();
    // A hoop released outside the window stays invalid: that deletes it.
    if (host) host->OnHoopsChanged(0);
  }
  if (!hoopDragEnded && channel_ > 0)
    if (IChannelWindowHost* host = ChannelHostOf(this)) host->SelectChannel(uint32_t(channel_));
  CSpkDisp::OnLButtonUp(flags, point);
}

void CSpkEditDisp::OnLButtonDblClk(UINT flags, CPoint point) {
  IChannelWindowHost* host = ChannelHostOf(this);
  if (channel_ >= 0 && host) {
    host->OpenFirstChannel();
    if (host->FirstChannel() == 0) return;
  }
  CSpkDisp::OnLButtonDblClk(flags, point);
}

void CSpkEditDisp::ShowReadOut(CPoint point) {
  ISpikeDisplayHost* host = HostOf(this);
  const std::string units = host ? std::string(host->GetAnaUnits()) : std::string();
  const PointerReadOut out = MakePointerReadOut(editor_, point, geometry_, XScale(), units, ToolTipUnit());
  if (host) {
    const std::string* panes[] = {&out.message, &out.unit, &out.hoop, &out.value, &out.time};
    // All five panes are written each time, so an empty string clears what an earlier position
    // left there.
    for (int pane = 0; pane < 5; ++pane) host->DisplayMessage(CString(*panes[pane]), pane);
  }
  if (!IsToolTipShown()) return;
  // With no unit under report the tip keeps its last colour.
  if (out.tipUnit > 0) SpikeTip().SetTextColor(Colour(kColourUnclassified + out.tipUnit));
  SpikeTip().SetText1(out.tip1);
  SpikeTip().SetText2(out.tip2);
  SpikeTip().UpdateText(this, UINT(GetDlgCtrlID()));
}

}  // namespace display
