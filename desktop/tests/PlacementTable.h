#pragma once
// Where the suite's windows open on a desktop under a window manager, for a table of
// programs run beside the real main program (build/bin, started as the desktop starts them,
// all at once). Every window is looked at as the user sees it: the frame's outer rectangle,
// title bar included.
//
// 1. First start, with an empty settings folder: each window opens with its title bar on
//    the screen. Each is then moved to the middle of the screen and made larger, as a user
//    drags it, and the programs end by SIGTERM.
// 2. Started again: each window that keeps its place is back at exactly that frame; each
//    is then dragged to the screen's top-left corner and closed by its close box.
// 3. Started again: back in the corner, exactly. Ended by SIGTERM.
// 4. The programs a workspace entry places start as the main program's workspace restore
//    starts them ("--workspace=N"): their frame is the entry's rectangle, exactly.
// A program that keeps no place opens with its title bar on the screen at every start, and
// at the first start every window opens with its whole frame on the screen.

#include <functional>
#include <string>
#include <vector>

namespace desktop::testing {

enum class Keeps {
  PlaceAndSize,  // the frame's outer rectangle
  Place,         // a window of fixed size: its place, and so its whole frame
  Nothing,       // opens where the desktop puts it
};

struct ProgramRow {
  std::string program;  // the program file in build/bin; "Nexora" is the main program itself
  std::vector<std::string> arguments;
  Keeps keeps = Keeps::PlaceAndSize;
  bool workspace = false;  // "--workspace=N" with a valid entry N places it
  // What the program needs of the main program's instance before it starts (run with this
  // process attached to the instance); null for nothing.
  std::function<void()> prepare;
  // The name the program's settings go under, where it is not the program file's.
  std::string settings;
};

void ExpectPlacesKept(const std::vector<ProgramRow>& rows);

// Instrument 1 of the main program the test process is attached to announces itself as a file
// player with a file open (the only instrument TavrelGUI controls).
void AnnounceAPlayer();

// The programs whose window shows the instrument's data and is sized by the user.
std::vector<ProgramRow> ViewPrograms();
// The programs that measure the instrument's signals in a window the user sizes.
std::vector<ProgramRow> MeasuringPrograms();
// The programs whose one window has a fixed size, the main program among them.
std::vector<ProgramRow> FixedSizePrograms();
// The electrode-test programs (each wants a main program of its own: they change the
// instrument's channels while they measure).
std::vector<ProgramRow> ElectrodeTestPrograms();

// Started `restarts` times, each time dragged a little further (down by a title bar's
// height, across by a border's width, as a window that came back at its client area would
// creep) and ended by SIGTERM or, every third time, by the close boxes: each window that
// keeps its place comes back at exactly the frame it was left with.
void ExpectNoCreep(const std::vector<ProgramRow>& rows, int restarts);

// Dragged, maximised and ended by SIGTERM: each window that keeps its frame comes back
// maximised; ended so again without ever being restored, it still comes back maximised, and
// restored then it has exactly the frame it was dragged to; closed by its close box then, it
// comes back there, not maximised.
void ExpectMaximisedComeBack(const std::vector<ProgramRow>& rows);

// Each window moved by another program (a pager, wmctrl: by its frame's corner) and then
// dragged by its title bar by the user comes to rest exactly where the pointer let it go;
// maximised and restored then, it comes back exactly there; ended and started again, it opens
// there.
void ExpectOutsideMovesKept(const std::vector<ProgramRow>& rows);

// On a screen smaller than the one the programs were made for or left their frames on: at the
// first start each window opens whole on the screen. Each that keeps its place, saved partly
// past any of the screen's edges (as a larger screen or another monitor left it) or wholly
// below it, comes back whole on it, moved no further than it must. Each that keeps its frame,
// saved larger than the screen, comes back fitted to it, whole. At these starts every window
// is whole from the first frame the window manager shows it with, its program held still
// until the manager has shown it (as a loaded desktop keeps a program from its frame). Saved
// maximised, it comes back maximised, no larger than the screen, and is restored to that
// fitted frame (also when restored across first and then down), which it saves as it ends and
// comes back to; ended by SIGTERM as its restore is asked, or as the restored frame first
// shows, it saves a frame the user saw then; ended maximised on this screen, it comes back so
// again. Shown maximised before the window manager (held still) has said what frame it will
// put round it, it is restored across and then down to that fitted frame all the same.
void ExpectFramesFitTheScreen(const std::vector<ProgramRow>& rows);

// Each window that keeps its size saves, ended by SIGTERM while the window manager gives it
// its normal frame back, the frame it goes back to: ended once the manager has said that the
// window is no longer maximised and before the manager's frame for it has reached the program
// (a loaded manager sends them apart; held still, its word is said here for it), maximised by
// the user or shown maximised as saved on a larger screen; and, restored across first, ended
// once the manager has said that it is no longer maximised down either. Never the maximised
// window's client area in the frame to come, nor the frame as high as the screen it had
// restored across only.
void ExpectSavedFramesSeen(const std::vector<ProgramRow>& rows);

// On this screen, each window as it opens, maximised and at the smallest size the window
// manager lets the user give it (the sizes a window can take): no control lies over another,
// and every control is in reach, inside the window or by scrolling (LayoutCheck.h). Every
// window the programs show is kept in build/tests/screenshots/layouts-<screen>-<test>-<program>-*.png.
void ExpectControlsClear(const std::vector<ProgramRow>& rows);

// The cart type is the machine's: the programs read it from the machine-wide settings.
void SetCartType(const char* cartType);

// On a screen made smaller while the programs run (a monitor unplugged, a projector taking
// over), from the size the test's display started with to 1024x768 and then 800x600: each
// window left partly outside it comes whole onto it, moved no further than it must and,
// larger than it, fitted to it; each of `maximised` (started maximised) covers it, and
// restored then lies whole on it. Made large again, the screen moves no window.
void ExpectFramesFollowTheScreen(const std::vector<ProgramRow>& rows, const std::vector<std::string>& maximised);

// On a screen of two monitors side by side, 1600x1000 and 1024x768 to its right (the test's
// display as large as both): each window that keeps its size, dragged onto the smaller monitor
// and maximised there, covers that monitor, no larger, from the first frame it shows maximised,
// whatever its program's smallest size; ended so and started again, it comes back so.
void ExpectMaximisedOnTheSmallerMonitor(const std::vector<ProgramRow>& rows);

}  // namespace desktop::testing
