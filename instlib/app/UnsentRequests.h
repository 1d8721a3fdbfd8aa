#pragma once
// Telling the operator about changes that never left this program: requests the library
// could not queue for the instrument because its request ring stayed full
// (qzTakeUnsentRequests). Only the operator's changes are told, each once however many
// requests it needed: a window holds an UnsentRequestsOfMessage while it handles each
// message, so that what one message sends is one change, and what a program sends again
// by itself goes under qzRepeatedRequests and is never told.
//
// A window calls TellUnsentRequestsAfter once it has handled a message: after the
// operator's own action on one of its controls (a command, a slider) the box comes at
// once; after any other message (data, timers, what its child windows or threads sent)
// once that message is done, since a box never runs inside such a handler. Nothing is
// told while the left mouse button is held: a drag that goes on sends again, and a later
// message tells what it could not send. One box at a time: what goes unsent while it is
// up is told by the next.
//
// Before the text is shown the window shows the instrument's values again in its controls
// (what the configuration image holds), in place of the changes that did not go out.

#include "instlib/qzRings.h"
#include "platform/ui/Types.h"

#include <cstdint>
#include <functional>
#include <string>

class CWnd;

// The box's text for this many unsent changes.
std::string UnsentRequestsText(uint32_t count);

// Held by a window that tells, on its thread, around the handling of each message: the
// requests the message sends, with what its handler passes on, make one change. While the
// left mouse button is held, and for the first message once it is let go, the messages
// belong to the drag's change.
class UnsentRequestsOfMessage {
 public:
  UnsentRequestsOfMessage();
  UnsentRequestsOfMessage(const UnsentRequestsOfMessage&) = delete;
  UnsentRequestsOfMessage& operator=(const UnsentRequestsOfMessage&) = delete;

 private:
  qzChange own_;
  qzRequestsOfChange scope_;
};

// `show` puts the text in front of the operator (a window that holds its data while a box
// of its own is up passes its own); by default a message box owned by the window, or by
// its owner once the window is hidden.
using ShowUnsentText = std::function<void(CWnd* owner, const std::string& text)>;

// What a window does when changes it sent did not go out.
struct UnsentRequestsTelling {
  ShowUnsentText show;
  // Shows what the instrument holds again in the controls that showed the changes.
  std::function<void()> showStoredValues;
};

// `wParam` is the message's: a data message saying the main program has gone tells
// nothing, since the window closes.
void TellUnsentRequestsAfter(CWnd& window, UINT message, WPARAM wParam, const UnsentRequestsTelling& telling = {});

// A run nobody attends (a background start) tells its log alone: a box would wait for an
// answer that never comes. The windows still show the instrument's values again.
void TellUnsentRequestsInLogOnly(bool logOnly = true);
