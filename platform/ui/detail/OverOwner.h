#pragma once
// Inside the window layer: a dialog or box opens centred over the window it belongs to, as
// the user sees that window (its frame, title bar included), as near as the work area holds
// it whole. The window it belongs to may still be on its way to the screen as the dialog
// shows (a program that opens a box as it starts): the dialog then opens over the place the
// window manager gives that window.

class QWidget;

namespace platform::ui::detail {

// Watches a dialog from now on: the first time it shows, unless the program moved it from where
// it was made, it opens over the window it belongs to (the window it is the child or transient
// of); a dialog that belongs to none opens where it would. While it is shown over that window,
// it is centred over it again once the window has come onto screens or work areas that changed;
// either way it is kept whole on them, as every window is.
void OpenOverOwner(QWidget& dialog);
// The same for a window the program hides and shows again (a progress window): every time it
// shows it opens over the window it belongs to, wherever it was before.
void OpenOverOwnerEveryTime(QWidget& window);
// Centres a top-level window over the window it belongs to, as near as the work area holds it
// whole: at once when both are shown, else as it opens (wherever the program put it before).
// False when it belongs to no window, or is shown over one that is not.
bool CentreOverOwner(QWidget& window);

}  // namespace platform::ui::detail
