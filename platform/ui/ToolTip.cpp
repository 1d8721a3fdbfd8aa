/*
 * Keeps a list of tools, each a rectangle of some window with an id and a text, and pops up a
 * small window with the text of the tool under the mouse. The owner's mouse moves come in through
 * RelayEvent, which finds the tool, remembers the pointer's place and starts the initial timer;
 * OnTimer then shows the label and starts the timer that hides it. The index current_ ties this
 * together: timers, painting and sizing use it to find the text, so code that changes the tool
 * list must keep it right. Leaving or hiding a watched window resets that state.
 */
#include "platform/ui/ToolTip.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Metrics.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
// Room around the text inside the one-pixel border.
constexpr int kMarginX = 3;
constexpr int kMarginY = 1;
// The label sits this far below the pointer's hot spot, clear of the pointer.
constexpr int kBelowPointer = 20;

}  // namespace

// Hides the label when the mouse leaves a tool's window or that window goes.
class CToolTipCtrl::LeaveWatcher : public QObject {
 public:
  explicit LeaveWatcher(CToolTipCtrl* tip) : tip_(tip) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Hide counts as well as Leave, so a label does not outlast a window that vanishes under a
    // resting mouse.
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) tip_->Leave();
    // False lets the event go on to the widget, which still handles it as usual.
    return false;
  }

 private:
  CToolTipCtrl* tip_;
};

CToolTipCtrl::CToolTipCtrl()
    : watcher_(std::make_unique<LeaveWatcher>(this)), backColor_(RGB(255, 255, 225)), textColor_(RGB(0, 0, 0)) {}

CToolTipCtrl::~CToolTipCtrl() {
  // The watcher goes first, so no event reaches a half-destroyed tool tip.
  watcher_.reset();
  DestroyWindow();
}

BOOL CToolTipCtrl::CreateEx(CWnd* parent, DWORD, DWORD exStyle) {
  return CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, "", WS_POPUP, CRect(0, 0, 1, 1), parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* window, const char* text, const CRect* rect, UINT_PTR toolId) {
  if (!window || !window->m_hWnd) return FALSE;
  // A tool with the same window and id is replaced, so the pair stays unique and FindTool has one
  // answer.
  DelTool(window, toolId);
  // A null rect stores an empty rectangle plus the wholeClient flag; ToolAt then asks for the
  // client area at each move, so the tool follows a resized window.
  tools_.push_back(Tool{window->m_hWnd, toolId, rect ? *rect : CRect(), rect == nullptr, text ? text : ""});
  Watch(window);
  return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR toolId) {
  const int index = window ? FindTool(window->m_hWnd, toolId) : -1;
  if (index < 0) return;
  // Leave needs the old index and sets current_ to -1, so the adjustment after the erase does not
  // touch it.
  if (index == current_) Leave();
  tools_.erase(tools_.begin() + index);
  // Later tools move down one place: with current_ at 3 and tool 1 erased, the same tool is now at
  // 2.
  if (current_ > index) --current_;
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* window, UINT_PTR toolId) {
  const int index = window ? FindTool(window->m_hWnd, toolId) : -1;
  if (index < 0) return;
  tools_[size_t(index)].text = text ? text : "";
  // A hidden label needs no work here, since ShowLabel measures and repaints it from the stored
  // text.
  if (index == current_ && IsWindowVisible()) {
    FitToText();
    Invalidate(TRUE);
  }
}

void CToolTipCtrl::GetText(CString& text, CWnd* window, UINT_PTR toolId) const {
  const int index = window ? FindTool(window->m_hWnd, toolId) : -1;
  text = index < 0 ? CString() : tools_[size_t(index)].text;
}

void CToolTipCtrl::SetToolRect(CWnd* window, UINT_PTR toolId, const CRect* rect) {
  const int index = window ? FindTool(window->m_hWnd, toolId) : -1;
  if (index < 0 || !rect) return;
  tools_[size_t(index)].rect = *rect;
  // With the flag left set, ToolAt would go on using the client area instead of the new rectangle.
  tools_[size_t(index)].wholeClient = false;
}

void CToolTipCtrl::Activate(BOOL activate) {
  active_ = activate != FALSE;
  if (!active_) Pop();
}

void CToolTipCtrl::SetDelayTime(DWORD duration, int milliseconds) {
  milliseconds = std::max(0, milliseconds);
  switch (duration) {
    case TTDT_INITIAL: initialMs_ = milliseconds; break;
    case TTDT_AUTOPOP: autoPopMs_ = milliseconds; break;
    case TTDT_RESHOW: reshowMs_ = milliseconds; break;
    // One value sets all three: 500 gives 500 ms initial, 5000 ms autopop and 100 ms reshow, the
    // same as the defaults.
    case TTDT_AUTOMATIC:
      initialMs_ = milliseconds;
      autoPopMs_ = milliseconds * 10;
      reshowMs_ = milliseconds / 5;
      break;
    default: break;
  }
}

