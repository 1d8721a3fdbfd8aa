/*
 * Implements the report and icon list control on a Qt tree widget whose top-level items are the
 * rows. User input enters the widget's event handlers, goes through the drag tracker and callbacks
 * that OnAttached installs, and leaves as WM_NOTIFY to the parent. Calls by the program go
 * straight to the items, with the widget's signals blocked so that they raise no change
 * notification. Texts, looks, item data and the last reported check live in item roles. In icon
 * views a pane laid over the tree shows the rows, so geometry methods first ask which surface is
 * showing.
 */
#include "platform/ui/ListCtrl.h"

#include "platform/ui/detail/Bridge.h"
#include "platform/ui/detail/ListIconPane.h"
#include "platform/ui/detail/ListRowDrag.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Images.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::ui::detail::ListIconPane;
using platform::ui::detail::ListRowDrag;
using platform::ui::detail::MouseStep;

// Item data, the recorded check and the icon handle are stored at column 0 and belong to the row,
// so inserting or deleting columns leaves them in place. The two look roles are stored per cell
// and travel with the text.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kNormalLookRole = Qt::UserRole + 2;
constexpr int kSelectedLookRole = Qt::UserRole + 3;
constexpr int kCheckedRole = Qt::UserRole + 4;  // the check as last told, to see what changed
constexpr int kIconRole = Qt::UserRole + 5;

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Reads back what VariantOf stored: text colour, background and font style, in that order. A cell
// that was never given a look, or holds a list of another length, yields a default ListCellLook,
// so callers need no test for an unset cell.
ListCellLook LookOf(const QVariant& v) {
  ListCellLook look;
  if (!v.isValid()) return look;
  const QList<QVariant> parts = v.toList();
  if (parts.size() != 3) return look;
  look.text = COLORREF(parts[0].toUInt());
  look.background = COLORREF(parts[1].toUInt());
  look.fontStyle = parts[2].toUInt();
  return look;
}

QVariant VariantOf(const ListCellLook& look) {
  return QList<QVariant>{QVariant(uint(look.text)), QVariant(uint(look.background)), QVariant(look.fontStyle)};
}

// Styles are only added: a bit that is not set leaves the font as the list has it, so a look
// cannot turn off bold that the control's own font brings.
void ApplyFontStyle(QFont& font, unsigned style) {
  if (style & kListFontBold) font.setWeight(QFont::Bold);
  if (style & kListFontItalic) font.setItalic(true);
  if (style & kListFontUnderline) font.setUnderline(true);
  if (style & kListFontStrikeOut) font.setStrikeOut(true);
}

class ListViewWidget;

// Draws each cell with its look: the normal one, or for a selected row its selected one
// (the highlight colours where it sets none); the parent may draw a cell itself
// (custom draw), and grid lines go round every cell when asked.
class LookDelegate : public QStyledItemDelegate {
 public:
  explicit LookDelegate(ListViewWidget* view);
  // A row is at least as tall as a report row on the desktop: a small icon's 16 pixels and
  // one between rows, whatever the font.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 17));
    return size;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call must come first, because it fills in the option from the item's standard
    // roles; the look is then laid over it. CLR_DEFAULT keeps the colour that is already there.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    const ListCellLook look = LookOf(index.data(selected ? kSelectedLookRole : kNormalLookRole));
    ApplyFontStyle(option->font, look.fontStyle);
    if (selected) {
      // Qt paints a selected cell with the palette's highlight pair and not with the item's brush,
      // so a selected look has to replace those two palette entries.
      if (look.text != CLR_DEFAULT) option->palette.setColor(QPalette::HighlightedText, ColorOf(look.text));
      if (look.background != CLR_DEFAULT) option->palette.setColor(QPalette::Highlight, ColorOf(look.background));
      return;
    }
    if (look.text != CLR_DEFAULT) option->palette.setColor(QPalette::Text, ColorOf(look.text));
    if (look.background != CLR_DEFAULT) option->backgroundBrush = QBrush(ColorOf(look.background));
  }
};

