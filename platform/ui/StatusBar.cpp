/*
 * Lays out and paints a status bar as a row of panes, each with an id, a style, a text and a
 * width. The stored width is the room for the text alone; PaneRects adds padding and gaps whenever
 * rectangles are wanted, so painting and the rectangle queries agree. The setters change a pane
 * and call Invalidate, and OnPaint draws all panes from the current state. SetIndicators needs the
 * window, because it measures texts in the widget's font.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/StringTable.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kPanePadding = 3;  // border and room on each side of a pane's text
constexpr int kPaneGap = 2;
constexpr int kBarMargin = 2;  // above and below the panes

COLORREF ColourOf(const QWidget* widget, QPalette::ColorRole role) {
  const QColor colour = widget->palette().color(role);
  return RGB(colour.red(), colour.green(), colour.blue());
}

int TextWidth(const QWidget* widget, const CString& text) {
  return QFontMetrics(widget->font()).horizontalAdvance(QString::fromUtf8(text.c_str()));
}

// The starting width of a separator pane, which has no text to measure.
int QuarterScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() / 4 : 256;
}

}  // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent || !parent->GetWidget() || GetWidget()) return FALSE;
  SetBarStyle(style);
  if (!CWnd::CreateEx(0, "", WS_CHILD | (style & WS_VISIBLE), CRect(0, 0, parent->GetWidget()->width(), 20), parent,
                      id))
    return FALSE;
  // The height of 20 above is only provisional: GetBarHeight needs the widget for its font. A font
  // 13 high gives 13 + 2 * (2 + 3) = 23.
  GetWidget()->resize(GetWidget()->width(), GetBarHeight());
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (!GetWidget() || count < 0 || (count > 0 && !ids)) return FALSE;
  // Starts from fresh panes, so earlier texts, styles and widths are lost. A count of 0 empties
  // the bar.
  panes_.assign(size_t(count), Pane{});
  for (int i = 0; i < count; ++i) {
    Pane& pane = panes_[size_t(i)];
    pane.id = ids[i];
    if (pane.id == ID_SEPARATOR) {
      pane.width = QuarterScreen();
    } else {
      pane.text = LoadResourceString(pane.id);
      pane.width = TextWidth(GetWidget(), pane.text);
    }
  }
  Invalidate();
  return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
  // The first match wins, which matters for ids that repeat, such as ID_SEPARATOR.
  for (int i = 0; i < GetCount(); ++i)
    if (panes_[size_t(i)].id == id) return i;
  return -1;
}

UINT CStatusBar::GetItemID(int index) const { return ValidIndex(index) ? panes_[size_t(index)].id : 0; }

// Places the panes from left to right, giving a stretching pane what the fixed ones leave. On a
// bar 400 wide with a stretching pane of 100 and a fixed one of 50, fixed is 50 + 6 + 2 = 58, so
// the first is max(106, 400 - 58 - 2) = 340 wide and spans 0 to 340, and the second spans 342 to
// 398. A stretching pane never gets narrower than its own width, so on a small bar the panes run
// past the right edge.
std::vector<CRect> CStatusBar::PaneRects() const {
  std::vector<CRect> rects;
  const int height = GetWidget() ? GetWidget()->height() : GetBarHeight();
  int fixed = 0;
  for (const Pane& pane : panes_)
    if (!(pane.style & SBPS_STRETCH)) fixed += pane.width + 2 * kPanePadding + kPaneGap;
  const int barWidth = GetWidget() ? GetWidget()->width() : 0;
  int x = 0;
  for (const Pane& pane : panes_) {
    int width = pane.width + 2 * kPanePadding;
    if (pane.style & SBPS_STRETCH) width = std::max(width, barWidth - fixed - kPaneGap);
    rects.emplace_back(x, kBarMargin, x + width, height - kBarMargin);
    x += width + kPaneGap;
  }
  return rects;
}

CRect CStatusBar::GetPaneTextRect(int index) const {
  CRect text;
  GetItemRect(index, &text);
  // The same inset from left and right as DrawPane uses for the text.
  text.DeflateRect(kPanePadding, 1);
  return text;
}

void CStatusBar::GetItemRect(int index, CRect* rect) const {
  if (!rect) return;
  *rect = ValidIndex(index) ? PaneRects()[size_t(index)] : CRect();
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (!ValidIndex(index)) return;
  Pane& pane = panes_[size_t(index)];
  pane.id = id;
  pane.style = style;
  pane.width = std::max(0, width);
  Invalidate();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  // An invalid index reports the values of a default pane.
  const Pane pane = ValidIndex(index) ? panes_[size_t(index)] : Pane{};
  id = pane.id;
  style = pane.style;
  width = pane.width;
}

UINT CStatusBar::GetPaneStyle(int index) const { return ValidIndex(index) ? panes_[size_t(index)].style : 0; }

void CStatusBar::SetPaneStyle(int index, UINT style) {
  if (!ValidIndex(index)) return;
  panes_[size_t(index)].style = style;
  Invalidate();
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update) {
  if (!ValidIndex(index)) return FALSE;
  Pane& pane = panes_[size_t(index)];
  pane.text = text ? text : "";
  // A pane sized to its indicator's text widens for a longer one ("PLAY", then "Pause"):
  // the text is never cut.
  if (!(pane.style & (SBPS_STRETCH | SBT_OWNERDRAW)) && GetWidget())
    pane.width = std::max(pane.width, TextWidth(GetWidget(), pane.text));
  // Without update the text is stored but no repaint is asked for.
  if (update) Invalidate();
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const { return ValidIndex(index) ? panes_[size_t(index)].text : CString(); }

// The width the panes need without any stretching: panes of 100 and 50 give 108 + 58 - 2 = 164.
// The last gap is taken off, and max turns the -2 of an empty bar into 0.
int CStatusBar::GetBarWidth() const {
  int width = 0;
  for (const Pane& pane : panes_) width += pane.width + 2 * kPanePadding + kPaneGap;
  return std::max(0, width - kPaneGap);
}

int CStatusBar::GetBarHeight() const {
  const QWidget* widget = GetWidget();
  // Before there is a widget, 13 stands in for the font's height.
  return (widget ? QFontMetrics(widget->font()).height() : 13) + 2 * (kBarMargin + kPanePadding);
}

// Draws nothing, so an owner-drawn pane that ends up here shows just its border and the
// background.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, ColourOf(GetWidget(), QPalette::Window));
  // Fetched once for all panes, as each call works out the whole layout.
  const std::vector<CRect> rects = PaneRects();
  for (int i = 0; i < GetCount(); ++i) DrawPane(dc, i, rects[size_t(i)]);
}

void CStatusBar::DrawPane(CDC& dc, int index, const CRect& place) {
  const Pane& pane = panes_[size_t(index)];
  if (!(pane.style & SBPS_NOBORDERS)) {
    // Sunken: dark above and left, light below and right.
    const COLORREF dark = ColourOf(GetWidget(), QPalette::Dark);
    const COLORREF light = ColourOf(GetWidget(), QPalette::Light);
    dc.FillSolidRect(CRect(place.left, place.top, place.right, place.top + 1), dark);
    dc.FillSolidRect(CRect(place.left, place.top, place.left + 1, place.bottom), dark);
    // Drawn after the dark edges, so the light ones take the shared corners at bottom left and top
    // right.
    dc.FillSolidRect(CRect(place.left, place.bottom - 1, place.right, place.bottom), light);
    dc.FillSolidRect(CRect(place.right - 1, place.top, place.right, place.bottom), light);
  }
  CRect inside = place;
  inside.DeflateRect(1, 1);
  // Comes before the text checks, so an owner-drawn pane gets its DrawItem call even when its text
  // is empty or SBPS_DISABLED is set.
  if (pane.style & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT drawItem{};
    drawItem.CtlID = UINT(GetDlgCtrlID());
    drawItem.itemID = UINT(index);
    drawItem.itemAction = ODA_DRAWENTIRE;
    drawItem.hwndItem = m_hWnd;
    drawItem.pDC = &dc;
    drawItem.rcItem = inside;
    DrawItem(&drawItem);
    return;
  }
  if (pane.text.IsEmpty() || (pane.style & SBPS_DISABLED)) return;
  CRect text = inside;
  // One pixel went to the border above, so this makes kPanePadding on each side and leaves exactly
  // pane.width for the text.
  text.DeflateRect(kPanePadding - 1, 0);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(ColourOf(GetWidget(), QPalette::WindowText));
  // DT_NOPREFIX shows an ampersand as it is, without underlining the next letter.
  dc.DrawText(pane.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
