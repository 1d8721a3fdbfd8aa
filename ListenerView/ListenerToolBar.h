#pragma once
// What the analysis programs' frames share on their tool bars: the pictures of the save,
// restart, pause and font buttons, and the buttons that become room for a label or a
// read-only counter (a separator of the width asked, the control 3 pixels below its
// top, in the 8-point dialog font).

#include "platform/ui/Controls.h"
#include "platform/ui/ToolBar.h"

#include <QImage>

namespace listener {

// 0 save, 1 restart, 2 pause, 3 larger font, 4 smaller font.
QImage ToolPicture(int image);

BOOL PlaceToolBarLabel(CToolBar& bar, UINT id, int width, CStatic& label, const char* text);
BOOL PlaceToolBarCounter(CToolBar& bar, UINT id, int width, CEdit& counter);

}  // namespace listener
