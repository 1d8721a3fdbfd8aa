#pragma once
// Texts a window shows cut off: a static text, button, check box, radio button, group box
// title, closed combo box (also one in a tool bar), list column heading, list or tree row,
// status bar pane or text a window painted (CDC::DrawText, TextOut) whose text needs more
// room than its control gives it, and the caption of a top-level window that the title bar
// of the tests' desktop shortens. Screenshot tests of every program call
// ExpectTextsFit on the windows they show.

#include "platform/ui/OwnerDraw.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTreeView>
#include <QVariant>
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

// The closed box shows the selected row in its field beside the arrow, a pixel in from
// each side, after the row's picture when it has one. An editable box scrolls its text,
// and an owner-drawn one draws its own.
inline void CheckComboBox(const QComboBox* combo, std::vector<std::string>& cut) {
  if (combo->isEditable() || dynamic_cast<const COwnerDrawComboBox*>(CWnd::FromWidget(combo))) return;
  const QString text = combo->currentText();
  if (text.isEmpty()) return;
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.frame = combo->hasFrame();
  option.currentText = text;
  option.currentIcon = combo->itemIcon(combo->currentIndex());
  option.iconSize = combo->iconSize();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  QSize room(field.width() - 2, field.height());
  if (!option.currentIcon.isNull()) room.rwidth() -= option.iconSize.width() + 4;
  const QSize need(combo->fontMetrics().horizontalAdvance(text), combo->fontMetrics().height());
  if (need.width() > room.width()) cut.push_back(Describe(combo, text, need, room));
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

// The texts a window painted since its last paint began, when it keeps them
// (KeepPaintedTexts): each with the box it needs and the room it has.
inline void CheckPaintedTexts(const QWidget* widget, std::vector<std::string>& cut) {
  for (const QVariant& entry : widget->property(kPaintedTextsProperty).toList()) {
    const QVariantList text = entry.toList();
    if (text.size() != 3) continue;
    const QRect need = text[1].toRect(), room = text[2].toRect();
    if (!room.contains(need))
      cut.push_back("painted " + Describe(widget, text[0].toString(), need.size(), room.size()));
  }
}

// The title bar of the tests' desktop (openbox with its shipped theme): the caption in bold
// 8-point sans between the window's icon and its minimise, maximise and close buttons (also
// beside a dialog of a fixed size), shortened in the middle when its label has too little
// room. The label has the window's width less what the frame's edges, the icon and the
// three buttons take: 112 pixels, as measured on that desktop.
constexpr int kTitleBarTaken = 112;

inline void CheckCaption(const QWidget* window, std::vector<std::string>& cut) {
  const QString title = window->windowTitle();
  if (!window->isWindow() || title.isEmpty() || (window->windowFlags() & Qt::FramelessWindowHint)) return;
  const Qt::WindowType type = window->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return;
  QFont font(QStringLiteral("Sans"));
  font.setPointSizeF(8);
  font.setBold(true);
  const QSize room(window->width() - kTitleBarTaken, QFontMetrics(font).height());
  const QSize need(QFontMetrics(font).horizontalAdvance(title), QFontMetrics(font).height());
  if (need.width() > room.width()) cut.push_back("caption " + Describe(window, title, need, room));
}

}  // namespace text_fits_detail

// One line per text that does not fit, saying which control, its text and the room it has.
inline std::vector<std::string> TextsCutOff(const QWidget* window) {
  namespace d = text_fits_detail;
  std::vector<std::string> cut;
  d::CheckCaption(window, cut);
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    if (!d::Shown(widget, window)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) d::CheckLabel(label, cut);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) d::CheckButton(button, cut);
    else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
      d::CheckGroupBox(box, cut);
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
      d::CheckComboBox(combo, cut);
    else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) d::CheckHeader(header, cut);
    else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) d::CheckRows(view, cut);
    if (const auto* bar = dynamic_cast<const CStatusBar*>(CWnd::FromWidget(widget))) d::CheckStatusBar(bar, cut);
    d::CheckPaintedTexts(widget, cut);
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
