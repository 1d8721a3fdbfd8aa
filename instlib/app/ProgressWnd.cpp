#include "instlib/app/ProgressWnd.h"

#include "instlib/app/OvoApp.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowThread.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdarg>
#include <cstdio>

int ProgressPercent(int pos, int lower, int upper) {
  if (upper <= lower) return 0;
  return static_cast<int>((static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower));
}

// The window manager hands the keyboard to a window a moment after it shows it: an Escape the
// user types meanwhile reaches the window the progress window is shown over, whose own Escape
// may close it (a dialog program's window ends the program). Until the progress window has
// been active, an Escape typed into its owner is the progress window's.
class CProgressWnd::OwnerEscape : public QObject {
 public:
  explicit OwnerEscape(CProgressWnd& progress) : progress_(progress) {}
  ~OwnerEscape() override { Disarm(); }

  void Arm(QWidget* owner) {
    owner_ = owner;
    if (!owner || armed_) return;
    QCoreApplication::instance()->installEventFilter(this);
    armed_ = true;
  }
  void Disarm() {
    if (armed_) QCoreApplication::instance()->removeEventFilter(this);
    armed_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !owner_ || widget->window() != owner_ || !progress_.IsWindowVisible()) return false;
    return progress_.OnWidgetEvent(event);
  }

 private:
  CProgressWnd& progress_;
  QPointer<QWidget> owner_;
  bool armed_ = false;
};

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_BN_CLICKED(CProgressWnd::kCancelId, &CProgressWnd::OnCancel)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd() : ownerEscape_(std::make_unique<OwnerEscape>(*this)) { InitDefaults(); }

CProgressWnd::CProgressWnd(CWnd* parent, const char* title, BOOL smooth)
    : ownerEscape_(std::make_unique<OwnerEscape>(*this)) {
  InitDefaults();
  m_strCaption = title;
  Create(parent, title, smooth);
}

CProgressWnd::~CProgressWnd() { DestroyWindow(); }

void CProgressWnd::InitDefaults() {
  m_bCancelRequested = 0;
  m_bRunsModal = 0;
  m_bRememberPos = 1;
  m_nCurrentPos = 0;
  m_nShownPercent = 0;
  m_nStepSize = 1;
  m_nRangeUpper = 100;
  m_nRangeLower = 0;
  m_nTextLines = 4;
  m_strCaption = "Progress";
  m_strCancelText = " Cancel ";
}

BOOL CProgressWnd::Create(CWnd* parent, const char* title, BOOL smooth) {
  if (IsWindow()) return TRUE;
  m_strCaption = title ? title : "";
  if (!parent) parent = AfxGetMainWnd();
  if (!CWnd::CreateEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, m_strCaption, WS_POPUP | WS_CAPTION, CRect(0, 0, 390, 130),
                      nullptr, 0))
    return FALSE;
  if (parent && parent->GetWidget()) GetWidget()->setParent(parent->GetWidget()->window(), GetWidget()->windowFlags());
  GetWidget()->setCursor(Qt::BusyCursor);
  const CRect small(0, 0, 10, 10);
  if (!m_wndMessage.Create("", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, small, this, kTextId) ||
      !m_wndBar.Create(WS_CHILD | WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), small, this, kBarId) ||
      !m_wndCancel.Create(m_strCancelText, WS_CHILD | WS_VISIBLE | WS_TABSTOP, small, this, kCancelId))
    return FALSE;
  m_wndBar.SetRange32(m_nRangeLower, m_nRangeUpper);
  LayoutControls(m_nTextLines, 390);
  // A place saved while the owner stood elsewhere may be far from it.
  if (Owner()) {
    OpenOverOwnerEveryTime(*this);
  } else if (m_bRememberPos) {
    RestorePosition();
  } else {
    CenterWindow();
  }
  // Made while the window it belongs to is still being built (before that window shows), it
  // waits hidden: shown over nothing, it flashed up on the screen before the program's window.
  if (const QWidget* owner = Owner(); !owner || owner->isVisible()) Show();
  return TRUE;
}

void CProgressWnd::LayoutControls(int lines, int width) {
  QWidget* window = GetWidget();
  if (!window) return;
  const QFontMetrics metrics(window->font());
  const int edge = 2;
  CRect text(10, 10, 10 + width, 10 + metrics.lineSpacing() * std::max(1, lines));
  const int buttonWidth = metrics.horizontalAdvance(QString::fromUtf8((m_strCancelText + "  ").c_str())) + 4 * edge;
  const int buttonHeight = metrics.height() + 3 * edge + 6;
  const CRect button(text.right - buttonWidth, text.bottom + 10, text.right, text.bottom + 10 + buttonHeight);
  const CRect bar(text.left, button.top + edge, button.left - 10, button.bottom - edge);
  window->setFixedSize(text.Width() + 20, text.Height() + buttonHeight + 30);
  m_wndBar.MoveWindow(bar);
  m_wndCancel.MoveWindow(button);
  m_wndMessage.MoveWindow(text);
}

void CProgressWnd::UpdateCaption() {
  CString caption;
  caption.Format("%s [%d%%]", m_strCaption.c_str(), m_nShownPercent);
  SetWindowText(caption);
}

