/*
 * Draws one grid cell as a coloured frame with an optional label band, and passes its mouse events
 * to the owner. A paint fills the background, lets DrawFrameAndLabel draw the band and return the
 * content rectangle, then hands that rectangle to the owner to fill. ContentRectFor alone decides
 * the layout, so a caller can ask for it without painting. The magnifier shares this painting, but
 * its popup flag keeps the mouse handlers from reporting.
 */
#include "ChannelGrid/GridCell.h"

#include "ChannelGrid/GridOwner.h"
#include "ChannelGrid/GridResource.h"
#include "ChannelGrid/core/CellLabel.h"
#include "instlib/qzBuffers.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/WindowClass.h"

#include <QEvent>

namespace grid {
namespace {

COLORREF TableColour(uint32_t entry) {
  const qzCOLORTABLE* table = nullptr;
  // A failed call or a missing table falls back to the library's default colours, so a cell can
  // still be painted.
  if (qzGetColorTable(&table, 0) != 0 || !table) return qzDefaultColorTable.colors[entry];
  return table->colors[entry];
}

// The class of cells that keep their drawing: they paint only when invalidated.
const char* KeepingClass(UINT style) {
  static const char* name = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
  static const char* popupName = AfxRegisterWndClass(CS_OWNDC);
  return style & WS_POPUP ? popupName : name;
}

}  // namespace

BOOL GridCell::PreCreateWindow(CREATESTRUCT& cs) {
  if (!owner || !owner->cellsKeepDrawing) return CWnd::PreCreateWindow(cs);
  cs.lpszClass = KeepingClass(cs.style);
  return cs.lpszClass != nullptr;
}

BOOL GridCell::Create(GridOwner* gridOwner, uint32_t chan, const CRect& rect) {
  // Set before CreateEx, because PreCreateWindow runs inside it and reads the owner to pick the
  // window class.
  owner = gridOwner;
  channel = chan;
  if (!CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, gridOwner, chan + kCellIdBase)) return FALSE;
  KeepPaintedTexts(*this);  // its label and values are checked for room like any control's text
  return TRUE;
}

bool GridCell::ShowsLabel(const CRect& client) const {
  // Both limits are exclusive: a client area of 49 x 31 can show a label, 48 x 31 cannot.
  return client.Width() > kLabelMinWidth && client.Height() > kLabelMinHeight && labelFont;
}

// One line of the label font, whatever the label says.
int GridCell::LabelBandHeight(CDC& dc) const {
  CFont* previous = dc.SelectObject(const_cast<CFont*>(labelFont));
  const int height = dc.GetTextExtent(CString()).cy;
  dc.SelectObject(previous);
  return height;
}

CRect GridCell::ContentRectFor(CDC& dc, const CRect& client) const {
  const int w = client.Width(), h = client.Height();
  return CRect(4, ShowsLabel(client) ? LabelBandHeight(dc) + 2 : 4, w - 4, h - 4);
}

CRect GridCell::DrawFrameAndLabel(CDC& dc, const CRect& client) {
  const COLORREF frame = TableColour(selected ? qzCOLOR_CHANBACK_SELECTED : qzCOLOR_CHANTEXT);
  const COLORREF text = TableColour(selected ? qzCOLOR_CHANTEXT : qzCOLOR_CHANTEXT_SELECTED);
  const int w = client.Width(), h = client.Height();
  dc.FillSolidRect(CRect(0, 0, 2, h), frame);
  dc.FillSolidRect(CRect(w - 2, 0, w, h), frame);
  dc.FillSolidRect(CRect(0, h - 2, w, h), frame);
  drawnLabel_.clear();
  if (!ShowsLabel(client)) {
    dc.FillSolidRect(CRect(0, 0, w, 2), frame);
    return ContentRectFor(dc, client);
  }
  // Selected before the label is shortened, since the lambda below measures its candidates with
  // this DC.
  CFont* previous = dc.SelectObject(const_cast<CFont*>(labelFont));
  dc.SetTextColor(text);
  dc.SetBkMode(TRANSPARENT);
  CString label = GetWindowText().Left(80);
  if (owner && owner->ShortensCellLabels()) {
    label = ShortenedLabel(label, w, [&dc](const std::string& shown) {
      CRect measured(0, 0, 0, 0);
      dc.DrawText(CString(shown), &measured, DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT);
      return measured.Width();
    });
  }
  drawnLabel_ = label;
  const CRect content = ContentRectFor(dc, client);
  // Takes back the 2 that ContentRectFor added, leaving the height of the label line; the band
  // doubles as the frame's top edge.
  const int bandHeight = content.top - 2;
  dc.FillSolidRect(CRect(0, 0, w, bandHeight), frame);
  CRect where(0, 0, w, bandHeight);
  dc.DrawText(label, &where, DT_SINGLELINE | DT_NOCLIP);
  dc.SelectObject(previous);
  return content;
}

void GridCell::OnPaint() {
  CPaintDC dc(this);
  // While the owner holds, the content rectangle, the small flag and the drawn label keep their
  // values from the last full paint.
  if (!owner || owner->hold) return;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, TableColour(qzCOLOR_BACKGROUND));
  small = false;
  content_ = DrawFrameAndLabel(dc, client);
  // Edges are compared, not sizes: right is the client width less 4, so a width of 193 gives 189
  // and is small, while 194 gives 190 and is not.
  if (content_.right < kSmallContent || content_.bottom < kSmallContent) small = true;
  owner->PaintCellContent(*this, dc, content_);
}

void GridCell::OnMouseMove(UINT, CPoint point) {
  if (!popup && owner) owner->OnCellMouseMove(*this, point);
}

bool GridCell::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::Leave && !popup && owner) owner->OnCellLeave(*this);
  return CWnd::OnWidgetEvent(event);
}

void GridCell::OnLButtonDown(UINT flags, CPoint point) {
  if (!popup && owner && channel != 0) owner->OnCellClick(*this, flags);
  CWnd::OnLButtonDown(flags, point);
}

void GridCell::OnLButtonDblClk(UINT flags, CPoint point) {
  if (!popup && owner) owner->OnCellDoubleClick(*this);
  CWnd::OnLButtonDblClk(flags, point);
}

BOOL GridMagnifier::Create(GridOwner* gridOwner) {
  owner = gridOwner;
  if (!CreateEx(0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 0, 0), gridOwner, 0)) return FALSE;
  ShowWindow(SW_HIDE);
  channel = 1;
  popup = true;
  return TRUE;
}

BOOL GridMagnifier::PreCreateWindow(CREATESTRUCT& cs) {
  static const char* className = AfxRegisterWndClass(0);
  cs.lpszClass = owner && owner->cellsKeepDrawing ? KeepingClass(WS_POPUP) : className;
  cs.dwExStyle |= WS_EX_TOOLWINDOW;
  cs.style = WS_POPUP | WS_BORDER;
  return className != nullptr;
}

void GridMagnifier::ShowPopup() {
  // Shown without activation and painted at once, so channel, label and content have to be set
  // before this call.
  ShowWindow(SW_SHOWNA);
  Invalidate();
  UpdateWindow();
}

}  // namespace grid
