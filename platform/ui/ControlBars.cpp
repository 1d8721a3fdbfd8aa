#include "platform/ui/ControlBars.h"

#include <QMenuBar>
#include <QWidget>

#include <algorithm>

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd* owner = GetOwner();
  if (!owner) return FALSE;
  owner->SendMessage(WM_COMMAND, wParam, lParam);
  return TRUE;
}

namespace {

// The first row below the window's menu bar.
int BelowMenuBar(const QWidget* window) {
  int top = 0;
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (!bar->isHidden()) top = std::max(top, bar->geometry().bottom() + 1);
  return top;
}

}  // namespace

void RepositionBars(CWnd* window, UINT firstId, UINT lastId, UINT leftOverId) {
  QWidget* widget = window ? window->GetWidget() : nullptr;
  if (!widget) return;
  const int width = widget->width();
  int top = BelowMenuBar(widget);
  int bottom = widget->height();
  // Hidden children are the bars the operator switched off; a window that is not shown
  // yet still places the bars it will show.
  for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromWidget(child));
    if (!bar || child->isHidden()) continue;
    const UINT id = UINT(bar->GetDlgCtrlID());
    if (id < firstId || id > lastId) continue;
    const int height = bar->GetBarHeight();
    if (bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) {
      bottom -= height;
      child->setGeometry(0, bottom, width, height);
    } else {
      child->setGeometry(0, top, width, height);
      top += height;
    }
  }
  if (leftOverId == 0) return;
  CWnd* rest = window->GetDlgItem(int(leftOverId));
  if (rest && rest->GetParent() == window) rest->MoveWindow(0, top, width, std::max(0, bottom - top));
}
