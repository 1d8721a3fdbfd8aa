#pragma once
// Owner-drawn controls: the control's DrawItem paints it.
//
// COwnerDrawButton is the base of buttons and of custom controls that look like nothing
// standard (sliders, bevelled buttons). It is the window of a ControlKind::Custom control
// of a template (through SubclassDlgItem or DDX_Control) or of one made with Create. Each
// paint first erases the control to its parent's background (OnEraseBkgnd; a control
// whose DrawItem covers everything answers TRUE without erasing), then calls DrawItem
// with a device context on the control's kept image, so tests read its pixels with
// GetPaintedImage. While the left button is held down on it the control is drawn with
// ODS_SELECTED; a press and release on it tells the parent BN_CLICKED. A press gives it
// the keyboard focus. A class that handles the mouse itself overrides
// OnLButtonDown/OnLButtonUp without calling these, and then a click leaves the focus where
// it was. A double click counts as a second press.
//
// COwnerDrawComboBox draws its items, in the list and in the closed box (itemState
// ODS_COMBOBOXEDIT), with DrawItem; each item is drawn on its own background (the list's
// highlight while selected), and itemID is -1 for the empty selection.

#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

class QPainter;
class QRect;

constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  CDC* pDC;
  CRect rcItem;
  DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

class COwnerDrawButton : public CButton {
 public:
  // A child control that paints itself.
  BOOL Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id);

 protected:
  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) = 0;
  // Erases the control to the background colour of its parent; TRUE when erased.
  virtual BOOL OnEraseBkgnd(CDC* dc);
  void OnAttached() override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  bool pressed_ = false;
  bool pointerInside_ = false;
};

class COwnerDrawComboBox : public CComboBox {
 public:
  // Paints one item into the rectangle (widget coordinates) of the painter's device.
  void PaintItem(QPainter& painter, const QRect& place, int index, UINT state);

 protected:
  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) = 0;
  void OnAttached() override;
  bool OnWidgetEvent(QEvent* event) override;
};
