#pragma once
// Telling the operator about changes that never left this program: requests the library
// could not queue for the instrument because its request ring stayed full
// (qzTakeUnsentRequests). A window calls TellUnsentRequestsAfter once it has handled a
// message: after a command (the operator's own OK, Apply or button) the box comes at
// once; after a data message once that message is done, since a box never runs inside
// such a handler. One box at a time: what goes unsent while it is
// up is told by the next.

#include "instlib/qzRings.h"
#include "platform/ui/Types.h"

#include <cstdint>
#include <functional>
#include <string>

class CWnd;

// The box's text for this many unsent requests.
std::string UnsentRequestsText(uint32_t count);

// `show` puts the text in front of the operator (a window that holds its data while a box
// of its own is up passes its own); by default a message box owned by the window, or by
// its owner once the window is hidden.
using ShowUnsentText = std::function<void(CWnd* owner, const std::string& text)>;
// `wParam` is the message's: a data message saying the main program has gone tells
// nothing, since the window closes.
void TellUnsentRequestsAfter(CWnd& window, UINT message, WPARAM wParam, const ShowUnsentText& show = {});
