#include "platform/ui/detail/DisplayReach.h"

#include "platform/kernel/EndRequest.h"
#include "platform/ui/detail/DisplayAnswer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::ui::detail {

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool Given(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The toolkit's own options take one dash or two.
bool IsOption(const std::string& argument, const char* name) {
  const std::string bare = argument.rfind("--", 0) == 0 ? argument.substr(1) : argument;
  return bare == name;
}

// The value of a toolkit option of the command line ("-platform offscreen"), the last one given.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, const char* name) {
  std::optional<std::string> value;
  for (size_t i = 1; i + 1 < arguments.size(); ++i)
    if (IsOption(arguments[i], name)) value = arguments[++i];
  return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The X display the X platform opens: the command line's "-display", else DISPLAY.
std::optional<std::string> X11DisplayName(const DisplaySetting& setting) {
  if (std::optional<std::string> named = OptionValue(setting.arguments, "-display")) return named;
  return Given(setting.x11Display) ? setting.x11Display : std::nullopt;
}

std::string WaylandDisplayName(const DisplaySetting& setting) {
  return Given(setting.waylandDisplay) ? *setting.waylandDisplay : "wayland-0";
}

// Where the Wayland platform looks for its server: a name is a socket of the runtime folder.
std::optional<std::string> WaylandSocketPath(const DisplaySetting& setting) {
  const std::string name = WaylandDisplayName(setting);
  if (name.front() == '/') return name;
  if (!Given(setting.runtimeFolder)) return std::nullopt;
  return *setting.runtimeFolder + "/" + name;
}

xcb_connection_t* X11ConnectionSetUp(const std::string& name) {
  xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
  if (xcb_connection_has_error(connection) == 0) return connection;
  xcb_disconnect(connection);
  return nullptr;
}

// The connection of a server that answered is kept for the program's life (DisplayAnswer.h):
// the program asks on it whether its display answers. It also keeps the server from resetting
// under other programs starting beside this one: an X server that resets when its last client
// leaves (as one started without -noreset does) drops the connections still being set up as
// it resets.
bool Keep(xcb_connection_t* connection) {
  if (!connection) return false;
  KeepOwnConnection(connection);
  return true;
}

// The set-up runs on a thread of its own while the program looks at the server: one that
// works is waited for, however slow (saying so after a few seconds), one that does not answer
// at all (held still, DisplayAnswer.h) is given up, and so is the wait once the program is
// asked to end. The thread given up on is left waiting.
bool X11Answers(const std::string& program, const std::string& name) {
  struct SetUp {
    std::mutex lock;
    std::condition_variable done;
    bool over = false;
    bool givenUp = false;
    xcb_connection_t* connection = nullptr;
  };
  auto setUp = std::make_shared<SetUp>();
  try {
    std::thread([setUp, name] {
      xcb_connection_t* connection = X11ConnectionSetUp(name);
      std::unique_lock lock(setUp->lock);
      if (setUp->givenUp) {
        lock.unlock();
        if (connection) xcb_disconnect(connection);
        return;
      }
      setUp->connection = connection;
      setUp->over = true;
      setUp->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return Keep(X11ConnectionSetUp(name));
  }
  ServerLooks looks(ServerProcessOfDisplay(name));
  AnswerJudge judge;
  std::unique_lock lock(setUp->lock);
  for (;;) {
    if (setUp->done.wait_for(lock, std::chrono::milliseconds(AnswerJudge::kLookMs), [&] { return setUp->over; }))
      return Keep(setUp->connection);
    judge.Seen(looks.Look());
    if (platform::EndRequested() || judge.DoesNotAnswer()) {
      setUp->givenUp = true;
      return false;
    }
    if (judge.Slow()) SayOnceTheDisplayIsSlow(program, "the display \"" + name + "\"");
  }
}

bool WaylandAnswers(const std::string& socketPath) {
  sockaddr_un address{};
  if (socketPath.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return answers;
}

}  // namespace

DisplaySetting DisplaySetting::OfThisProcess(int argc, char** argv) {
  DisplaySetting setting;
  setting.arguments.assign(argv, argv + argc);
  setting.platform = Environment("QT_QPA_PLATFORM");
  setting.sessionType = Environment("XDG_SESSION_TYPE");
  setting.desktops =
      Environment("XDG_CURRENT_DESKTOP").value_or("") + ":" + Environment("XDG_SESSION_DESKTOP").value_or("");
  setting.x11Display = Environment("DISPLAY");
  setting.waylandDisplay = Environment("WAYLAND_DISPLAY");
  setting.runtimeFolder = Environment("XDG_RUNTIME_DIR");
  return setting;
}

std::string X11DisplayOf(const DisplaySetting& setting) { return X11DisplayName(setting).value_or(""); }

DisplayProbe DisplayProbe::Real(const std::string& program) {
  return {[program](const std::string& name) { return X11Answers(program, name); }, &WaylandAnswers};
}

std::vector<std::string> PlatformsToTry(const DisplaySetting& setting) {
  // As the toolkit chooses: the X platform unless the session is Wayland's (which the toolkit
  // ignores on a GNOME desktop), then the environment, then the command line.
  std::string platforms = "xcb";
  if (setting.sessionType == "wayland" && Lower(setting.desktops).find("gnome") == std::string::npos)
    platforms = "wayland;xcb";
  if (Given(setting.platform)) platforms = *setting.platform;
  if (std::optional<std::string> asked = OptionValue(setting.arguments, "-platform")) platforms = *asked;
  std::vector<std::string> names;
  for (const std::string& entry : Split(platforms, ';')) names.push_back(Split(entry, ':').front());
  return names;
}

std::optional<std::string> UnreachableDisplay(const std::string& program, const DisplaySetting& setting,
                                              const DisplayProbe& probe) {
  std::vector<std::string> tried;
  for (const std::string& platform : PlatformsToTry(setting)) {
    if (platform == "xcb") {
      const std::optional<std::string> name = X11DisplayName(setting);
      if (name && probe.x11(*name)) return std::nullopt;
      tried.push_back(name ? "the display \"" + *name + "\"" : "a display (DISPLAY is not set)");
    } else if (platform == "wayland") {
      const std::optional<std::string> socket = WaylandSocketPath(setting);
      if (socket && probe.wayland(*socket)) return std::nullopt;
      tried.push_back("the Wayland display \"" + WaylandDisplayName(setting) + "\"");
    } else {
      // Needs no display server (offscreen, minimal, a frame buffer), or is the toolkit's to judge.
      return std::nullopt;
    }
  }
  std::string line = program + ": could not open ";
  for (size_t i = 0; i < tried.size(); ++i) line += (i == 0 ? "" : " nor ") + tried[i];
  return line + "; QT_QPA_PLATFORM=offscreen runs it without one";
}

}  // namespace platform::ui::detail
