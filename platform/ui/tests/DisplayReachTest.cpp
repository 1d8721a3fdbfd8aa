// Whether a program can reach a display, judged before the toolkit tries, as the toolkit picks
// its platforms: from the command line, QT_QPA_PLATFORM and the session's kind. The display
// servers here are stand-ins that answer as each case needs.

#include "platform/ui/detail/DisplayReach.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace display_reach_test {
namespace {

using platform::ui::detail::DisplayProbe;
using platform::ui::detail::DisplaySetting;
using platform::ui::detail::PlatformsToTry;
using platform::ui::detail::UnreachableDisplay;

// The servers that answer: the X display ":1" and the Wayland socket /run/user/1/wayland-1.
bool X11Answers(const std::string& name) { return name == ":1"; }
// Takes a whole socket path, not a display name: "wayland-1" has to be joined to the runtime
// folder /run/user/1 to match. "wayland-0" in the same folder is refused.
bool WaylandAnswers(const std::string& path) { return path == "/run/user/1/wayland-1"; }
// Stands in for the real lookups, so the outcome of a case does not depend on the displays of the
// machine that runs the test.
const DisplayProbe kProbe{&X11Answers, &WaylandAnswers};

constexpr char kRunsWithout[] = "; QT_QPA_PLATFORM=offscreen runs it without one";

TEST(DisplayReach, TheLineNamesTheDisplaysNoneOfWhichAnswers) {
  struct Case {
    const char* what;
    DisplaySetting setting;
    // Compared as a sequence, so the order of preference counts: {"wayland", "xcb"} is not {"xcb",
    // "wayland"}.
    std::vector<std::string> platforms;
    std::optional<std::string> line;  // nothing: the program goes on
  };
  // Builds a setting from the command line alone. The runtime folder is fixed to the one
  // WaylandAnswers knows; with another, no Wayland case could find its server.
  const auto with = [](std::vector<std::string> arguments) {
    DisplaySetting setting;
    // The program's name takes the first place, as in argv, so the options a case gives start at
    // index 1.
    arguments.insert(arguments.begin(), "Raster");
    setting.arguments = std::move(arguments);
    setting.runtimeFolder = "/run/user/1";
    return setting;
  };
  // Works on a copy and returns it, so one base setting serves several cases and calls can be
  // nested to change several fields. The member pointer picks the field.
  const auto set = [](DisplaySetting setting, auto member, std::string value) {
    setting.*member = std::move(value);
    return setting;
  };
  const DisplaySetting none = with({});
  const DisplaySetting absent = set(none, &DisplaySetting::x11Display, ":987");
  const DisplaySetting present = set(none, &DisplaySetting::x11Display, ":1");
  // Leaves waylandDisplay unset, so the expected line falls back to the name "wayland-0".
  const DisplaySetting waylandSession = set(none, &DisplaySetting::sessionType, "wayland");
  // The command line wins over the environment: "-display :1" with DISPLAY ":987" gives no line,
  // while "--display :988" with DISPLAY ":1" gives one. One usable platform is enough:
  // "xcb;offscreen" with ":987" passes because offscreen needs no server. On GNOME, Wayland is not
  // tried even though wayland-1 answers, so the line speaks of the X display only.
  const Case cases[] = {
      {"nothing set",
       none,
       {"xcb"},
       "Raster: could not open a display (DISPLAY is not set)" + std::string(kRunsWithout)},
      {"DISPLAY names no server",
       absent,
       {"xcb"},
       "Raster: could not open the display \":987\"" + std::string(kRunsWithout)},
      {"DISPLAY names a server", present, {"xcb"}, std::nullopt},
      {"an empty DISPLAY",
       set(none, &DisplaySetting::x11Display, ""),
       {"xcb"},
       "Raster: could not open a display (DISPLAY is not set)" + std::string(kRunsWithout)},
      {"-display names a server",
       set(with({"-display", ":1"}), &DisplaySetting::x11Display, ":987"),
       {"xcb"},
       std::nullopt},
      {"--display names none",
       set(with({"--display", ":988"}), &DisplaySetting::x11Display, ":1"),
       {"xcb"},
       "Raster: could not open the display \":988\"" + std::string(kRunsWithout)},
      {"offscreen asked", set(none, &DisplaySetting::platform, "offscreen"), {"offscreen"}, std::nullopt},
      {"offscreen asked with arguments",
       set(absent, &DisplaySetting::platform, "offscreen:fontconfig"),
       {"offscreen"},
       std::nullopt},
      {"-platform offscreen", with({"7", "-platform", "offscreen"}), {"offscreen"}, std::nullopt},
      {"-platform over QT_QPA_PLATFORM",
       set(with({"-platform", "xcb"}), &DisplaySetting::platform, "offscreen"),
       {"xcb"},
       "Raster: could not open a display (DISPLAY is not set)" + std::string(kRunsWithout)},
      {"offscreen after the X platform",
       set(absent, &DisplaySetting::platform, "xcb;offscreen"),
       {"xcb", "offscreen"},
       std::nullopt},
      {"a Wayland session, no server",
       waylandSession,
       {"wayland", "xcb"},
       "Raster: could not open the Wayland display \"wayland-0\" nor a display (DISPLAY is not set)" +
           std::string(kRunsWithout)},
      {"a Wayland session with its server",
       set(waylandSession, &DisplaySetting::waylandDisplay, "wayland-1"),
       {"wayland", "xcb"},
       std::nullopt},
      {"a Wayland session with an X server",
       set(waylandSession, &DisplaySetting::x11Display, ":1"),
       {"wayland", "xcb"},
       std::nullopt},
      {"a Wayland session on GNOME",
       set(set(waylandSession, &DisplaySetting::desktops, "ubuntu:GNOME:"), &DisplaySetting::waylandDisplay,
           "wayland-1"),
       {"xcb"},
       "Raster: could not open a display (DISPLAY is not set)" + std::string(kRunsWithout)},
      {"an X session",
       set(absent, &DisplaySetting::sessionType, "x11"),
       {"xcb"},
       "Raster: could not open the display \":987\"" + std::string(kRunsWithout)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlatformsToTry(c.setting), c.platforms);
    // The optional is compared whole: a case expecting nothing fails on any line, even an empty
    // one, and an expected line must match to the last character.
    EXPECT_EQ(UnreachableDisplay("Raster", c.setting, kProbe), c.line);
  }
}

}  // namespace
}  // namespace display_reach_test