class ListViewWidget : public QTreeWidget {
 public:
  // The style bits fix selection mode and heading clicks once, here. LVS_NOCOLUMNHEADER is read
  // again by ApplyView, which is why the style is also kept in style_.
  ListViewWidget(DWORD style, QWidget* parent) : QTreeWidget(parent), style_(style) {
    setRootIsDecorated(false);
    // Qt takes the height of the first row for all rows. This keeps long lists quick, but a larger
    // font in a later row does not make that row taller.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    // Without this Qt would widen the last column to fill the control, and the width the program
    // sets for it would not hold.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                             : QAbstractItemView::ExtendedSelection);
    setItemDelegate(new LookDelegate(this));
    // The callback is empty until OnAttached fills it, hence the test. With LVS_NOSORTHEADER the
    // sections are not clickable, so Qt does not raise this signal.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
      if (onColumnClick) onColumnClick(column);
    });
  }
  DWORD extendedStyle = 0;
  // Row number where a range selection starts, or -1 for none. A press or key without Shift moves
  // it; with Shift it stays, so the range can grow from the same row.
  int selectionMark = -1;
  // SetView writes this and calls ApplyView at once. The two belong together: Surface hands out
  // the pane whenever the view is positioned, and the pane does not exist before ApplyView has
  // made it.
  DWORD view = LV_VIEW_DETAILS;
  // The rows at positions of their own, shown in icon and small-icon views.
  ListIconPane* pane = nullptr;
  ListRowDrag drag;
  bool Positioned() const { return view == LV_VIEW_ICON || view == LV_VIEW_SMALLICON; }
  // The surface that shows the rows now.
  QAbstractItemView* Surface() { return Positioned() ? static_cast<QAbstractItemView*>(pane) : this; }
  // Icon and list views show the first column alone, without headings.
  void ApplyView() {
    // Headings need both the details view and a style that allows them, so coming back from an
    // icon view does not bring up headings that LVS_NOCOLUMNHEADER forbids.
    setHeaderHidden(view != LV_VIEW_DETAILS || (style_ & LVS_NOCOLUMNHEADER));
    setIconSize(view == LV_VIEW_ICON ? QSize(32, 32) : QSize(16, 16));
    HideColumns();
    // Under the icon pane, the report list's scroll bars would show through.
    const Qt::ScrollBarPolicy bars = Positioned() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setVerticalScrollBarPolicy(bars);
    setHorizontalScrollBarPolicy(bars);
    if (Positioned()) {
      // The pane is made on the first switch to a positioned view and then kept; other views only
      // hide it.
      if (!pane) MakePane();
      pane->SetSmallIcons(view == LV_VIEW_SMALLICON);
      pane->setGeometry(rect());
      pane->show();
      pane->raise();
    } else if (pane) {
      pane->hide();
    }
  }
  void HideColumns() {
    // Starts at 1, since column 0 is the one the other views show. InsertColumn calls this again
    // because a new column would otherwise appear in a view without columns.
    for (int c = 1; c < columnCount(); ++c) setColumnHidden(c, view != LV_VIEW_DETAILS);
  }
  // How a row's first cell is drawn when nothing about it is special.
  QStyleOptionViewItem PlainRowOptions() const {
    // Selection, focus and hover are taken out so that a drag picture shows the row itself and not
    // the highlight it has at that moment.
    QStyleOptionViewItem option = viewOptions();
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    return option;
  }
  // The list control's notifications to its parent (set when the control is attached).
  std::function<void(UINT code, int item, int column)> onClick;
  std::function<void(int column)> onColumnClick;
  std::function<void(UINT virtualKey)> onKeyDown;
  // Draws a cell into `cell` (its own size): true when the parent drew it.
  std::function<bool(QImage& cell, int item, int column, bool selected)> onCustomDraw;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // A true answer means the drag tracker has taken the event: neither Qt nor MouseAfter sees it,
    // so a release that ends a drag sends no NM_CLICK.
    if (MouseBefore(this, MouseStep::Press, event)) return;
    // Qt handles the event before MouseAfter does, so the selection is already up to date when the
    // parent receives a click notification and asks for it.
    QTreeWidget::mousePressEvent(event);
    MouseAfter(this, MouseStep::Press, event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!MouseBefore(this, MouseStep::Move, event)) QTreeWidget::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (MouseBefore(this, MouseStep::Release, event)) return;
    QTreeWidget::mouseReleaseEvent(event);
    MouseAfter(this, MouseStep::Release, event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QTreeWidget::mouseDoubleClickEvent(event);
    MouseAfter(this, MouseStep::DoubleClick, event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The parent hears of the key before the list acts on it, so in LVN_KEYDOWN it still finds the
    // old selection and focus.
    if (onKeyDown) onKeyDown(platform::ui::detail::VirtualKey(event->key()));
    if (Positioned())
      pane->HandleKey(event);
    else
      QTreeWidget::keyPressEvent(event);
    // Read after the key was handled, so the mark lands on the row the key moved to. Shift keeps
    // the old mark as the start of the range.
    if (!(event->modifiers() & Qt::ShiftModifier) && currentIndex().isValid()) selectionMark = currentIndex().row();
  }
  void resizeEvent(QResizeEvent* event) override {
    QTreeWidget::resizeEvent(event);
    if (pane) pane->setGeometry(rect());
  }

 private:
  // Routes the pane's mouse events through the same two functions as the list's own, with the pane
  // as the surface. Selection mark, drags and click notifications therefore follow one set of
  // rules in both.
  void MakePane() {
    pane = new ListIconPane(this);
    pane->before = [this](QAbstractItemView* surface, MouseStep step, QMouseEvent* event) {
      return MouseBefore(surface, step, event);
    };
    pane->after = [this](QAbstractItemView* surface, MouseStep step, QMouseEvent* event) {
      MouseAfter(surface, step, event);
    };
  }
  // A drag under way takes the moves and the release from the surface.
  bool MouseBefore(QAbstractItemView* surface, MouseStep step, QMouseEvent* event) {
    if (step == MouseStep::Move) return drag.Moved(surface->viewport(), *event);
    if (step == MouseStep::Release) return drag.Released(*event);
    return false;
  }
  void MouseAfter(QAbstractItemView* surface, MouseStep step, QMouseEvent* event) {
    // The position is relative to the surface that got the event, so the hit test has to ask that
    // surface; the tree under the pane lays out its rows differently.
    const QModelIndex hit = surface->indexAt(event->pos());
    switch (step) {
      case MouseStep::Press:
        if (hit.isValid() && !(event->modifiers() & Qt::ShiftModifier)) selectionMark = hit.row();
        // Every press is passed on, with -1 for one that hit no row.
        drag.Pressed(*event, hit.isValid() ? hit.row() : -1);
        break;
      case MouseStep::Release:
        if (event->button() == Qt::LeftButton) Notify(NM_CLICK, hit);
        if (event->button() == Qt::RightButton) Notify(NM_RCLICK, hit);
        break;
      case MouseStep::DoubleClick:
        if (event->button() == Qt::LeftButton) Notify(NM_DBLCLK, hit);
        break;
      case MouseStep::Move:
        break;
    }
  }
  void Notify(UINT code, const QModelIndex& hit) {
    // A click beside the rows is still reported, with -1 for both row and column, so the parent
    // can react to clicks on empty space.
    if (onClick) onClick(code, hit.isValid() ? hit.row() : -1, hit.isValid() ? hit.column() : -1);
  }
  DWORD style_;
};

