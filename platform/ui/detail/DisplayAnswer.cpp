/*
 * Judges whether an X server still answers by keeping one question open on a separate connection
 * and, while no reply has come, looking at the server's process. KeepOwnConnection installs the
 * connection and starts the count afresh. Each LookAtTheDisplay then takes a waiting reply, asks
 * the next question if none is open, and either reports an answer or passes what ServerLooks or
 * the socket shows to AnswerJudge. The connection's state sits in `own` under its lock; the
 * atomics beside it are read without that lock.
 */
#include "platform/ui/detail/DisplayAnswer.h"

#include "platform/kernel/Log.h"
#include "platform/kernel/RunState.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::ui::detail {

namespace {

bool Connect(int socket, const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name starts with a zero byte and is exactly as long as the length says, so no
  // terminator is counted; a file path counts its own. For "/tmp/.X11-unix/X1" (17 characters)
  // both come to 20: 2 + 1 + 17 and 2 + 17 + 1.
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// The local socket's path of display `number`, as the X library reaches it: the abstract name
// first, then the file. Never waits: a server held still with its queue of connections full
// refuses at once.
std::optional<pid_t> ServerProcessOfLocalDisplay(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {true, false}) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return std::nullopt;
    std::optional<pid_t> server;
    if (Connect(socket, path, abstract)) server = ServerProcessOfSocket(socket);
    ::close(socket);
    if (server) return server;
  }
  return std::nullopt;
}

struct OwnConnection {
  std::mutex lock;
  xcb_connection_t* connection = nullptr;
  bool asked = false;
  // Kept from the moment of asking, because windowAskedAfter may change before the reply comes.
  bool askedAfterAWindow = false;
  unsigned int question = 0;
  bool answeredSinceLastLook = false;
  AnswerJudge judge;
  ServerLooks looks{std::nullopt};
};
OwnConnection own;
// Outside `own` because LookAtTheDisplay already holds the lock when it calls
// OwnConnectionClosedByTheServer, and a signal handler must not take it.
std::atomic<int> ownSocket{-1};
std::atomic<uint32_t> windowAskedAfter{0};
std::atomic<bool> windowSeenViewable{false};

// Any answer is one, a window unknown to the display (an error) too.
void TakeTheAnswer(void* reply) {
  const auto* attributes = static_cast<const xcb_get_window_attributes_reply_t*>(reply);
  // The reply to a focus question has another layout, so map_state is read only when a window was
  // asked after; an error leaves the reply null.
  if (own.askedAfterAWindow && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
    windowSeenViewable.store(true);
}

// A question whose answer tells whether the display answers: after the window asked after,
// where there is one.
void Ask(xcb_connection_t* connection) {
  const uint32_t window = windowAskedAfter.load();
  own.askedAfterAWindow = window != 0;
  own.question =
      window != 0 ? xcb_get_window_attributes(connection, window).sequence : xcb_get_input_focus(connection).sequence;
  // Requests are buffered; unsent, the question would get no reply and the server would look mute.
  xcb_flush(connection);
  own.asked = true;
}

}  // namespace

std::optional<pid_t> ServerProcessOfSocket(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_UNIX)
    return std::nullopt;
  ucred peer{};
  socklen_t peerLength = sizeof peer;
  // The kernel gives process 0 for a peer outside this process's pid namespace, which counts as
  // unknown.
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.pid <= 0) return std::nullopt;
  return peer.pid;
}

std::optional<pid_t> ServerProcessOfDisplay(const std::string& name) {
  char* host = nullptr;
  int number = 0;
  if (!xcb_parse_display(name.empty() ? nullptr : name.c_str(), &host, &number, nullptr)) return std::nullopt;
  // ":1" and "unix:1" are local; "somehost:0" is not, and its server's process cannot be looked at
  // from here.
  const bool local = !host || host[0] == '\0' || std::strcmp(host, "unix") == 0;
  std::free(host);
  if (!local) return std::nullopt;
  return ServerProcessOfLocalDisplay(number);
}

ServerSeen ServerLooks::Look() {
  if (!server_) return ServerSeen::kUnseen;
  platform::RunState now;
  if (!platform::ReadProcessRunState(*server_, now) || now.Ended()) return ServerSeen::kGone;
  // Compared before the last values are overwritten. If runNs goes from 500 to 700 the server
  // worked, even if it is stopped now; stopped and still at 700 on the next look, it is
  // kStoppedStill. The first look has nothing to compare with.
  const bool ran = seen_ && (now.runNs != lastRun_ || now.ticks != lastTicks_);
  seen_ = true;
  lastRun_ = now.runNs;
  lastTicks_ = now.ticks;
  if (now.Busy() || ran) return ServerSeen::kWorking;
  return now.Stopped() ? ServerSeen::kStoppedStill : ServerSeen::kQuiet;
}

