#pragma once
// Inside the window layer: where a top-level window's frame goes. A window's place is its
// frame's outer rectangle, title bar included, as the user sees it and as GetWindowRect
// reads it. Before the window manager has framed a window nobody knows how wide that frame
// is, so what a program asks for then is applied as well as it can be and again, exactly,
// once the frame is there. A window opens, and comes back from maximised, with its whole
// frame on a work area: one placed partly off the work areas (a place saved on a larger
// screen) is moved onto the nearest, and one larger than its work area (a size made for a
// larger screen, or saved on one) is made to fit it when it can be sized, and is otherwise
// moved with its top-left corner onto it; one the program grows past the work area it lay
// whole on is moved back onto it. A window that opens is mapped with its fitted frame, so that
// the window manager shows it so from the first (made again, exactly, once the frame's margins
// are known); one shown maximised is given, before it is mapped, that fitted frame as the one
// the window manager gives back when it is restored. The smallest size of a window yields to
// the work area (the monitor) it lies on most, so that maximised it fits it.
// So does every window when the screens or their work areas change while it is shown (a
// monitor unplugged), and one the window manager gives a frame larger than its work area (an
// old one, as it comes back from maximised). On the offscreen platform, whose screen nobody
// sees, windows keep their size. To the
// window manager, too, a window's place is its frame's outer corner (the reference point it
// names), whoever placed it last.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace platform::ui::detail {

// Whether the window manager has framed the window (its frame's margins are known).
bool Framed(const QWidget& window);

// Whether the window manager has framed, placed and shown the window. Its frame's margins
// are known from the moment the manager takes the window in, its place only once the manager
// has placed it: until then the place read may be one the window has on the way (its frame's
// corner at the screen's), and the manager shows the window only after it placed it.
bool ShownFramed(const QWidget& window);

// The frame's margins round a top-level window's client area, as the window system last
// told them (none before the window is framed).
QMargins Margins(const QWidget& window);

// A top-level window's frame's outer rectangle, title bar included. A window hidden after it
// was shown framed keeps the frame it had: the window manager takes the frame away soon after
// the window is hidden, and what the window was is still asked then (its place is saved as
// it closes).
QRect OuterRect(const QWidget& window);

// The frame's outer rectangle a top-level window has when it is neither maximised nor
// minimised: the one it has now when it is so, else the one it goes back to (the one it
// had before, or the one it was asked for before the window manager maximised it).
QRect NormalOuterRect(const QWidget& window);

// Puts a top-level window's client area at `client` (in screen coordinates), keeping its size.
void MoveClient(QWidget& window, QPoint client);

// Puts the frame's outer corner at `corner` (when given) and makes the frame `outer` large
// (when given; a window made at a fixed size takes it as its fixed size). A window maximised
// before it was framed goes to that frame once it is no longer maximised; so does one not
// shown yet that is to be shown maximised.
void PlaceFrame(QWidget& window, std::optional<QPoint> corner, std::optional<QSize> outer);

// The program gives a shown top-level window's client area this size, placing it nowhere new:
// one whose frame lay whole on the work areas and would reach past them is moved back onto the
// nearest as little as it must as it is sized (the frame never shows past the edge).
// False, with nothing done, when the window need not move (or is not shown framed yet): the
// caller sizes it.
bool SizeShownFrame(QWidget& window, QSize client);

// The window's client area was given a size: an outer size asked before the frame was known
// no longer holds.
void ForgetOuterSize(QWidget& window);

// Watches a titled top-level window from now on, so that it opens whole on a work area and
// names its frame's corner as its place.
void KeepFrameOnWorkArea(QWidget& window);

// Calls `changed` on the window thread each time the screens or their work areas change, after
// every watched window has been told, for as long as `receiver` lives.
void WhenWorkAreasChange(QObject& receiver, std::function<void()> changed);

// Where a frame at `frame` goes so that it lies whole on one of the work areas (the screens'
// when none are given), the nearest: unchanged when it does.
QPoint CornerWithFrameOnScreen(const QRect& frame, std::vector<QRect> workAreas = {});

// A frame larger across or down than the work area nearest to it (the screens' when none are
// given), made to fit that area: no larger than the area, yet no smaller than `smallest`, and
// moved no further than it must to lie whole on it (one still larger has its top-left corner
// in it). Nothing when the frame is no larger than the area.
std::optional<QRect> FrameFittedToWorkArea(const QRect& frame, QSize smallest, std::vector<QRect> workAreas = {});

}  // namespace platform::ui::detail
