#pragma once
// CToolTipCtrl: a floating label that shows a tool's text while the mouse rests over the
// tool (a rectangle of a window), as the programs' windows use it:
//
//   m_tip.CreateEx(this, TTS_ALWAYSTIP, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);  // OnCreate
//   m_tip.AddTool(this, " ", &client, GetDlgCtrlID());
//   BOOL PreTranslateMessage(MSG* msg) { m_tip.RelayEvent(msg); ... }            // the mouse
//   m_tip.UpdateTipText("12 uV", this, GetDlgCtrlID());                          // on moves
//
// The label shows the delay TTDT_INITIAL after the mouse came to rest in the tool, at the
// pointer, and hides after TTDT_AUTOPOP, when the mouse leaves the tool or its window, or
// a button goes down; after the time-out it shows again only once the mouse left the
// tool. It paints itself in OnPaint (a class may draw more than one text), sizes itself
// to the tool's text in its font (WM_SETFONT) and never takes the focus or the mouse.

#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

class QObject;

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

class CToolTipCtrl : public CWnd {
 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;

  BOOL Create(CWnd* parent, DWORD style = 0) { return CreateEx(parent, style, 0); }
  BOOL CreateEx(CWnd* parent, DWORD style = 0, DWORD exStyle = 0);

  // A tool: the rectangle of `window` (its client area when null) with an id.
  BOOL AddTool(CWnd* window, const char* text, const CRect* rect = nullptr, UINT_PTR toolId = 0);
  void DelTool(CWnd* window, UINT_PTR toolId = 0);
  void UpdateTipText(const char* text, CWnd* window, UINT_PTR toolId = 0);
  void GetText(CString& text, CWnd* window, UINT_PTR toolId = 0) const;
  void SetToolRect(CWnd* window, UINT_PTR toolId, const CRect* rect);
  int GetToolCount() const { return int(tools_.size()); }

  // An inactive tool tip never shows.
  void Activate(BOOL activate);
  BOOL IsActive() const { return active_; }
  void SetDelayTime(DWORD duration, int milliseconds);
  int GetDelayTime(DWORD duration) const;
  void SetTipBkColor(COLORREF color);
  void SetTipTextColor(COLORREF color);
  COLORREF GetTipBkColor() const { return backColor_; }
  COLORREF GetTipTextColor() const { return textColor_; }

  // Hands the tool tip a mouse message of a tool's window (from its PreTranslateMessage).
  void RelayEvent(const MSG* msg);
  // Hides the label now.
  void Pop();

 protected:
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  // The text of the tool under the mouse ("" when none).
  CString CurrentText() const;
  // Fits the label to the current text.
  void FitToText();

 private:
  struct Tool {
    HWND window;
    UINT_PTR id;
    CRect rect;
    bool wholeClient;
    CString text;
  };
  class LeaveWatcher;
  int FindTool(HWND window, UINT_PTR id) const;
  int ToolAt(HWND window, CPoint point) const;
  void Watch(CWnd* window);
  void Leave();
  void ShowLabel();

  std::vector<Tool> tools_;
  std::unique_ptr<QObject> watcher_;
  BOOL active_ = TRUE;
  int initialMs_ = 500;
  int autoPopMs_ = 5000;
  int reshowMs_ = 100;
  COLORREF backColor_;
  COLORREF textColor_;
  int current_ = -1;     // the tool under the mouse
  bool timedOut_ = false;  // shown for its time since the mouse came into the tool
  CPoint lastScreen_;
};