// A stopped look adds to both counts, a quiet one ends only the run of stopped looks: 19 stopped
// and then one quiet give still_ 0 and quiet_ 20. Work clears both but not looks_, so a busy
// server can still become slow. Only Answered() takes back gone_.
void AnswerJudge::Seen(ServerSeen seen) {
  ++looks_;
  lastStill_ = seen == ServerSeen::kStoppedStill;
  switch (seen) {
    case ServerSeen::kWorking:
      still_ = quiet_ = 0;
      break;
    case ServerSeen::kStoppedStill:
      ++still_;
      ++quiet_;
      break;
    case ServerSeen::kQuiet:
    case ServerSeen::kUnseen:
      still_ = 0;
      ++quiet_;
      break;
    case ServerSeen::kGone:
      gone_ = true;
      break;
  }
}

void KeepOwnConnection(xcb_connection_t* connection) {
  // Must come before the guard, since it takes the same non-recursive lock.
  CloseOwnConnection();
  if (!connection) return;
  std::lock_guard guard(own.lock);
  own.connection = connection;
  const int socket = xcb_get_file_descriptor(connection);
  own.looks = ServerLooks(ServerProcessOfSocket(socket));
  own.judge.Answered();
  own.asked = false;
  own.answeredSinceLastLook = true;  // its set-up
  ownSocket.store(socket);
}

void CloseOwnConnection() {
  std::lock_guard guard(own.lock);
  // Withdrawn before the disconnect closes the descriptor, whose number the system may then give
  // to another file.
  ownSocket.store(-1);
  if (own.connection) xcb_disconnect(own.connection);
  own.connection = nullptr;
}

DisplayAnswer LookAtTheDisplay() {
  std::lock_guard guard(own.lock);
  xcb_connection_t* connection = own.connection;
  if (!connection) return DisplayAnswer::kNone;
  if (own.asked) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, own.question, &reply, &error)) {
      TakeTheAnswer(reply);
      std::free(reply);
      std::free(error);
      own.asked = false;
      own.answeredSinceLastLook = true;
    }
  }
  // Checked before the answer flag is used: on a broken connection the poll above also reports
  // completion, with neither reply nor error.
  if (xcb_connection_has_error(connection) != 0) {
    own.judge.Seen(ServerSeen::kGone);
    return DisplayAnswer::kGone;
  }
  if (!own.asked) Ask(connection);
  if (own.answeredSinceLastLook) {
    own.answeredSinceLastLook = false;
    own.judge.Answered();
    return DisplayAnswer::kAnswers;
  }
  own.judge.Seen(OwnConnectionClosedByTheServer() ? ServerSeen::kGone : own.looks.Look());
  // DoesNotAnswer() is true for a gone server as well, so this test has to come first.
  if (own.judge.Gone()) return DisplayAnswer::kGone;
  if (own.judge.DoesNotAnswer()) return DisplayAnswer::kDoesNotAnswer;
  return own.judge.Slow() ? DisplayAnswer::kSlow : DisplayAnswer::kWaiting;
}

void AskAfterTheWindow(uint32_t window) { windowAskedAfter.store(window); }

bool TheWindowWasSeenViewable() { return windowSeenViewable.load(); }

bool OwnConnectionKept() { return ownSocket.load() >= 0; }

void SayOnceTheDisplayIsSlow(const std::string& program, const std::string& display) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  platform::LogError(nullptr, "%s: %s is slow to answer; waiting for it", program.c_str(), display.c_str());
}

bool OwnConnectionClosedByTheServer() {
  const int socket = ownSocket.load();
  if (socket < 0) return false;
  pollfd ready{socket, POLLIN | POLLRDHUP, 0};
  if (::poll(&ready, 1, 0) <= 0) return false;
  if (ready.revents & (POLLHUP | POLLRDHUP | POLLERR)) return true;
  char byte = 0;
  // Peeking leaves the bytes for xcb to read. Zero means end of stream; a failed call gives -1 and
  // does not count as closed.
  return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace platform::ui::detail
