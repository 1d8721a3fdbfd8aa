#pragma once
// Sizes, colours and fonts of the desktop's standard window parts, as the current style
// draws them (GetSystemMetrics, GetSysColor, SystemParametersInfo).

#include "platform/ui/Gdi.h"

#include <QFont>

constexpr int SM_CXVSCROLL = 2;  // width of a vertical scroll bar
constexpr int SM_CYHSCROLL = 3;  // height of a horizontal scroll bar
constexpr int SM_CXEDGE = 45;    // width of a sunken edge
constexpr int SM_CYEDGE = 46;

// 0 for a measure the layer does not know.
int GetSystemMetrics(int index);

// The font every window of the suite draws its texts with: one whose metrics match the
// 8-point dialog font the templates were laid out for (DejaVu Sans Condensed at 10 pixels;
// without it, the desktop's family at 8 points). The layer puts it on the application
// when it makes the first window.
QFont DialogFont();

// Colours of tool tips.
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// The colour; black for a colour the layer does not know.
COLORREF GetSysColor(int index);

// The fonts of the desktop's window parts (the status bar's: lfStatusFont).
struct NONCLIENTMETRICS {
  UINT cbSize;
  LOGFONT lfStatusFont;
};
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
// Fills `value` for SPI_GETNONCLIENTMETRICS (a NONCLIENTMETRICS of `size` bytes); FALSE
// for anything else.
BOOL SystemParametersInfo(UINT action, UINT size, void* value, UINT unused);
