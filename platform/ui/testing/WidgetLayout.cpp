#include "platform/ui/testing/WidgetLayout.h"

#include "platform/ui/StatusBar.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace platform::ui::testing {

namespace {

ScreenRect OnScreen(const QWidget* widget, const QRect& local) {
  const QPoint corner = widget->mapToGlobal(local.topLeft());
  return {corner.x(), corner.y(), local.width(), local.height()};
}

ScreenRect OnScreen(const QWidget* widget) { return OnScreen(widget, widget->rect()); }

std::string NameOf(const QWidget* widget) {
  std::string name = widget->metaObject()->className();
  const QVariant id = widget->property("veltraneCtrlId");
  if (id.isValid()) name += " #" + std::to_string(id.toInt());
  // A tool bar's button by the command it sends.
  if (const auto* tool = qobject_cast<const QToolButton*>(widget);
      tool && tool->defaultAction() && tool->defaultAction()->data().isValid())
    name += " #" + std::to_string(tool->defaultAction()->data().toInt());
  QString text;
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    text = button->text();
  else if (const auto* label = qobject_cast<const QLabel*>(widget))
    text = label->text();
  else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
    text = group->title();
  if (!text.isEmpty()) name += " \"" + text.left(40).toStdString() + "\"";
  return name;
}

// The first row of the group box's own drawing outside its title, from the top: where its
// style draws the box's line (through the title or below it).
int DrawnBoxTop(const QGroupBox* box, const QRect& title) {
  QImage drawn(box->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  const_cast<QGroupBox*>(box)->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (!title.contains(x, y) && qAlpha(drawn.pixel(x, y)) != 0) return y;
  return 0;
}

// A group box's title as its style draws it, and its box as its style draws it.
std::pair<ScreenRect, ScreenRect> GroupParts(const QGroupBox* box) {
  if (box->title().isEmpty() && !box->isCheckable()) return {ScreenRect{}, OnScreen(box)};
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QStyle* style = box->style();
  QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  if (box->isCheckable())
    title |= style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, box);
  QRect frame = box->rect();
  frame.setTop(DrawnBoxTop(box, title));
  return {OnScreen(box, title), OnScreen(box, frame)};
}

ScreenRect Tabs(const QTabBar* bar) {
  QRect tabs;
  for (int i = 0; i < bar->count(); ++i) tabs |= bar->tabRect(i);
  return OnScreen(bar, tabs);
}

// How far a scroll bar lets the user move the content, when the user can move it at all.
int ScrollRange(const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
  return policy == Qt::ScrollBarAlwaysOff ? 0 : bar->maximum() - bar->minimum();
}

ScreenRect Reach(const QAbstractScrollArea* area) {
  const ScreenRect view = OnScreen(area->viewport());
  const QScrollBar* across = area->horizontalScrollBar();
  const QScrollBar* down = area->verticalScrollBar();
  const int dx = ScrollRange(across, area->horizontalScrollBarPolicy());
  const int dy = ScrollRange(down, area->verticalScrollBarPolicy());
  return {view.left - (dx ? across->value() - across->minimum() : 0),
          view.top - (dy ? down->value() - down->minimum() : 0), view.width + dx, view.height + dy};
}

// A static without text, picture or frame.
bool IsEmptyPanel(const QWidget* widget) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  return label && label->text().isEmpty() && label->pixmap(Qt::ReturnByValue).isNull() && !label->movie() &&
         label->frameShape() == QFrame::NoFrame && !label->autoFillBackground();
}

// The place a tool bar keeps for a control the program makes over it: it draws nothing.
bool IsToolBarSlot(const QWidget* widget) {
  return qobject_cast<const QToolBar*>(widget->parentWidget()) && !widget->property("veltraneCtrlId").isValid() &&
         std::strcmp(widget->metaObject()->className(), "QWidget") == 0;
}

// A status bar's panes are painted, not widgets: each is a part of the bar, which must show it
// whole.
void AddPanes(const QWidget* widget, int bar, LaidOutWindow& window) {
  const auto* statusBar = dynamic_cast<const CStatusBar*>(CWnd::FromWidget(widget));
  if (!statusBar) return;
  for (int index = 0; index < statusBar->GetCount(); ++index) {
    CRect pane;
    statusBar->GetItemRect(index, &pane);
    LaidOutWidget laid;
    laid.parent = bar;
    laid.rect = OnScreen(widget, QRect(pane.left, pane.top, pane.Width(), pane.Height()));
    laid.name = "status-bar pane " + std::to_string(index) + " \"" +
                std::string(statusBar->GetPaneText(index).c_str()).substr(0, 40) + "\"";
    window.widgets.push_back(std::move(laid));
  }
}

void Add(const QWidget* widget, int parent, LaidOutWindow& window) {
  LaidOutWidget laid;
  laid.parent = parent;
  laid.rect = OnScreen(widget);
  laid.name = NameOf(widget);
  if (const QVariant id = widget->property("veltraneCtrlId"); id.isValid() && id.toInt() != 0) laid.id = id.toInt();
  if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
    laid.kind = LaidOutWidget::Kind::Frame;
    std::tie(laid.caption, laid.box) = GroupParts(box);
  } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
    laid.kind = LaidOutWidget::Kind::Frame;
    laid.caption = Tabs(bar);
    laid.box = laid.rect;
  } else if (IsEmptyPanel(widget)) {
    // Draws nothing of its own: a background the program paints round the controls it holds.
    laid.kind = LaidOutWidget::Kind::Frame;
    laid.box = laid.rect;
  } else if (IsToolBarSlot(widget)) {
    // Draws nothing: neither a caption nor a box.
    laid.kind = LaidOutWidget::Kind::Frame;
  } else if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
             area && area->viewport() == widget) {
    laid.kind = LaidOutWidget::Kind::Viewport;
    laid.reach = Reach(area);
  }
  const int index = int(window.widgets.size());
  window.widgets.push_back(std::move(laid));
  for (const QObject* child : widget->children()) {
    const auto* childWidget = qobject_cast<const QWidget*>(child);
    if (childWidget && !childWidget->isWindow() && childWidget->isVisible()) Add(childWidget, index, window);
  }
  AddPanes(widget, index, window);
}

}  // namespace

LaidOutWindow LayoutOf(const QWidget* window) {
  LaidOutWindow laid;
  laid.title = window->windowTitle().toStdString();
  Add(window, -1, laid);
  laid.widgets[0].name = "the window \"" + laid.title + "\"";
  return laid;
}

std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && !window->isMinimized() && (type == Qt::Window || type == Qt::Dialog))
      windows.push_back(window);
  }
  return windows;
}

}  // namespace platform::ui::testing