LookDelegate::LookDelegate(ListViewWidget* view) : QStyledItemDelegate(view) {}

void LookDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast relies on the constructor, which takes a ListViewWidget and makes it the delegate's
  // parent.
  auto* view = static_cast<ListViewWidget*>(parent());
  // The icon pane draws its rows plainly: no custom-drawn cells, no grid lines.
  const bool report = option.widget == view;
  bool drawn = false;
  // A column of zero width gives an empty rectangle, for which no image can be made, so the parent
  // is not asked about such a cell.
  if (report && view->onCustomDraw && option.rect.width() > 0 && option.rect.height() > 0) {
    // The parent draws into a transparent image of the cell's size, with its own origin at 0,0,
    // and not onto the list. If it declines, the image is dropped and nothing it drew shows.
    QImage cell(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    drawn = view->onCustomDraw(cell, index.row(), index.column(), option.state & QStyle::State_Selected);
    if (drawn) painter->drawImage(option.rect.topLeft(), cell);
  }
  if (!drawn) QStyledItemDelegate::paint(painter, option, index);
  if (report && (view->extendedStyle & LVS_EX_GRIDLINES)) {
    // Each cell draws only its right and bottom edge; the neighbours supply the others, so no line
    // is drawn twice. This comes after the content, which would otherwise cover the lines.
    painter->save();
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
}

// Gives null when the window has no widget or one of another class. The public methods test for
// this and return a neutral value, so they can be called before the control is attached.
ListViewWidget* View(const CWnd* w) { return dynamic_cast<ListViewWidget*>(w->GetWidget()); }

// The icon pane when it shows the rows.
ListIconPane* ShownPane(const CWnd* w) {
  ListViewWidget* view = View(w);
  return view && view->Positioned() ? view->pane : nullptr;
}

// The one range check for row numbers. A row that is not null also proves that the view exists,
// which is why callers use View(this) after it without another test.
QTreeWidgetItem* Item(const CWnd* w, int item) {
  ListViewWidget* view = View(w);
  if (!view || item < 0 || item >= view->topLevelItemCount()) return nullptr;
  return view->topLevelItem(item);
}

bool Checkable(const ListViewWidget* view) { return view->extendedStyle & LVS_EX_CHECKBOXES; }

void MakeCheckable(QTreeWidgetItem* item, bool checkable) {
  // These flags replace Qt's defaults for an item, so Qt's own dragging and dropping of items is
  // off.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (checkable) {
    flags |= Qt::ItemIsUserCheckable;
    // A check that is already there is kept, so setting the extended style again does not clear
    // the boxes. Taking the style away erases the state, and the rows start unchecked when it
    // returns.
    if (!item->data(0, Qt::CheckStateRole).isValid()) item->setCheckState(0, Qt::Unchecked);
  } else {
    item->setData(0, Qt::CheckStateRole, QVariant());
  }
  item->setFlags(flags);
  // The recorded check has to follow the shown one here too, or the next change of the item would
  // look like a click on the box.
  item->setData(0, kCheckedRole, item->checkState(0) == Qt::Checked);
}

// State images count from 1: 1 is the empty box and 2 the ticked one. The macro shifts the index
// into bits 12 to 15, so unchecked gives 0x1000 and checked 0x2000; 0 would mean no state image.
UINT CheckImage(bool checked) { return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1); }

}  // namespace

QWidget* CreateListViewWidget(DWORD style, QWidget* parent) { return new ListViewWidget(style, parent); }

