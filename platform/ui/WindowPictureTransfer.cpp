#include "platform/ui/WindowPictureTransfer.h"

#include <cstdlib>

namespace platform::ui {

// Qt's X platform reads this when it connects: any value turns shared-memory images off.
void SendWindowPicturesInRequests() { setenv("QT_XCB_NO_MITSHM", "1", /*overwrite=*/0); }

}  // namespace platform::ui
