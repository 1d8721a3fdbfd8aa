#pragma once
// Texts a window shows cut off: a static text, button, check box, radio button, group box
// title, list column heading, list or tree row, or status bar pane whose
// text needs more room than its control gives it. Screenshot tests of every program call
// ExpectTextsFit on the windows they show.

#include "platform/ui/StatusBar.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTreeView>
#include <QWidget>

#include <string>
#include <vector>

namespace platform::ui::testing {

namespace text_fits_detail {

inline std::string Describe(const QWidget* widget, const QString& text, QSize need, QSize room) {
  const QVariant id = widget->property("veltraneCtrlId");
  return std::string(widget->metaObject()->className()) + (id.isValid() ? " " + std::to_string(id.toInt()) : "") +
         " \"" + text.toStdString() + "\" needs " + std::to_string(need.width()) + "x" +
         std::to_string(need.height()) + " px, has " + std::to_string(room.width()) + "x" +
         std::to_string(room.height());
}

inline bool Shown(const QWidget* widget, const QWidget* window) {
  return widget->isVisibleTo(window) && widget->width() > 0 && widget->height() > 0;
}

// Line breaks at the end of a text show nothing.
inline QString Shown(QString text) {
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  return text;
}

inline void CheckLabel(const QLabel* label, std::vector<std::string>& cut) {
  const QString text = Shown(label->text());
  if (text.isEmpty() || label->textFormat() == Qt::RichText) return;
  const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                    -label->margin());
  const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
  const QSize need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text).size();
  if (need.width() > room.width() || need.height() > room.height())
    cut.push_back(Describe(label, text, need, room.size()));
}

inline void CheckButton(const QAbstractButton* button, std::vector<std::string>& cut) {
  if (button->text().isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  QSize room = button->style()->subElementRect(contents, &option, button).size();
  if (!button->icon().isNull()) room.rwidth() -= button->iconSize().width() + 4;
  // A check box or radio button tall enough for two lines wraps its text.
  const int lines = qobject_cast<const QPushButton*>(button) ? 1 : room.height() / button->fontMetrics().lineSpacing();
  const int flags = Qt::TextShowMnemonic | (lines > 1 ? Qt::TextWordWrap : 0);
  const QSize need =
      button->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, button->text()).size();
  const int neededLines = (need.height() - button->fontMetrics().height()) / button->fontMetrics().lineSpacing() + 1;
  if (need.width() > room.width() || (lines > 1 && neededLines > lines))
    cut.push_back(Describe(button, button->text(), need, room));
}

inline void CheckGroupBox(const QGroupBox* box, std::vector<std::string>& cut) {
  if (box->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  if (label.right() >= box->width())
    cut.push_back(Describe(box, box->title(), label.size(), QSize(box->width() - label.left(), label.height())));
}

inline void CheckHeader(const QHeaderView* header, std::vector<std::string>& cut) {
  const QAbstractItemModel* model = header->model();
  if (!model) return;
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int section = 0; section < header->count(); ++section) {
    if (header->isSectionHidden(section) || header->sectionSize(section) == 0) continue;
    const QString text = model->headerData(section, header->orientation()).toString();
    if (text.isEmpty()) continue;
    const QSize need(header->fontMetrics().horizontalAdvance(text) + 2 * margin, header->height());
    if (need.width() > header->sectionSize(section))
      cut.push_back(Describe(header, text, need, QSize(header->sectionSize(section), header->height())));
  }
}

// The rows in sight, column by column: a row whose text the view would shorten with "…".
inline void CheckRows(const QAbstractItemView* view, std::vector<std::string>& cut) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const auto* tree = qobject_cast<const QTreeView*>(view);
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.font = view->font();
  option.fontMetrics = view->fontMetrics();
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < model->rowCount(parent); ++row)
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        if (tree && column == 0 && tree->isExpanded(index)) pending.push_back(index);
        const QRect place = view->visualRect(index);
        if (place.isEmpty() || !view->viewport()->rect().intersects(place)) continue;
        const QString text = index.data().toString();
        if (text.isEmpty()) continue;
        const QSize need = view->itemDelegate(index)->sizeHint(option, index);
        if (need.width() > place.width()) cut.push_back(Describe(view, text, need, place.size()));
      }
  }
}

inline void CheckStatusBar(const CStatusBar* bar, std::vector<std::string>& cut) {
  const QWidget* widget = bar->GetWidget();
  for (int pane = 0; pane < bar->GetCount(); ++pane) {
    if (bar->GetPaneStyle(pane) & (SBT_OWNERDRAW | SBPS_DISABLED)) continue;
    const CString text = bar->GetPaneText(pane);
    if (text.IsEmpty()) continue;
    const CRect room = bar->GetPaneTextRect(pane);
    const QString shown = QString::fromUtf8(text.c_str());
    const QSize need(widget->fontMetrics().horizontalAdvance(shown), widget->fontMetrics().height());
    if (need.width() > room.Width()) cut.push_back(Describe(widget, shown, need, QSize(room.Width(), room.Height())));
  }
}

}  // namespace text_fits_detail

// One line per text that does not fit, saying which control, its text and the room it has.
inline std::vector<std::string> TextsCutOff(const QWidget* window) {
  namespace d = text_fits_detail;
  std::vector<std::string> cut;
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    if (!d::Shown(widget, window)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) d::CheckLabel(label, cut);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) d::CheckButton(button, cut);
    else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
      d::CheckGroupBox(box, cut);
    else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) d::CheckHeader(header, cut);
    else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) d::CheckRows(view, cut);
    if (const auto* bar = dynamic_cast<const CStatusBar*>(CWnd::FromWidget(widget))) d::CheckStatusBar(bar, cut);
  }
  return cut;
}

// Fails the test with every text of the window that does not fit its control.
inline void ExpectTextsFit(const QWidget* window, const std::string& what = "") {
  std::string list;
  for (const std::string& line : TextsCutOff(window)) list += "\n  " + line;
  EXPECT_TRUE(list.empty()) << (what.empty() ? window->windowTitle().toStdString() : what) << ": texts cut off"
                            << list;
}

}  // namespace platform::ui::testing
