/*
 * Answers a few Win32 queries about sizes, colours and fonts from the current Qt style, the
 * tool-tip palette and the status bar's font, and picks the dialog font. Each query is worked out
 * anew at the call, so its answer follows a change of style; DialogFont chooses once and keeps
 * that choice for the life of the process.
 */
#include "platform/ui/Metrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontInfo>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

QFont DialogFont() {
  static const QFont font = [] {
    // Its letters average 6 pixels across and its lines are 13 high, as those of the 8-point
    // dialog font on a 96-dpi screen that the templates were laid out for.
    QFont matching(QStringLiteral("DejaVu Sans Condensed"));
    matching.setPixelSize(10);
    // QFontInfo names the family Qt really resolved, so a substitute for a font that is not
    // installed fails this comparison.
    if (QFontInfo(matching).family() == matching.family()) return matching;
    QFont desktop = QGuiApplication::font();
    desktop.setPointSize(8);
    return desktop;
  }();
  return font;
}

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

COLORREF GetSysColor(int index) {
  const QPalette tips = QToolTip::palette();
  QColor colour(Qt::black);
  if (index == COLOR_INFOBK) colour = tips.color(QPalette::ToolTipBase);
  else if (index == COLOR_INFOTEXT) colour = tips.color(QPalette::ToolTipText);
  return RGB(colour.red(), colour.green(), colour.blue());
}

BOOL SystemParametersInfo(UINT action, UINT size, void* value, UINT) {
  if (action != SPI_GETNONCLIENTMETRICS || !value || size < sizeof(NONCLIENTMETRICS)) return FALSE;
  auto* metrics = static_cast<NONCLIENTMETRICS*>(value);
  const QFont font = QApplication::font("QStatusBar");
  LOGFONT& status = metrics->lfStatusFont;
  status = LOGFONT{};
  // pixelSize() is -1 for a font set in points; QFontInfo then gives the resolved size.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  // A negative lfHeight means character height, not cell height: 13 pixels are stored as -13.
  status.lfHeight = -std::max(1, pixels);
  status.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  status.lfItalic = font.italic() ? 1 : 0;
  std::snprintf(status.lfFaceName, sizeof status.lfFaceName, "%s", font.family().toUtf8().constData());
  return TRUE;
}