BOOL CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!parent || !parent->GetWidget()) return FALSE;
  QWidget* widget = CreateListViewWidget(style, parent->GetWidget());
  widget->setProperty(platform::ui::detail::kCtrlIdProperty, int(id));
  // A rectangle with its edges reversed counts as empty: left 10 and right 5 give a width of -5,
  // which becomes 0.
  widget->setGeometry(rect.left, rect.top, std::max(0, int(rect.Width())), std::max(0, int(rect.Height())));
  widget->setVisible(style & WS_VISIBLE);
  widget->setEnabled(!(style & WS_DISABLED));
  Attach(widget, true);
  return TRUE;
}

// Connects the widget to the parent's WM_NOTIFY. The parent and control id are looked up at each
// event and not stored here, so a later change of either is honoured; without a parent the event
// is dropped. The notification structures live on the stack, so a handler must copy what it wants
// to keep.
void CListCtrl::OnAttached() {
  ListViewWidget* view = View(this);
  if (!view) return;
  auto notify = [this](int item, UINT oldState, UINT newState) {
    CWnd* parent = GetParent();
    if (!parent) return;
    NMLISTVIEW change{{m_hWnd, UINT_PTR(GetDlgCtrlID()), LVN_ITEMCHANGED}, item, 0, newState, oldState, LVIF_STATE,
                      CPoint(), LPARAM(GetItemData(item))};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&change));
  };
  view->onClick = [this](UINT code, int item, int column) {
    CWnd* parent = GetParent();
    if (!parent) return;
    NMITEMACTIVATE click{{m_hWnd, UINT_PTR(GetDlgCtrlID()), code}, item, column, 0, 0, 0, CPoint(),
                         item >= 0 ? LPARAM(GetItemData(item)) : 0, 0};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&click));
  };
  view->onColumnClick = [this](int column) {
    CWnd* parent = GetParent();
    if (!parent) return;
    NMLISTVIEW click{{m_hWnd, UINT_PTR(GetDlgCtrlID()), LVN_COLUMNCLICK}, -1, column, 0, 0, 0, CPoint(), 0};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&click));
  };
  view->drag.onBegin = [this, view](int row, QWidget* surface, QPoint pressedAt) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The press point is relative to the surface, which may be the pane or the tree's viewport.
    // The parent expects it relative to the whole control, headings included.
    const QPoint at = surface->mapTo(view, pressedAt);
    NMLISTVIEW begin{{m_hWnd, UINT_PTR(GetDlgCtrlID()), LVN_BEGINDRAG},
                     row,
                     0,
                     0,
                     0,
                     0,
                     CPoint(at.x(), at.y()),
                     LPARAM(GetItemData(row))};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&begin));
  };
  view->onKeyDown = [this](UINT key) {
    CWnd* parent = GetParent();
    if (!parent) return;
    NMLVKEYDOWN down{{m_hWnd, UINT_PTR(GetDlgCtrlID()), LVN_KEYDOWN}, WORD(key), 0};
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&down));
  };
  view->onCustomDraw = [this](QImage& cell, int item, int column, bool selected) {
    CWnd* parent = GetParent();
    if (!parent) return false;
    // Wraps the cell image for the parent's handler. The device context ends with this function,
    // before the delegate copies the image to the screen.
    CDC dc(&cell, this);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd = {{m_hWnd, UINT_PTR(GetDlgCtrlID()), NM_CUSTOMDRAW}, CDDS_ITEMPREPAINT | CDDS_SUBITEM, &dc,
                 CRect(0, 0, cell.width(), cell.height()), DWORD_PTR(item), selected ? UINT(LVIS_SELECTED) : 0u,
                 LPARAM(GetItemData(item))};
    draw.clrText = CLR_DEFAULT;
    draw.clrTextBk = CLR_DEFAULT;
    draw.iSubItem = column;
    // Only CDRF_SKIPDEFAULT counts as drawn; after another answer the delegate paints the cell
    // itself.
    return parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&draw)) == CDRF_SKIPDEFAULT;
  };
  // The operator's click on a check box.
  QObject::connect(view, &QTreeWidget::itemChanged, SignalContext(), [view, notify](QTreeWidgetItem* item, int column) {
    if (column != 0 || !Checkable(view)) return;
    // itemChanged comes for texts and other data as well, so the recorded check is compared with
    // the shown one to find real clicks. Ticking an empty box gives false and true, and the parent
    // gets old state 0x1000 and new state 0x2000.
    const bool before = item->data(0, kCheckedRole).toBool();
    const bool now = item->checkState(0) == Qt::Checked;
    if (before == now) return;
    {
      // Storing the role is itself an item change and would raise this signal again. The block
      // ends before notify, so the record is already right when the parent's handler runs.
      const QSignalBlocker quiet(view);
      item->setData(0, kCheckedRole, now);
    }
    notify(view->indexOfTopLevelItem(item), CheckImage(before), CheckImage(now));
  });
  // The operator's change of the selection.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, SignalContext(),
                   [view, notify](const QItemSelection& selected, const QItemSelection& deselected) {
                     // A selected row brings one index per column, so only column 0 is counted, to
                     // report each row once. The row numbers are copied out before the first
                     // notification, because a handler may change the selection.
                     std::vector<int> lost, gained;
                     for (const QModelIndex& index : deselected.indexes())
                       if (index.column() == 0) lost.push_back(index.row());
                     for (const QModelIndex& index : selected.indexes())
                       if (index.column() == 0) gained.push_back(index.row());
                     // This signal comes from the selection model, so blocking the view does not
                     // stop it. SetItemsSelected leaves the model unblocked and relies on this
                     // test to stay silent.
                     if (view->signalsBlocked()) return;
                     // Losses go out before gains. When the selection moves from row 2 to row 5,
                     // the parent first hears that 2 lost LVIS_SELECTED, then that 5 gained it.
                     for (int row : lost) notify(row, LVIS_SELECTED, 0);
                     for (int row : gained) notify(row, 0, LVIS_SELECTED);
                   });
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  ListViewWidget* view = View(this);
  if (!view) return 0;
  // The given style replaces the old one entirely, so a caller that wants to add a bit must
  // combine it with GetExtendedStyle first.
  const DWORD previous = view->extendedStyle;
  view->extendedStyle = style;
  const QSignalBlocker quiet(view);
  for (int i = 0; i < view->topLevelItemCount(); ++i) MakeCheckable(view->topLevelItem(i), Checkable(view));
  return previous;
}

