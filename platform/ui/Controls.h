#pragma once
// The controls of dialogs and windows. Each control notifies its parent window the way
// the programs expect: on the operator's action only, never when the program changes it
// (an edit's text is the one exception: EN_CHANGE follows every change of the text,
// also SetWindowText, which the programs rely on).
//
// Kinds: push buttons, check boxes (two- and three-state; a three-state box cycles
// unchecked -> checked -> indeterminate -> unchecked), radio buttons in groups (a group
// starts at a control with WS_GROUP), group boxes, edits, statics, combo boxes with
// item data, list boxes, progress bars and sliders (a vertical slider has its minimum at
// the top and sends WM_VSCROLL; a horizontal one WM_HSCROLL). Push buttons and push-like
// check boxes (BS_PUSHLIKE) may be flat (BS_FLAT) and show an icon (SetIcon).

#include "platform/ui/Wnd.h"

#include <vector>

// The kinds of control a dialog template can hold.
enum class ControlKind {
  PushButton,  // BS_FLAT, BS_ICON
  DefPushButton,
  CheckBox,       // two-state, toggles itself (BS_PUSHLIKE: a button that stays pressed)
  ThreeStateBox,  // three-state, cycles itself
  RadioButton,    // checks itself and clears the others of its group
  GroupBox,
  Edit,       // ES_MULTILINE for several lines, ES_READONLY, ES_NUMBER (digits only)
  Static,     // SS_CENTER, SS_RIGHT
  Picture,    // an icon or bitmap place
  ComboBox,   // drop-down list (CBS_SORT)
  ComboEdit,  // drop-down with an edit field
  ListBox,    // LBS_SORT, LBS_EXTENDEDSEL
  Progress,
  Slider,      // TBS_VERT, TBS_AUTOTICKS, TBS_NOTICKS, TBS_ENABLESELRANGE
  Spin,        // up-down arrows (UDS_AUTOBUDDY: the control before it is its buddy;
               // UDS_SETBUDDYINT: the buddy shows the position)
  ListView,    // report rows under column headings (ListCtrl.h: LVS_REPORT, LVS_SINGLESEL)
  Custom,      // a window that paints itself (OnPaint of the class that subclasses it)
  DatePicker,  // a date with a drop-down calendar; its text is the date (DatePickerFormat)
};

// Makes the widget of a control (used by dialog templates and the Create functions).
QWidget* CreateControlWidget(ControlKind kind, DWORD style, const char* text, QWidget* parent);
// The height a control of a template or Create rectangle gets: a combo box's rectangle
// includes its dropped list, the box itself is one line high.
int ControlHeight(ControlKind kind, const QWidget* widget, int height);

class CButton : public CWnd {
 public:
  BOOL Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id,
              ControlKind kind = ControlKind::PushButton);
  int GetCheck() const;
  void SetCheck(int check);
  // BS_AUTOCHECKBOX and BS_AUTO3STATE switch a check box between two and three states;
  // the state it shows stays.
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // The picture of a BS_ICON button (null: none); -> the one before.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;

 protected:
  void OnAttached() override;
};

class CEdit : public CWnd {
 public:
  // WS_BORDER gives the created edit its frame.
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetReadOnly(BOOL readOnly = TRUE);
  void LimitText(int maxChars);
  void SetSel(int start, int end);
  void ReplaceSel(const char* text);
  // Whether the user changed the text of a one-line edit since the program last set it
  // (SetWindowText clears the flag; typing and pasting set it).
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);

 protected:
  void OnAttached() override;
  // The edit tells its parent EN_SETFOCUS and EN_KILLFOCUS from here.
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
};

// The text and background colours of a control, in place of answering WM_CTLCOLOR for it.
void SetControlColors(CWnd& control, COLORREF text, COLORREF background);

class CStatic : public CWnd {
 public:
  BOOL Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // Shows the icon in place of the text (a picture control); -> the one before.
  HICON SetIcon(HICON icon);
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, CString& text) const;
  int FindStringExact(int startAfter, const char* text) const;
  int SelectString(int startAfter, const char* text);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  // The width of the dropped list in pixels: never narrower than the box. CBN_DROPDOWN
  // comes before the list drops, in time to change it.
  int GetDroppedWidth() const;
  int SetDroppedWidth(int width);  // -> the width now, CB_ERR for a negative width

 protected:
  void OnAttached() override;
};

class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetText(int index, CString& text) const;
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;

 protected:
  void OnAttached() override;
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);      // -> previous position
  int GetPos() const;
  int OffsetPos(int delta);  // -> previous position
  int SetStep(int step);     // -> previous step
  int StepIt();              // -> previous position; past the upper end it starts again at the lower
};

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& minimum, int& maximum) const;
  void SetPos(int pos);
  int GetPos() const;
  int SetPageSize(int size);  // -> previous
  int GetPageSize() const;
  int SetLineSize(int size);  // -> previous
  int GetLineSize() const;
  void SetTicFreq(int frequency);
  // The selection range of a TBS_ENABLESELRANGE slider, drawn as a band along the channel.
  void SetSelection(int start, int end, BOOL redraw = FALSE);
  void GetSelection(int& start, int& end) const;
  void ClearSel(BOOL redraw = FALSE);
  // Tick marks at chosen positions; the two ends always have one (unless TBS_NOTICKS).
  // SetTic refuses a position outside the range.
  BOOL SetTic(int position);
  void ClearTics(BOOL redraw = FALSE);
  std::vector<int> GetTics() const;  // the chosen ones, without the ends

 protected:
  void OnAttached() override;
};

// Up-down arrows. A click asks the parent first (WM_NOTIFY UDN_DELTAPOS with NMUPDOWN);
// unless the parent's handler answers non-zero, the position moves by the step (the first
// acceleration entry's increment, else 1) within the range, and a buddy that shows the
// position gets the new number.
class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange32(int lower, int upper);
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void GetRange32(int& lower, int& upper) const;
  int SetPos32(int pos);  // -> previous
  int SetPos(int pos) { return SetPos32(pos); }
  int GetPos32() const;
  int GetPos() const { return GetPos32(); }
  BOOL SetAccel(int count, const UDACCEL* accel);
  CWnd* SetBuddy(CWnd* buddy);  // -> previous
  CWnd* GetBuddy() const;

 protected:
  void OnAttached() override;

 private:
  void Step(int direction);
};
