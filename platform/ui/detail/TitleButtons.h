#pragma once
// Inside the window layer: the buttons a top-level window's title bar offers, asked of the
// window manager each time the window shows (through the window's Motif hints, which most
// managers follow). A window that cannot change size offers no maximise; a message box or a
// modal dialog, which waits for an answer, offers neither maximise nor minimise.

class QWidget;

namespace platform::ui::detail {

// Watches a top-level window from now on.
void OfferOnlyUsableTitleButtons(QWidget& window);

}  // namespace platform::ui::detail