DWORD CListCtrl::GetExtendedStyle() const { return View(this) ? View(this)->extendedStyle : 0; }

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
  ListViewWidget* view = View(this);
  if (!view || column < 0) return -1;
  const int count = view->columnCount();
  // A position past the end appends: 9 in a list of two columns becomes 2, and that is the number
  // returned.
  column = std::min(column, count);
  const QSignalBlocker quiet(view);
  QTreeWidgetItem* head = view->headerItem();
  // setColumnCount adds columns at the right end only. Headings and widths are therefore read out
  // first, the new entry is put in its place, and all are written back.
  std::vector<std::pair<QString, QVariant>> headings;
  std::vector<int> widths;
  for (int c = 0; c < count; ++c) {
    headings.emplace_back(head->text(c), head->data(c, Qt::TextAlignmentRole));
    widths.push_back(view->columnWidth(c));
  }
  headings.insert(headings.begin() + column,
                  {QString::fromUtf8(heading ? heading : ""),
                   int(format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                       int(Qt::AlignVCenter)});
  view->setColumnCount(count + 1);
  for (int c = 0; c <= count; ++c) {
    head->setText(c, headings[c].first);
    head->setData(c, Qt::TextAlignmentRole, headings[c].second);
  }
  // The rows' cells move one column on.
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = view->topLevelItem(i);
    // Runs from the right so that each cell is copied before it is overwritten. With three columns
    // and an insert at 1, column 2 goes to 3, then 1 to 2, and column 1 is cleared below.
    for (int c = count; c > column; --c) {
      for (int role : {int(Qt::DisplayRole), kNormalLookRole, kSelectedLookRole}) item->setData(c, role, item->data(c - 1, role));
    }
    for (int role : {int(Qt::DisplayRole), kNormalLookRole, kSelectedLookRole}) item->setData(column, role, QVariant());
  }
  // The columns after it move on with their widths.
  widths.insert(widths.begin() + column, width >= 0 ? width : view->header()->defaultSectionSize());
  for (int c = 0; c <= count; ++c) view->setColumnWidth(c, widths[c]);
  view->HideColumns();
  return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
  ListViewWidget* view = View(this);
  if (!view || column < 0 || column >= view->columnCount()) return FALSE;
  const QSignalBlocker quiet(view);
  const int count = view->columnCount();
  QTreeWidgetItem* head = view->headerItem();
  for (int c = column; c + 1 < count; ++c) {
    head->setText(c, head->text(c + 1));
    view->setColumnWidth(c, view->columnWidth(c + 1));
  }
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = view->topLevelItem(i);
    // Runs from the left, the opposite of inserting: with four columns and column 1 deleted, 2 is
    // copied to 1 and 3 to 2, after which the last column is surplus and is cut off.
    for (int c = column; c + 1 < count; ++c)
      for (int role : {int(Qt::DisplayRole), kNormalLookRole, kSelectedLookRole}) item->setData(c, role, item->data(c + 1, role));
  }
  view->setColumnCount(count - 1);
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return View(this) ? View(this)->columnCount() : 0; }

int CListCtrl::GetColumnWidth(int column) const {
  ListViewWidget* view = View(this);
  return view && column >= 0 && column < view->columnCount() ? view->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  ListViewWidget* view = View(this);
  // Widths below LVSCW_AUTOSIZE_USEHEADER are refused. The negative values that remain ask for
  // fitting, and only LVSCW_AUTOSIZE_USEHEADER lets the heading count as well.
  if (!view || column < 0 || column >= view->columnCount() || width < LVSCW_AUTOSIZE_USEHEADER) return FALSE;
  if (width < 0) {
    // Qt's fitting counts the heading too; the cells alone are measured here.
    int cells = 0;
    for (int i = 0; i < view->topLevelItemCount(); ++i) cells = std::max(cells, view->sizeHintForIndex(view->model()->index(i, column)).width());
    if (width == LVSCW_AUTOSIZE_USEHEADER) cells = std::max(cells, view->header()->sectionSizeHint(column));
    view->setColumnWidth(column, cells);
    return TRUE;
  }
  view->setColumnWidth(column, width);
  return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text) {
  ListViewWidget* view = View(this);
  if (!view) return -1;
  // An index past the end appends and a negative one inserts at the top, so the returned row can
  // differ from the one asked for.
  index = std::clamp(index, 0, view->topLevelItemCount());
  const QSignalBlocker quiet(view);
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromUtf8(text ? text : ""));
  item->setData(0, kDataRole, qulonglong(0));
  MakeCheckable(item, Checkable(view));
  view->insertTopLevelItem(index, item);
  return index;
}

