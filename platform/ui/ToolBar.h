#pragma once
// CToolBar: a row of command buttons, separators and held controls.
//
// Buttons are addressed by index (separators count) or by command id. A click on a
// button sends WM_COMMAND (id, BN_CLICKED) to the bar, which passes it to its owner
// (ControlBars.h); a check button (TBBS_CHECKBOX) flips its checked state first. Nothing
// is sent when the program changes a button. A separator with a command id is a slot of
// `image` pixels for a control that the program makes over it (GetItemRect) with that
// id as a child of the bar: a combo box of channels, say. The bar keeps such a control
// over its slot. Tests click a button through GetButtonWidget(id).

#include "platform/ui/ControlBars.h"
#include "platform/ui/Gdi.h"

#include <QImage>

#include <vector>

class QAction;
class QWidget;

// Button styles and states.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_CHECKED = 0x00010000;
constexpr UINT TBBS_PRESSED = 0x00020000;
constexpr UINT TBBS_DISABLED = 0x00040000;
// Tool bar control styles (CreateEx's first style) and extended styles.
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x0001;

// A tool bar resource declared in code: its buttons in order (0 for a separator) and
// the pictures of its bitmap, drawn by the program: the n-th button that is not a
// separator shows picture n.
struct ToolBarTemplate {
  UINT id;
  CSize imageSize;
  std::vector<UINT> buttons;
  int imageCount;
  // Picture `image` (imageSize, on a transparent ground).
  QImage (*picture)(int image);
};

class CToolBar;

// The button states of a tool bar by command id.
class CToolBarCtrl {
 public:
  explicit CToolBarCtrl(CToolBar& bar) : bar_(bar) {}
  BOOL EnableButton(UINT id, BOOL enable = TRUE);
  BOOL CheckButton(UINT id, BOOL check = TRUE);
  BOOL PressButton(UINT id, BOOL press = TRUE);
  BOOL IsButtonEnabled(UINT id) const;
  BOOL IsButtonChecked(UINT id) const;
  BOOL IsButtonPressed(UINT id) const;
  int GetButtonCount() const;
  DWORD SetExtendedStyle(DWORD style);  // -> the previous one
  DWORD GetExtendedStyle() const;

 private:
  BOOL SetState(UINT id, UINT state, bool on);
  CToolBar& bar_;
};

class CToolBar : public CControlBar {
 public:
  CToolBar();
  ~CToolBar() override;

  // A bar along the parent's edge (the style's CBRS_TOP or CBRS_BOTTOM).
  virtual BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(),
                        UINT id = AFX_IDW_TOOLBAR);
  // Takes the buttons and pictures of the resource.
  BOOL LoadToolBar(const ToolBarTemplate& bar);
  // Replaces the buttons: ids[i] is button i (0: a separator), the n-th that is not a
  // separator showing picture n.
  BOOL SetButtons(const UINT* ids, int count);
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  int CommandToIndex(UINT id) const;  // -1 when no button has it
  UINT GetItemID(int index) const;    // 0 for a separator or a bad index
  int GetCount() const { return int(buttons_.size()); }
  // The button's place in the bar (the bar laid out at its full length).
  void GetItemRect(int index, CRect* rect) const;
  CToolBarCtrl& GetToolBarCtrl() { return ctrl_; }
  int GetBarHeight() const override;

  // The widget of the button with this command id (null for separators and slots).
  QWidget* GetButtonWidget(UINT id) const;
  // The tip the bar shows for the button or held control with this id ("" shows none).
  CString GetToolTipText(UINT id) { return OnToolTipText(id); }

 protected:
  // The tip of a button or held control: "" here.
  virtual CString OnToolTipText(UINT id);

 private:
  friend class CToolBarCtrl;
  struct Button {
    UINT id = 0;
    UINT style = TBBS_BUTTON;
    int image = 0;  // picture index; the slot's width for a separator with an id
    QAction* action = nullptr;
  };
  void MakeItem(int index);
  void ShowState(const Button& button);
  bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }

  std::vector<Button> buttons_;
  std::vector<QImage> images_;
  CSize imageSize_{16, 15};
  DWORD extendedStyle_ = 0;
  CToolBarCtrl ctrl_;
};
