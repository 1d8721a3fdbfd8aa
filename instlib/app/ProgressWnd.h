#pragma once
// CProgressWnd: a small top-most window with a caption "title [n%]", a few lines of
// text, a progress bar and a Cancel button. Used modelessly (the caller pumps it now and
// then) or pseudo-modally (the main window is disabled while it is up). It is a box of the
// window it belongs to (its parent, else the main window): every time it shows it opens
// centred over that window, whole on the screen, and becomes the active window, so that an
// Escape typed then cancels it. Its position is saved per program and instance
// ("Settings"/"X", "Y" of the profile), and a window that belongs to none opens there again.

#include "platform/ui/Controls.h"

#include <memory>

class CProgressWnd : public CWnd {
 public:
  CProgressWnd();
  CProgressWnd(CWnd* parent, const char* title, BOOL smooth = FALSE);
  ~CProgressWnd() override;

  BOOL Create(CWnd* parent, const char* title, BOOL smooth = FALSE);
  BOOL BeginModal(const char* title = "Progress", BOOL smooth = FALSE);

  void SetRange(int lower, int upper, int step = 1);
  int SetPos(int pos);
  int OffsetPos(int delta);
  int StepIt();
  int SetStep(int step);
  void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetCancelText(const CString& text);
  void Clear();
  // Shows it over its owner, active (nothing when it shows already).
  void Show();
  void Hide();
  // Lets waiting messages through; Escape cancels when asked to.
  void PumpMessages(BOOL cancelOnEscape = TRUE);
  BOOL Cancelled() const { return m_bCancelRequested; }
  BOOL DestroyWindow() override;

  void SavePosition();
  void RestorePosition();
  void SetRememberPosition(BOOL remember) { m_bRememberPos = remember; }

  static constexpr int kCancelId = 10;
  static constexpr int kTextId = 11;
  static constexpr int kBarId = 12;

 protected:
  void OnCancel();
  bool OnWidgetEvent(QEvent* event) override;
  void OnClose() override;
  DECLARE_MESSAGE_MAP()

 private:
  class OwnerEscape;

  void InitDefaults();
  // The window it is shown over: its parent's window, or none.
  QWidget* Owner() const;
  void LayoutControls(int lines, int width);
  void UpdateCaption();

  int m_bCancelRequested;
  int m_bRunsModal;
  int m_bRememberPos;
  int m_nCurrentPos;
  int m_nShownPercent;
  int m_nStepSize;
  int m_nRangeUpper;
  int m_nRangeLower;
  int m_nTextLines;
  CStatic m_wndMessage;
  CProgressCtrl m_wndBar;
  CButton m_wndCancel;
  CString m_strCaption;
  CString m_strCancelText;
  bool pumping_ = false;
  bool escapeCancels_ = false;
  bool escapePending_ = false;  // Esc pressed on the shown window since the last pump
  std::unique_ptr<OwnerEscape> ownerEscape_;
};

// The percentage a progress window shows: (pos - lower) x 100 / (upper - lower), 0 when
// the range is empty or reversed.
int ProgressPercent(int pos, int lower, int upper);