BOOL CListCtrl::DeleteItem(int item) {
  ListViewWidget* view = View(this);
  if (!Item(this, item)) return FALSE;
  const QSignalBlocker quiet(view);
  // Removing a selected row changes the selection, which the selection model would report; both
  // objects are blocked because the program made this change.
  const QSignalBlocker quietSelection(view->selectionModel());
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
  delete view->takeTopLevelItem(item);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  ListViewWidget* view = View(this);
  if (!view) return FALSE;
  const QSignalBlocker quiet(view);
  const QSignalBlocker quietSelection(view->selectionModel());
  view->clear();
  view->selectionMark = -1;
  return TRUE;
}

int CListCtrl::GetItemCount() const { return View(this) ? View(this)->topLevelItemCount() : 0; }

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
  const QSignalBlocker quiet(View(this));
  row->setText(subItem, QString::fromUtf8(text ? text : ""));
  return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  QTreeWidgetItem* row = Item(this, item);
  if (!row || subItem < 0) return CString();
  return CString(row->text(subItem).toStdString());
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row) return FALSE;
  const QSignalBlocker quiet(View(this));
  row->setData(0, kDataRole, qulonglong(data));
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  QTreeWidgetItem* row = Item(this, item);
  return row ? DWORD_PTR(row->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::GetCheck(int item) const {
  QTreeWidgetItem* row = Item(this, item);
  return row && row->checkState(0) == Qt::Checked;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row || !Checkable(View(this))) return FALSE;
  const QSignalBlocker quiet(View(this));
  row->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
  // Keeps the record in step with the box. If it stayed false after the program ticked a box, the
  // user's unticking would compare false with false and never be reported.
  row->setData(0, kCheckedRole, bool(check));
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTreeWidgetItem* row = Item(this, item);
  if (!row) return 0;
  UINT state = 0;
  if (row->isSelected()) state |= LVIS_SELECTED;
  if (View(this)->currentItem() == row) state |= LVIS_FOCUSED;
  // The state image bits are filled in only while the list has check boxes. A selected, ticked row
  // gives LVIS_SELECTED together with 0x2000, and the mask then picks the parts asked for.
  if (Checkable(View(this))) state |= CheckImage(row->checkState(0) == Qt::Checked);
  return state & mask;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row) return FALSE;
  ListViewWidget* view = View(this);
  if (mask & LVIS_SELECTED) {
    const QSignalBlocker quiet(view);
    const QSignalBlocker quietSelection(view->selectionModel());
    row->setSelected(state & LVIS_SELECTED);
    // With the selection model blocked the view is not told of the change, so the repaint has to
    // be asked for.
    view->viewport()->update();
  }
  if (mask & LVIS_FOCUSED) {
    const QSignalBlocker quiet(view);
    const QSignalBlocker quietSelection(view->selectionModel());
    const QModelIndex index = view->model()->index(item, 0);
    // NoUpdate moves the focus without touching the selection. Taking the focus away acts only if
    // this row holds it, so another row's focus is left alone.
    if (state & LVIS_FOCUSED)
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else if (view->currentIndex().row() == item)
      view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  // A state image of 0 leaves the check as it is; index 2 ticks the box and other indexes clear
  // it.
  if ((mask & LVIS_STATEIMAGEMASK) && (state & LVIS_STATEIMAGEMASK))
    SetCheck(item, (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
  return TRUE;
}

void CListCtrl::SetItemsSelected(const std::vector<ItemSelection>& items, int focus) {
  ListViewWidget* view = View(this);
  if (!view) return;
  QAbstractItemModel* model = view->model();
  const int count = GetItemCount();
  const int lastColumn = std::max(0, model->columnCount() - 1);
  std::vector<int> on, off;
  // Row numbers outside the list are skipped without an error.
  for (const ItemSelection& row : items)
    if (row.item >= 0 && row.item < count) (row.selected ? on : off).push_back(row.item);
  // Runs of neighbouring rows become one range each.
  const auto ranges = [&](std::vector<int>& rows) {
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    // Rows 3, 4, 4, 5 and 9 give the ranges 3 to 5 and 9 to 9; the comparison with <= lets a
    // repeated row join its run. It depends on the sort above.
    for (std::size_t first = 0; first < rows.size();) {
      std::size_t last = first;
      while (last + 1 < rows.size() && rows[last + 1] <= rows[last] + 1) ++last;
      selection.append(QItemSelectionRange(model->index(rows[first], 0), model->index(rows[last], lastColumn)));
      first = last + 1;
    }
    return selection;
  };
  // The view stays quiet (no notification: the program made the change), while the
  // selection model tells the rows their new state.
  const QSignalBlocker quiet(view);
  // Deselecting comes first, so a row listed both ways ends up selected.
  if (!off.empty()) view->selectionModel()->select(ranges(off), QItemSelectionModel::Deselect);
  if (!on.empty()) view->selectionModel()->select(ranges(on), QItemSelectionModel::Select);
  if (focus >= 0 && focus < count)
    view->selectionModel()->setCurrentIndex(model->index(focus, 0), QItemSelectionModel::NoUpdate);
  view->viewport()->update();
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
  // The search begins after start, so -1 begins at the first row and start itself is not returned.
  // GetSelectedCount walks the list by passing each result back in.
  for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i)
    if (!(flags & LVNI_SELECTED) || Item(this, i)->isSelected()) return i;
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  UINT count = 0;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) ++count;
  return count;
}

