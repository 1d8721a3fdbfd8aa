#pragma once
// The dialogs library's own pictures: the icons of the channel chooser and of the load
// levels, and the button pictures of its tool bars. All are drawn here, once per process.

#include "platform/ui/Icons.h"

#include <QImage>

namespace optiform {

// Load-level colours (level 0 to 3), also what the tests look for.
extern const QRgb kLoadColours[4];

// The icon with this resource number (OptiformResource.h), null for an unknown one. The
// library keeps its icons in the process's icon table above the numbers programs use.
HICON LibraryIcon(UINT id);
// Picture `image` of the channel tool bar's bitmap (16 x 15).
QImage ChannelToolbarPicture(int image);

}  // namespace optiform
