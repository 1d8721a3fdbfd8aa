/*
 * Keeps a one-line label window fitted to its text and shows or hides it by timers. Setting the
 * window text passes through WindowProc, which has FitTo resize the window before the base class
 * handles the message; OnPaint then draws the window's text. Create has to come first, and it
 * leaves the label hidden until ShowAfter or ShowFor.
 */
#include "Single/display/CPopupText.h"

#include "platform/ui/Metrics.h"
#include "platform/ui/WindowClass.h"

namespace display {

namespace {
constexpr UINT_PTR kShowTimer = 0;
constexpr UINT_PTR kHideTimer = 1;
}  // namespace

CPopupText::CPopupText() {
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_.CreateFontIndirect(&metrics.lfStatusFont);
}

BOOL CPopupText::Create(CPoint at, CWnd* parent, UINT flags, UINT id) {
  // PreCreateWindow reads the flags while CreateEx runs, so they are stored first.
  flags_ = flags;
  if (!CreateEx(0, "", WS_POPUP | WS_BORDER, CRect(at.x, at.y, at.x, at.y), parent, id)) return FALSE;
  // Hidden for good: a child would otherwise show with its parent.
  ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CPopupText::PreCreateWindow(CREATESTRUCT& cs) {
  static const char* className = AfxRegisterWndClass(0);
  cs.lpszClass = className;
  if (flags_ & kInsideParent) {
    cs.style = WS_CHILD | WS_BORDER;
    cs.dwExStyle |= WS_EX_TRANSPARENT;  // the pointer reaches what lies under it
  } else {
    cs.style = WS_POPUP | WS_BORDER;
    cs.dwExStyle |= WS_EX_TOOLWINDOW;
  }
  return className != nullptr;
}

LRESULT CPopupText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The new text is taken from the message, because the window still holds the old one at this
  // point.
  if (message == WM_SETTEXT) FitTo(reinterpret_cast<const char*>(lParam));
  return CWnd::WindowProc(message, wParam, lParam);
}

void CPopupText::FitTo(const char* text) {
  CRect window;
  GetWindowRect(&window);
  // SetWindowPos wants a child's place in its parent's client area, while GetWindowRect gives
  // screen coordinates.
  if ((flags_ & kInsideParent) && GetParent()) {
    CPoint corner = window.TopLeft();
    GetParent()->ScreenToClient(&corner);
    window.OffsetRect(corner.x - window.left, corner.y - window.top);
  }
  const int anchorX = (flags_ & kAnchorRight) ? window.right : window.left;
  CRect measured(0, 0, 0, 0);
  {
    CClientDC dc(this);
    dc.SelectObject(&font_);
    dc.DrawText(text ? text : "", &measured, DT_CALCRECT | DT_SINGLELINE);
  }
  // Deflating by a negative amount grows the box: with margins of 4, a text of 50 by 13 becomes 58
  // by 21.
  measured.DeflateRect(-margins_.cx, -margins_.cy);
  size_ = CSize(measured.Width(), measured.Height());
  // The right edge stays put: with it at 200, a width of 58 gives x = 142.
  const int x = (flags_ & kAnchorRight) ? anchorX - size_.cx : anchorX;
  SetWindowPos(nullptr, x, window.top, size_.cx, size_.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPopupText::ShowAfter(UINT milliseconds) {
  if (milliseconds != 0) {
    SetTimer(kShowTimer, milliseconds);
    return;
  }
  ShowWindow(SW_SHOWNA);
  Invalidate();
  UpdateWindow();
  // A window timer repeats until it is killed, so this makes the delayed show happen once.
  KillTimer(kShowTimer);
}

void CPopupText::ShowFor(UINT milliseconds) {
  ShowAfter(0);
  SetTimer(kHideTimer, milliseconds);
}

void CPopupText::Hide() {
  // A delayed show still pending would otherwise bring the label back.
  KillTimer(kShowTimer);
  KillTimer(kHideTimer);
  ShowWindow(SW_HIDE);
}

void CPopupText::OnTimer(UINT_PTR id) {
  if (id == kShowTimer) ShowAfter(0);
  else if (id == kHideTimer) Hide();
}

void CPopupText::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, GetSysColor(COLOR_INFOBK));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
  dc.SelectObject(&font_);
  dc.DrawText(GetWindowText(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace display