int CListCtrl::GetSelectionMark() const {
  ListViewWidget* view = View(this);
  // The mark is a plain row number that deleting a row does not adjust, so one that now lies past
  // the last row reads as -1.
  return view && view->selectionMark < GetItemCount() ? view->selectionMark : -1;
}

int CListCtrl::SetSelectionMark(int item) {
  ListViewWidget* view = View(this);
  if (!view) return -1;
  const int before = GetSelectionMark();
  view->selectionMark = item;
  return before;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int /*area*/, CRect& rect) const {
  ListViewWidget* view = View(this);
  QTreeWidgetItem* row = Item(this, item);
  if (!row || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
  // The tree gives the vertical extent of the row, while the header gives the column's left edge,
  // which is negative once the column is scrolled off to the left.
  const QRect cell = view->visualItemRect(row);
  const int left = view->header()->sectionViewportPosition(subItem);
  // The rows' area starts below the headings.
  const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
  // QRect's bottom is the last pixel inside, CRect's the first one outside, hence the 1. A row at
  // the top, 17 pixels high under headings of 20, gives 20 to 37.
  rect = CRect(origin.x() + left, origin.y() + cell.top(), origin.x() + left + view->columnWidth(subItem),
               origin.y() + cell.bottom() + 1);
  return TRUE;
}

BOOL CListCtrl::RedrawItems(int first, int last) {
  ListViewWidget* view = View(this);
  if (!view || first > last) return FALSE;
  for (int item = std::max(first, 0); item <= last && item < GetItemCount(); ++item)
    view->viewport()->update(view->visualItemRect(Item(this, item)));
  return TRUE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row) return FALSE;
  if (ListIconPane* pane = ShownPane(this))
    pane->scrollTo(pane->model()->index(item, 0));
  else
    View(this)->scrollToItem(row);
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, CRect* rect, UINT) const {
  ListViewWidget* view = View(this);
  QTreeWidgetItem* row = Item(this, item);
  if (!row || !rect) return FALSE;
  QAbstractItemView* surface = view->Surface();
  // The same model index serves both surfaces, but each answers in its own viewport's coordinates;
  // the next step turns them into the control's and keeps the size.
  QRect shown = surface == view ? view->visualItemRect(row) : surface->visualRect(view->model()->index(item, 0));
  shown.moveTopLeft(surface->viewport()->mapTo(view, shown.topLeft()));
  *rect = CRect(shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height());
  return TRUE;
}

BOOL CListCtrl::GetItemPosition(int item, CPoint* point) const {
  CRect rect;
  if (!point || !ShownPane(this) || !GetItemRect(item, &rect, LVIR_BOUNDS)) return FALSE;
  *point = rect.TopLeft();
  return TRUE;
}

BOOL CListCtrl::SetItemPosition(int item, CPoint point) {
  ListIconPane* pane = ShownPane(this);
  if (!pane || !Item(this, item)) return FALSE;
  pane->SetRowPosition(item, QPoint(point.x, point.y));
  return TRUE;
}

BOOL CListCtrl::GetOrigin(CPoint* point) const {
  ListIconPane* pane = ShownPane(this);
  if (!point) return FALSE;
  // Without a shown pane the point is still written, as 0,0, and the result is FALSE.
  const QPoint origin = pane ? pane->Origin() : QPoint();
  *point = CPoint(origin.x(), origin.y());
  return pane != nullptr;
}

