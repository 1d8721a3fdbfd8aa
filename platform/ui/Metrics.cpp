#include "platform/ui/Metrics.h"

#include <QApplication>
#include <QStyle>

int GetSystemMetrics(int index) {
  QStyle* style = QApplication::style();
  if (!style) return 0;
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXEDGE:
    case SM_CYEDGE:
      return style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    default:
      return 0;
  }
}