BOOL CProgressWnd::BeginModal(const char* title, BOOL smooth) {
  CWnd* main = AfxGetMainWnd();
  if (!IsWindow() && !Create(main, title, smooth)) return FALSE;
  if (main && main != this) main->EnableWindow(FALSE);
  EnableWindow(TRUE);
  m_bRunsModal = 1;
  return TRUE;
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
  if (!IsWindow()) return;
  m_wndBar.SetRange32(lower, upper);
  m_nRangeLower = lower;
  m_nRangeUpper = upper;
  m_nStepSize = step;
  m_wndBar.SetStep(step);
}

int CProgressWnd::SetPos(int pos) {
  if (!IsWindow()) return m_nCurrentPos;
  Show();
  m_nCurrentPos = pos;
  const int percent = ProgressPercent(pos, m_nRangeLower, m_nRangeUpper);
  if (percent != m_nShownPercent) {
    m_nShownPercent = percent;
    UpdateCaption();
  }
  return m_wndBar.SetPos(pos);
}

int CProgressWnd::OffsetPos(int delta) { return IsWindow() ? SetPos(m_nCurrentPos + delta) : m_nCurrentPos; }
int CProgressWnd::StepIt() { return IsWindow() ? SetPos(m_nCurrentPos + m_nStepSize) : m_nCurrentPos; }

int CProgressWnd::SetStep(int step) {
  const int previous = m_nStepSize;
  m_nStepSize = step;
  return IsWindow() ? m_wndBar.SetStep(step) : previous;
}

void CProgressWnd::SetText(const char* format, ...) {
  if (!IsWindow()) return;
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);  // cut at 511 characters, never beyond
  va_end(args);
  m_wndMessage.SetWindowText(buffer);
}

void CProgressWnd::SetCancelText(const CString& text) {
  m_strCancelText = text;
  if (!IsWindow()) return;
  m_wndCancel.SetWindowText(text);
  LayoutControls(m_nTextLines, 390);
  Invalidate();
}

void CProgressWnd::Clear() {
  SetText("%s", "");
  m_nShownPercent = -1;  // so the caption shows 0 % again
  SetPos(0);
  m_bCancelRequested = 0;
  escapePending_ = false;
  m_nCurrentPos = 0;
  if (IsWindow()) GetWidget()->repaint();
}

QWidget* CProgressWnd::Owner() const {
  const QWidget* window = GetWidget();
  return window ? window->parentWidget() : nullptr;
}

// Made active once the message that showed it is handled, and only if it is still shown: a
// window shown and hidden again at once (as a program makes it hidden) would take the focus
// from the window the user is in, and the window manager give it back to another.
void CProgressWnd::Show() {
  if (!IsWindow() || IsWindowVisible()) return;
  ShowWindow(SW_SHOWNA);
  ownerEscape_->Arm(Owner());
  RunOnWindowThread(*this, [this] {
    if (IsWindowVisible()) SetForegroundWindow();
  });
}

void CProgressWnd::Hide() {
  ownerEscape_->Disarm();
  if (IsWindow() && IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CProgressWnd::OnCancel() {
  m_bCancelRequested = 1;
  Hide();
  if (m_bRunsModal) SendMessage(WM_CLOSE);
  if (CWnd* main = AfxGetMainWnd(); main && main != this && main->IsWindow()) main->SetForegroundWindow();
}

void CProgressWnd::OnClose() { DestroyWindow(); }

// Esc waits for the caller's next pump, as a key waits in the queue until it is read: the
// desktop hands it over whenever the event loop runs, mostly between two pumps.
bool CProgressWnd::OnWidgetEvent(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) ownerEscape_->Disarm();
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (pumping_) {
      if (escapeCancels_) OnCancel();
    } else if (IsWindowVisible()) {
      escapePending_ = true;
    }
    return true;
  }
  return false;
}

void CProgressWnd::PumpMessages(BOOL cancelOnEscape) {
  if (m_bRunsModal && IsWindow() && !GetWidget()->hasFocus()) SetFocus();
  if (m_bCancelRequested) return;
  const bool escape = escapePending_;
  escapePending_ = false;
  if (escape && cancelOnEscape) {
    OnCancel();
    return;
  }
  pumping_ = true;
  escapeCancels_ = cancelOnEscape;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  pumping_ = false;
}

BOOL CProgressWnd::DestroyWindow() {
  ownerEscape_->Disarm();
  if (!IsWindow()) return FALSE;
  if (m_bRememberPos) SavePosition();
  if (m_bRunsModal) {
    m_bRunsModal = 0;
    if (CWnd* main = AfxGetMainWnd(); main && main != this) main->EnableWindow(TRUE);
  }
  return CWnd::DestroyWindow();
}

void CProgressWnd::SavePosition() {
  COvoApp* app = GetOvoApp();
  if (!IsWindow() || !app) return;
  CRect rect;
  GetWindowRect(&rect);
  CString section;
  app->GetInstanceSection(section, "Settings");
  app->WriteProfileInt(section, "X", rect.left);
  app->WriteProfileInt(section, "Y", rect.top);
}

void CProgressWnd::RestorePosition() {
  COvoApp* app = GetOvoApp();
  int x = -1, y = -1;
  if (app) {
    CString section;
    app->GetInstanceSection(section, "Settings");
    x = int(app->GetProfileInt(section, "X", -1));
    y = int(app->GetProfileInt(section, "Y", -1));
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize();
  if (x >= 0 && x < size.width() && y >= 0 && y < size.height())
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  else
    CenterWindow();
}