// Paints the row's first cell into an image list that the caller then owns. A row that does not
// exist or has an empty rectangle gives null. upperLeft receives the cell's corner in the
// control's coordinates, so the picture can be placed over the row.
CImageList* CListCtrl::CreateDragImage(int item, CPoint* upperLeft) {
  ListViewWidget* view = View(this);
  if (!Item(this, item)) return nullptr;
  ListIconPane* pane = ShownPane(this);
  QAbstractItemView* surface = view->Surface();
  const QModelIndex index = view->model()->index(item, 0);
  const QRect cell = surface->visualRect(index);
  if (cell.isEmpty()) return nullptr;
  QStyleOptionViewItem option = pane ? pane->PlainRowOptions() : view->PlainRowOptions();
  // The cell is painted at the picture's origin and not at its place in the list.
  option.rect = QRect(QPoint(0, 0), cell.size());
  QImage picture(cell.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(view->palette().color(QPalette::Base));
  {
    // The inner block ends the painter before the picture is handed to the image list.
    QPainter painter(&picture);
    surface->itemDelegate()->paint(&painter, option, index);
  }
  auto images = std::make_unique<CImageList>();
  images->Create(cell.width(), cell.height(), ILC_COLOR32, 1, 0);
  images->Add(picture);
  if (upperLeft) {
    const QPoint corner = surface->viewport()->mapTo(view, cell.topLeft());
    *upperLeft = CPoint(corner.x(), corner.y());
  }
  return images.release();
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData) {
  ListViewWidget* view = View(this);
  if (!view || !compare) return FALSE;
  const QSignalBlocker quiet(view);
  const QSignalBlocker quietSelection(view->selectionModel());
  // All rows are taken out while sorting, so compare must judge by the two item data values alone:
  // asking the control for a row's text finds an empty list. A negative result puts the first row
  // ahead, and rows that compare equal keep their order.
  std::vector<QTreeWidgetItem*> rows;
  while (view->topLevelItemCount() > 0) rows.push_back(view->takeTopLevelItem(0));
  std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(LPARAM(a->data(0, kDataRole).toULongLong()), LPARAM(b->data(0, kDataRole).toULongLong()),
                   LPARAM(sortData)) < 0;
  });
  for (QTreeWidgetItem* row : rows) view->addTopLevelItem(row);
  return TRUE;
}

void CListCtrl::SetCellLook(int item, int subItem, const ListCellLook& normal, const ListCellLook& selected) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row || subItem < 0 || subItem >= GetColumnCount()) return;
  // Setting the looks a cell already has would only cause a repaint, so it stops here. This
  // includes default looks on a cell that never had any.
  if (GetCellLook(item, subItem, false) == normal && GetCellLook(item, subItem, true) == selected) return;
  const QSignalBlocker quiet(View(this));
  row->setData(subItem, kNormalLookRole, VariantOf(normal));
  row->setData(subItem, kSelectedLookRole, VariantOf(selected));
}

ListCellLook CListCtrl::GetCellLook(int item, int subItem, bool selected) const {
  QTreeWidgetItem* row = Item(this, item);
  if (!row || subItem < 0) return {};
  return LookOf(row->data(subItem, selected ? kSelectedLookRole : kNormalLookRole));
}

DWORD CListCtrl::SetView(DWORD viewType) {
  ListViewWidget* view = View(this);
  if (!view) return LV_VIEW_DETAILS;
  const DWORD previous = view->view;
  // The new view must be stored before ApplyView, which reads it to choose headings, icon size and
  // surface.
  view->view = viewType;
  view->ApplyView();
  return previous;
}

DWORD CListCtrl::GetView() const { return View(this) ? View(this)->view : LV_VIEW_DETAILS; }

BOOL CListCtrl::SetItemIcon(int item, HICON icon) {
  QTreeWidgetItem* row = Item(this, item);
  if (!row) return FALSE;
  const QSignalBlocker quiet(View(this));
  row->setIcon(0, icon ? IconPicture(icon) : QIcon());
  // The handle is kept as a number beside the picture so that GetItemIcon can return the very
  // handle that was set. A null icon clears both.
  row->setData(0, kIconRole, quintptr(icon));
  return TRUE;
}

HICON CListCtrl::GetItemIcon(int item) const {
  QTreeWidgetItem* row = Item(this, item);
  return row ? reinterpret_cast<HICON>(row->data(0, kIconRole).value<quintptr>()) : nullptr;
}

int CListCtrl::GetTopIndex() const {
  ListViewWidget* view = View(this);
  if (!view || GetItemCount() == 0 || view->Positioned()) return 0;
  // Asks for the row one pixel inside the viewport's corner, which may be only partly visible.
  const QModelIndex top = view->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int CListCtrl::GetCountPerPage() const {
  ListViewWidget* view = View(this);
  if (!view) return 0;
  if (view->Positioned()) return GetItemCount();
  // Rows share one height, so the first stands for all. An empty list is estimated from the font.
  // Division drops a partly shown row: 100 pixels with rows of 17 give 5, and the result is at
  // least 1.
  const int rowHeight = GetItemCount() > 0 ? view->visualItemRect(view->topLevelItem(0)).height() : 0;
  const int height = rowHeight > 0 ? rowHeight : view->fontMetrics().height() + 4;
  return std::max(1, view->viewport()->height() / height);
}

void CListCtrl::SetSortArrow(int column, int direction) {
  ListViewWidget* view = View(this);
  if (!view) return;
  // Only the sign of direction counts: positive is ascending, negative descending, and 0 hides the
  // arrow. This changes the heading only; the rows are ordered by SortItems.
  view->header()->setSortIndicatorShown(direction != 0);
  if (direction != 0) view->header()->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}
