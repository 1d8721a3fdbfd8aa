#pragma once
// Inside the window layer: whether the program can reach a display before the toolkit tries.
// Started where none can be reached (a remote shell, a service, DISPLAY naming a server that is
// not there), the toolkit gives up with several lines of advice that fits no such case
// (reinstalling, its list of platform plugins) and aborts, leaving a core; one that takes the
// connection and never answers (held still) keeps it waiting for ever. The program says
// instead, in one line, which display it could not open and how it runs without one; one that
// answers slowly is waited for.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui::detail {

// What the toolkit is asked for and what it finds of the session: the command line (the
// toolkit's own "-platform" and "-display" among its options) and the environment.
struct DisplaySetting {
  std::vector<std::string> arguments;
  std::optional<std::string> platform;        // QT_QPA_PLATFORM
  std::optional<std::string> sessionType;     // XDG_SESSION_TYPE
  std::string desktops;                       // XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP
  std::optional<std::string> x11Display;      // DISPLAY
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> runtimeFolder;   // XDG_RUNTIME_DIR
  // As this process was started.
  static DisplaySetting OfThisProcess(int argc, char** argv);
};

// Whether a display server answers: X by its display name (empty: the one DISPLAY names),
// Wayland by its socket's path. The real X probe waits for a server that works however long
// it takes (saying so, as `program`, after a few seconds), gives up on one that does not
// answer at all (held still: DisplayAnswer.h) and once the program is asked to end, and keeps
// the connection of one that answers as the program's own (DisplayAnswer.h).
struct DisplayProbe {
  std::function<bool(const std::string& name)> x11;
  std::function<bool(const std::string& socketPath)> wayland;
  // Connects to the servers for real.
  static DisplayProbe Real(const std::string& program);
};

// The platforms the toolkit would try, in its order, without their arguments: the command
// line's "-platform", else QT_QPA_PLATFORM, else the session's kind before the X platform.
std::vector<std::string> PlatformsToTry(const DisplaySetting& setting);

// The X display the X platform opens (the command line's "-display", else DISPLAY); empty
// when none is named.
std::string X11DisplayOf(const DisplaySetting& setting);

// Nothing when one of those platforms can be used (one that needs no display server, as the
// offscreen one, or one whose server answers); otherwise the line that says which display the
// program could not open and that QT_QPA_PLATFORM=offscreen runs it without one.
std::optional<std::string> UnreachableDisplay(const std::string& program, const DisplaySetting& setting,
                                              const DisplayProbe& probe);

}  // namespace platform::ui::detail
