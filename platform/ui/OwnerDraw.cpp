/*
 * Lets controls paint themselves through DrawItem inside Qt's painting. A button gathers its state
 * from the mouse handlers, which share pressed_ and pointerInside_, and passes it on in OnPaint. A
 * combo box has two ways in, the delegate for the rows of its list and the paint event for the
 * closed box, and both end in PaintItem, which draws on an image of its own and copies that to the
 * widget.
 */
#include "platform/ui/OwnerDraw.h"

#include "platform/ui/Input.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

COLORREF ColourRef(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }

// Hands the painting of a combo box's list items to the combo's window.
class OwnerDrawnItems : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* combo = dynamic_cast<COwnerDrawComboBox*>(CWnd::FromWidget(ComboWidget()));
    // A parent that does not map to an owner-drawn combo falls back to Qt's standard item.
    if (!combo) return QStyledItemDelegate::paint(painter, option, index);
    combo->PaintItem(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves at least 4 pixels beyond the font's height: a font 13 high gives rows of 17 or more.
    return QSize(size.width(), std::max(size.height(), option.fontMetrics.height() + 4));
  }

 private:
  // The delegate is constructed with the combo as its parent, which also ties its lifetime to the
  // combo's.
  QWidget* ComboWidget() const { return static_cast<QWidget*>(parent()); }
};

}  // namespace

// ---- buttons ----

BOOL COwnerDrawButton::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CButton::Create(text, style, rect, parent, id, ControlKind::Custom);
}

// The focus comes by the keyboard or through the press handling below, never from Qt's
// own focus-on-click.
void COwnerDrawButton::OnAttached() {
  CButton::OnAttached();
  if (GetWidget()->focusPolicy() & Qt::ClickFocus) GetWidget()->setFocusPolicy(Qt::TabFocus);
}

BOOL COwnerDrawButton::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(client, ColourRef(GetWidget()->palette().color(QPalette::Window)));
  return TRUE;
}

void COwnerDrawButton::OnPaint() {
  CPaintDC dc(this);
  // The call is virtual, so a derived class can leave out the fill; the result makes no difference
  // to the steps below.
  OnEraseBkgnd(&dc);
  DRAWITEMSTRUCT drawItem{};
  drawItem.CtlType = ODT_BUTTON;
  drawItem.CtlID = UINT(GetDlgCtrlID());
  drawItem.itemAction = ODA_DRAWENTIRE;
  // Dragging off the button while holding it shows it released, and dragging back shows it pressed
  // again.
  if (pressed_ && pointerInside_) drawItem.itemState |= ODS_SELECTED;
  if (GetWidget()->hasFocus()) drawItem.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled()) drawItem.itemState |= ODS_DISABLED;
  drawItem.hwndItem = m_hWnd;
  drawItem.pDC = &dc;
  GetClientRect(&drawItem.rcItem);
  DrawItem(&drawItem);
}

void COwnerDrawButton::OnLButtonDown(UINT, CPoint) {
  SetFocus();
  pressed_ = true;
  pointerInside_ = true;
  // With the capture, moves and the release still arrive here when the pointer has left the
  // button.
  SetCapture();
  Invalidate();
}

void COwnerDrawButton::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void COwnerDrawButton::OnMouseMove(UINT, CPoint point) {
  if (!pressed_) return;
  CRect client;
  GetClientRect(&client);
  // Repaints only when the pointer crosses the edge, not on each move.
  if (client.PtInRect(point) == pointerInside_) return;
  pointerInside_ = client.PtInRect(point);
  Invalidate();
}

void COwnerDrawButton::OnLButtonUp(UINT, CPoint point) {
  if (!pressed_) return;
  CRect client;
  GetClientRect(&client);
  // The press is ended and the capture released before the parent hears of the click, so its
  // handler does not run in the middle of a press. A release outside ends the press without a
  // click.
  pressed_ = false;
  ReleaseCapture();
  Invalidate();
  if (client.PtInRect(point)) NotifyParent(BN_CLICKED);
}

// ---- combo boxes ----

void COwnerDrawComboBox::OnAttached() {
  CComboBox::OnAttached();
  if (auto* combo = dynamic_cast<QComboBox*>(GetWidget())) combo->setItemDelegate(new OwnerDrawnItems(combo));
}

void COwnerDrawComboBox::PaintItem(QPainter& painter, const QRect& place, int index, UINT state) {
  // An image of no size could not be painted on.
  if (place.isEmpty()) return;
  const QPalette& palette = GetWidget()->palette();
  QImage item(place.size(), QImage::Format_RGB32);
  item.fill(palette.color((state & ODS_SELECTED) ? QPalette::Highlight : QPalette::Base));
  {
    // The inner scope ends the device context before the finished image is copied to the widget.
    CDC dc(&item, this);
    DRAWITEMSTRUCT drawItem{};
    drawItem.CtlType = ODT_COMBOBOX;
    drawItem.CtlID = UINT(GetDlgCtrlID());
    drawItem.itemID = UINT(index);
    drawItem.itemAction = ODA_DRAWENTIRE;
    drawItem.itemState = state;
    drawItem.hwndItem = m_hWnd;
    drawItem.pDC = &dc;
    drawItem.rcItem = CRect(0, 0, place.width(), place.height());
    // An index of -1 has no item to ask for data, so itemData is 0, and itemID becomes the
    // unsigned form of -1.
    drawItem.itemData = index >= 0 ? GetItemData(index) : 0;
    DrawItem(&drawItem);
  }
  painter.drawImage(place.topLeft(), item);
}

bool COwnerDrawComboBox::OnWidgetEvent(QEvent* event) {
  auto* combo = dynamic_cast<QComboBox*>(GetWidget());
  // An editable box shows its text in a line edit, so its painting stays with the base class.
  if (event->type() != QEvent::Paint || !combo || combo->isEditable()) return CComboBox::OnWidgetEvent(event);
  // The closed box: the style's frame and arrow around the selected item.
  QStylePainter painter(combo);
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.frame = true;
  option.subControls = QStyle::SC_All;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  // ODS_SELECTED makes PaintItem fill the field with the highlight colour while the box has the
  // focus.
  const UINT focus = combo->hasFocus() ? ODS_FOCUS | ODS_SELECTED : 0;
  PaintItem(painter, field, combo->currentIndex(), ODS_COMBOBOXEDIT | focus);
  return true;
}
