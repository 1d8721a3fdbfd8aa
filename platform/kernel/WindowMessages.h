#pragma once
// Window messages between processes of one user.
//
// Every process with windows listens on a Unix socket in the private runtime folder,
// named after its process id. A message posted to a window of another process goes there
// over a short connection; the receiver takes it only when the kernel says the sender
// runs as the same user (SO_PEERCRED), and hands it to the window's thread.
//
// The top-level windows of all processes are listed, with their titles, in a small table
// file in the runtime folder (locked while it is read or changed); entries of processes
// that have ended are ignored and reused. The last window to go removes the file, and the
// next window to come makes it again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// A window handle: process id in the high half, the window's number in the low half.
using WindowHandle = std::uint64_t;
constexpr pid_t ProcessOfWindow(WindowHandle handle) { return static_cast<pid_t>(handle >> 32); }
constexpr std::uint32_t NumberOfWindow(WindowHandle handle) { return static_cast<std::uint32_t>(handle); }

struct WindowMessage {
  std::uint32_t windowNumber;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
};

// The receiving end of this process.
class WindowMessageEndpoint {
 public:
  WindowMessageEndpoint() = default;
  ~WindowMessageEndpoint();
  WindowMessageEndpoint(const WindowMessageEndpoint&) = delete;
  WindowMessageEndpoint& operator=(const WindowMessageEndpoint&) = delete;

  // Starts listening; false when the socket cannot be made.
  bool Open();
  void Close();
  // Readable when a sender is waiting (for poll or a socket notifier).
  int Descriptor() const { return listener_; }
  // Where it listens; senders look for WindowEndpointPath(pid) of the moment.
  const std::string& Path() const { return path_; }
  // Takes every waiting message of an accepted sender; messages of other users are dropped.
  // -> the number of messages handed over.
  int Receive(const std::function<void(const WindowMessage&)>& deliver);
  // Only for tests that play a sender of another user: the user whose messages are taken.
  void SetExpectedUserForTesting(uid_t uid) { expectedUid_ = uid; }

 private:
  int listener_ = -1;
  std::string path_;
  uid_t expectedUid_ = static_cast<uid_t>(-1);
};

// The socket path of a process's endpoint.
std::string WindowEndpointPath(pid_t pid);

// Removes what processes that ended without closing their windows (killed) left in the
// runtime folder: the sockets of their endpoints (of processes that are gone, on which
// nobody listens) and their windows in the table (the table itself when no window of a
// running process is left). Returns how many sockets went.
int RemoveEndpointsOfEndedProcesses();

// Posts to a window of another process. False when that process does not listen.
bool PostWindowMessage(WindowHandle target, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

struct TopLevelWindow {
  WindowHandle handle;
  std::string title;
};

// The machine's table of top-level windows: a file its readers and writers lock while they use
// it (empty when there is no runtime folder).
std::string TopLevelWindowTablePath();
// Adds or renames a top-level window of this process in the machine's table.
bool RegisterTopLevelWindow(WindowHandle handle, std::string_view title);
void UnregisterTopLevelWindow(WindowHandle handle);
// The top-level windows of running processes.
std::vector<TopLevelWindow> ListTopLevelWindows();
// The first top-level window with this title (compared without regard to case).
std::optional<WindowHandle> FindTopLevelWindow(std::string_view title);

}  // namespace platform