int CToolTipCtrl::GetDelayTime(DWORD duration) const {
  switch (duration) {
    case TTDT_INITIAL: return initialMs_;
    case TTDT_AUTOPOP: return autoPopMs_;
    case TTDT_RESHOW: return reshowMs_;
    default: return initialMs_;
  }
}

void CToolTipCtrl::SetTipBkColor(COLORREF color) {
  backColor_ = color;
  Invalidate(TRUE);
}

void CToolTipCtrl::SetTipTextColor(COLORREF color) {
  textColor_ = color;
  Invalidate(TRUE);
}

void CToolTipCtrl::RelayEvent(const MSG* msg) {
  CWnd* window = msg ? CWnd::FromHandle(msg->hwnd) : nullptr;
  if (!window || !m_hWnd) return;
  if (msg->message != WM_MOUSEMOVE) {
    // A click hides the label but keeps current_ and timedOut_, so the next move in the same tool
    // can start the wait again.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP || msg->message == WM_LBUTTONDBLCLK) Pop();
    return;
  }
  const CPoint point(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
  const int tool = ToolAt(msg->hwnd, point);
  // Entering another tool, or none, drops the old label and its timers and makes a timed-out label
  // possible again.
  if (tool != current_) {
    Pop();
    current_ = tool;
    timedOut_ = false;
  }
  if (tool < 0) return;
  lastScreen_ = point;
  window->ClientToScreen(&lastScreen_);
  // Each move while the label is hidden sets the same timer again, so the delay counts from the
  // last move.
  if (active_ && !timedOut_ && !IsWindowVisible()) SetTimer(kInitialTimer, UINT(initialMs_));
}

void CToolTipCtrl::Pop() {
  KillTimer(kInitialTimer);
  KillTimer(kAutoPopTimer);
  if (IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CToolTipCtrl::OnTimer(UINT_PTR id) {
  // Both timers are meant to fire once, so the one that fired is stopped before anything else.
  KillTimer(id);
  if (id == kInitialTimer && active_ && current_ >= 0) {
    ShowLabel();
  } else if (id == kAutoPopTimer) {
    Pop();
    // current_ stays as it is, so further moves in this tool find timedOut_ set and start no
    // timer.
    timedOut_ = true;
  }
}

void CToolTipCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush back(backColor_);
  CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush* oldBrush = dc.SelectObject(&back);
  CPen* oldPen = dc.SelectObject(&frame);
  dc.Rectangle(client);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(textColor_);
  CRect text = client;
  // The inset matches the room FitToText adds: one pixel of border plus the margin on each side.
  text.DeflateRect(1 + kMarginX, 1 + kMarginY);
  dc.DrawText(CurrentText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

CString CToolTipCtrl::CurrentText() const {
  return current_ >= 0 && current_ < int(tools_.size()) ? tools_[size_t(current_)].text : CString();
}

void CToolTipCtrl::FitToText() {
  CClientDC dc(this);
  const CSize size = dc.GetTextExtent(CurrentText());
  // A text of 60 by 14 pixels gives a label of 68 by 18: 2 * (1 + 3) is added across and 2 * (1 +
  // 1) down.
  SetWindowPos(nullptr, 0, 0, size.cx + 2 * (1 + kMarginX), size.cy + 2 * (1 + kMarginY),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CToolTipCtrl::FindTool(HWND window, UINT_PTR id) const {
  for (size_t i = 0; i < tools_.size(); ++i)
    if (tools_[i].window == window && tools_[i].id == id) return int(i);
  return -1;
}

int CToolTipCtrl::ToolAt(HWND window, CPoint point) const {
  // Where rectangles of one window overlap, the tool that comes first in the list wins.
  for (size_t i = 0; i < tools_.size(); ++i) {
    const Tool& tool = tools_[i];
    if (tool.window != window) continue;
    CRect area = tool.rect;
    if (tool.wholeClient)
      if (CWnd* owner = CWnd::FromHandle(window)) owner->GetClientRect(&area);
    if (area.PtInRect(point)) return int(i);
  }
  return -1;
}

void CToolTipCtrl::Watch(CWnd* window) {
  if (QWidget* widget = window->GetWidget()) widget->installEventFilter(watcher_.get());
}

void CToolTipCtrl::Leave() {
  Pop();
  current_ = -1;
  timedOut_ = false;
}

void CToolTipCtrl::ShowLabel() {
  FitToText();
  SetWindowPos(nullptr, lastScreen_.x, lastScreen_.y + kBelowPointer, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNA);
  Invalidate(TRUE);
  // An autopop time of 0 sets no timer, and the label stays until something else hides it.
  if (autoPopMs_ > 0) SetTimer(kAutoPopTimer, UINT(autoPopMs_));
}
