#pragma once
// CWnd: a window of the suite, wrapping one Qt widget.
//
// A window has a handle that is valid on the whole machine (HWND). Messages posted to
// it from any thread, or from another process of the same user, arrive on the window's
// thread in order and go through WindowProc: first the class's message map, then the
// virtual handlers below. Controls notify their parent window as the programs expect:
// WM_COMMAND with the control id and a notification code, WM_HSCROLL/WM_VSCROLL for
// sliders; only the operator's actions notify, programmatic changes never do (except
// an edit's text, which notifies EN_CHANGE however it changes).

#include "platform/ui/Icons.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <map>
#include <memory>

class CDC;
class CFont;
class CMenu;
struct CREATESTRUCT;
class QEvent;
class QObject;
class QImage;
class QWidget;

// Where a top-level window is when it is neither maximised nor minimised, and how it is
// shown (SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED). The normal rectangle is the
// frame's outer rectangle in screen coordinates, as GetWindowRect reads it.
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT showCmd = SW_SHOWNORMAL;
  CRect rcNormalPosition;
};

namespace platform::ui::detail {
class WindowBridge;
class PaintSurface;
struct WindowClassRecord;
}

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The handle of the window; 0 while the window does not exist.
  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The window of a handle, when it lives in this process.
  static CWnd* FromHandle(HWND hWnd);
  // The window that wraps a widget (or its nearest wrapped ancestor when asked).
  static CWnd* FromWidget(const QWidget* widget, bool searchAncestors = false);
  // The window that has the keyboard focus in this process.
  static CWnd* GetFocus();

  // A plain window that draws itself (OnPaint) into an image it keeps: a pop-up or
  // top-level window when parent is null or the style has WS_POPUP, else a child.
  // PreCreateWindow may change what is made and name its registered class
  // (WindowClass.h); then WM_CREATE (OnCreate) comes before the window is shown, and -1
  // from it destroys the window again. FALSE when the window was not made.
  virtual BOOL CreateEx(DWORD exStyle, const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  BOOL Create(const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CreateEx(0, title, style, rect, parent, id);
  }
  virtual BOOL DestroyWindow();
  BOOL IsWindow() const { return m_hWnd != 0; }

  QWidget* GetWidget() const { return widget_; }
  // Makes this object the window of an existing widget (owned: destroyed with the window).
  void Attach(QWidget* widget, bool owned);
  // Lets the widget go on without this object.
  QWidget* Detach();

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Timers by id; OnTimer receives the id. SetTimer returns the id (1 for the timer
  // numbered 0) when the timer runs, 0 when it cannot.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // Mouse capture (Input.h), taken when the left button goes down on the window: it gets
  // every mouse message, also from outside it, until the button is released.
  // -> the window that held the capture before, or null.
  CWnd* SetCapture();
  static CWnd* GetCapture();
  // Sees each keyboard and mouse message aimed at this window or at one of its
  // descendants before it is handled, the target first and then its parents up to the
  // top-level window; TRUE consumes the message.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Text, state and visibility.
  void SetWindowText(const char* text);
  void GetWindowText(CString& text) const;
  CString GetWindowText() const;
  int GetWindowTextLength() const { return GetWindowText().GetLength(); }
  BOOL ShowWindow(int showCommand);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  BOOL SetForegroundWindow();
  BOOL IsIconic() const;
  // The window's font (a window made later in it takes the font it is given itself).
  void SetFont(const CFont* font, BOOL redraw = TRUE);
  BOOL IsZoomed() const;
  // The window's icon (Icons.h); the big and the small icon are one. -> the one before.
  HICON SetIcon(HICON icon, BOOL bigIcon);

  // Place and size (screen coordinates for top-level windows, parent client coordinates
  // for child windows).
  void GetWindowRect(CRect* rect) const;
  void GetClientRect(CRect* rect) const;
  void ClientToScreen(CPoint* point) const;
  void ScreenToClient(CPoint* point) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const CRect& rect, BOOL repaint = TRUE) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
  }
  // A top-level window's frame: MoveWindow and SetWindowPos put its outer corner (title bar
  // included) where they are asked and size its client area; SetWindowRect gives it the
  // outer rectangle GetWindowRect reads, the frame included. Both hold exactly once the
  // window manager has framed the window. A window opens whole on a work area.
  void SetWindowRect(const CRect& outer);
  // How a top-level window is shown and its normal rectangle, which a maximised window goes
  // back to (a child window: shown normally, its window rectangle).
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
  // Gives a top-level window its show state and its normal rectangle (an outer one, as
  // SetWindowRect's). A window not shown yet, as a program restores its saved placement
  // before its window shows, takes the state when it is shown and goes back to the
  // rectangle from it; a shown one is placed there when it is shown normally. A child
  // window is moved to the rectangle.
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
  // insertAfter: &CWnd::wndTopMost, &CWnd::wndNoTopMost or null.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void CenterWindow(CWnd* alternateOwner = nullptr);
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // Children by control id.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  void SetDlgItemText(int id, const char* text);
  UINT GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;

  // Drawing: Invalidate asks for a repaint; UpdateWindow paints at once into the kept image.
  // A window of a CS_OWNDC class (WindowClass.h) repaints only what was invalidated, so
  // it erases first only when asked; the rectangle of InvalidateRect stands for the
  // whole window (its OnPaint redraws everything from its state).
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const CRect* rect, BOOL erase = TRUE);
  void UpdateWindow();
  // RDW_INVALIDATE (with RDW_ERASE to erase first) and RDW_UPDATENOW (paint at once).
  BOOL RedrawWindow(const CRect* rect = nullptr, const void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  // The image the window last painted (empty for windows that do not paint themselves).
  QImage GetPaintedImage() const;
  // What is drawn into this window's CS_OWNDC children outside their paints (CClientDC)
  // shows as one picture of all the children changed since the last turn of the event
  // loop, not as one repaint of each: for a window of many such children drawing often.
  void ShowChildrenAsOnePicture();

  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  // Flashes the window's task-bar entry to draw the operator's attention.
  BOOL FlashWindow(BOOL invert);

  // The window's menu bar (the window does not own it) and its system menu (opened from
  // the window's context menu; its items send WM_SYSCOMMAND).
  BOOL SetMenu(CMenu* menu);
  CMenu* GetMenu() const { return menu_; }
  CMenu* GetSystemMenu(BOOL revert);

  // Control windows are created by their owner's template or Create functions: this
  // object becomes the control's window, replacing the one its dialog made.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // The name and style of the window's registered class ("" and 0 without one).
  CString GetClassName() const;
  UINT GetClassStyle() const;

 protected:
  virtual const MessageMap* GetMessageMap() const;
  // Sees what CreateEx is about to make; FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Handlers for what no message map entry takes.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  void CloseForExit();
  // The window exists (its widget, handle and size); -1 refuses it.
  virtual int OnCreate(CREATESTRUCT* cs);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnPaint();
  // Erases before a paint that asked for it; TRUE when erased. This version erases
  // nothing (the windows' classes have no background brush).
  virtual BOOL OnEraseBkgnd(CDC* dc);
  // Sets the cursor for a mouse move (WM_SETCURSOR); TRUE when set. This version leaves
  // the class cursor.
  virtual BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  virtual void OnClose();
  virtual void OnDestroy();
  virtual void OnSize(UINT type, int cx, int cy);
  // A top-level window moved: x, y is its client area's corner on the screen.
  virtual void OnMove(int x, int y);
  virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
  virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
  // SC_CLOSE closes the window; other system commands do nothing.
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  // Keyboard, mouse and focus (Input.h). These versions let the widget handle the event
  // itself (an edit takes the character, a button is pressed); an override that does not
  // call them consumes the event.
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnChar(UINT character, UINT repeat, UINT flags);
  virtual void OnSetFocus(CWnd* oldWnd);
  virtual void OnKillFocus(CWnd* newWnd);

  // Called once the window's widget exists (controls connect their signals here).
  virtual void OnAttached() {}
  // Sees every event of the widget first; true swallows it.
  virtual bool OnWidgetEvent(QEvent* event);
  // Sends a control notification (WM_COMMAND) to the parent window.
  void NotifyParent(WORD code);
  // The object that widget signal connections hang on: dropped with the window.
  QObject* SignalContext() const;

 public:
  static const MessageMap* GetThisMessageMap();

 private:
  friend class platform::ui::detail::WindowBridge;
  friend class platform::ui::detail::PaintSurface;
  bool DispatchFromMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void ReleaseWidget(bool destroyWidget);
  QWidget* MakeSurface(const CREATESTRUCT& cs, CWnd* parent, const platform::ui::detail::WindowClassRecord* windowClass);

  QWidget* widget_ = nullptr;
  bool ownsWidget_ = false;
  platform::ui::detail::WindowBridge* bridge_ = nullptr;
  std::map<UINT_PTR, int> timers_;  // our id -> Qt timer id
  CMenu* menu_ = nullptr;
  std::unique_ptr<CMenu> systemMenu_;
  const platform::ui::detail::WindowClassRecord* windowClass_ = nullptr;
};

// Posts or sends to any window on the machine by handle. Posting to a window of another
// process reaches it only when that process belongs to the same user.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// A window of this process, or a top-level window of another running one.
BOOL IsWindow(HWND hWnd);
// The top-level window of any process of the user whose title is this (without regard
// to case); 0 when there is none. The class name plays no part.
HWND FindWindow(const char* className, const char* title);
// The title of any top-level window (or the text of a window of this process).
int GetWindowText(HWND hWnd, CString& text);
// Brings a window of this or another process to the front.
BOOL SetForegroundWindow(HWND hWnd);
// Ends the event loop of the application with the exit code.
void PostQuitMessage(int exitCode);
