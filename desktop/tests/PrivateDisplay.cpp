#include "desktop/tests/PrivateDisplay.h"

#include "platform/ui/testing/XcbReplyWithin.h"
#include "utilities/testing/MainProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

extern char** environ;

namespace desktop::testing {

namespace {

constexpr int kStartMs = 120000;
constexpr int kTries = 10;

void Put16(std::string& file, size_t value) {
  file += char((value >> 8) & 0xff);
  file += char(value & 0xff);
}

// An authority file with one cookie for any host and `number`.
bool WriteAuthority(const std::string& path, int number, const std::string& cookie) {
  std::string file;
  Put16(file, 0xffff);  // any address family
  Put16(file, 0);
  const std::string display = std::to_string(number);
  const std::string name = "MIT-MAGIC-COOKIE-1";
  for (const std::string& field : {display, name, cookie}) {
    Put16(file, field.size());
    file += field;
  }
  std::ofstream out(path, std::ios::binary);
  out << file;
  return bool(out);
}

// The number the server writes to `fd` once it takes clients ("-displayfd"); empty when it
// ends first.
std::string ReadNumber(int fd) {
  std::string number;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kStartMs) <= 0) return "";
    char c = 0;
    if (::read(fd, &c, 1) != 1) return "";
    if (c == '\n') return number;
    number += c;
  }
}

std::string RandomCookie() {
  std::string cookie(16, '\0');
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(cookie.data(), std::streamsize(cookie.size()));
  return cookie;
}

// Each answer of the server is waited for a while only (XcbReplyWithin.h).
template <class Reply>
platform::ui::testing::XcbReply<Reply> ReplyWithin(xcb_connection_t* connection, unsigned int sequence) {
  return platform::ui::testing::XcbReplyWithin<Reply>(connection, sequence, 2000);
}

// Nothing when the server does not answer in time.
std::optional<bool> OfProcess(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
  const auto property = ReplyWithin<xcb_get_property_reply_t>(
      connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1).sequence);
  if (!property) return std::nullopt;
  return xcb_get_property_value_length(property.get()) == 4 &&
         *static_cast<const uint32_t*>(xcb_get_property_value(property.get())) == uint32_t(pid);
}

// The set-up a client sends first (least significant byte first), with the display's cookie.
std::string SetUpRequest(const std::string& cookie) {
  const std::string name = "MIT-MAGIC-COOKIE-1";
  const auto put16 = [](std::string& request, size_t value) {
    request += char(value & 0xff);
    request += char((value >> 8) & 0xff);
  };
  const auto padded = [](std::string field) { return field.append((4 - field.size() % 4) % 4, '\0'); };
  std::string request = "l";
  request += '\0';
  put16(request, 11);  // protocol 11.0
  put16(request, 0);
  put16(request, name.size());
  put16(request, cookie.size());
  put16(request, 0);
  return request + padded(name) + padded(cookie);
}

int ConnectTo(int number) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    socket = -1;
  }
  return socket;
}

// The first byte of the server's answer to a set-up with `cookie` (1: accepted, 0: refused);
// nothing when it dropped the connection.
std::optional<char> SetUpAnswer(int socket, const std::string& cookie) {
  const std::string request = SetUpRequest(cookie);
  if (socket < 0 || ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
    return std::nullopt;
  pollfd answer{socket, POLLIN, 0};
  char status = 0;
  if (::poll(&answer, 1, kStartMs) != 1 || ::recv(socket, &status, 1, 0) != 1) return std::nullopt;
  return status;
}

// Nothing when the server does not answer in time.
std::optional<bool> Viewable(xcb_connection_t* connection, xcb_window_t window) {
  const auto attributes = ReplyWithin<xcb_get_window_attributes_reply_t>(
      connection, xcb_get_window_attributes(connection, window).sequence);
  if (!attributes) return std::nullopt;
  return attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

// A number of its own, chosen at random away from the low ones that servers picking the first
// free number take: one another test took first makes this one end at once, and the next
// number is tried.
PrivateDisplay::PrivateDisplay() {
  char folder[] = "/tmp/private-display.XXXXXX";
  if (!::mkdtemp(folder)) return;
  folder_ = folder;
  authority_ = folder_ + "/Xauthority";
  cookie_ = RandomCookie();
  std::random_device seed;
  std::uniform_int_distribution<int> numbers(300, 899);
  for (int attempt = 0; attempt < kTries && name_.empty(); ++attempt)
    if (Start(numbers(seed))) name_ = ":" + std::to_string(number_);
}

bool PrivateDisplay::Start(int number) {
  if (!WriteAuthority(authority_, number, cookie_)) return false;
  int listening[2];
  if (::pipe2(listening, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, listening[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string display = ":" + std::to_string(number);
  const char* argv[] = {"Xvfb",  display.c_str(),    "-displayfd", "3", "-nolisten",    "tcp",
                        "-auth", authority_.c_str(), "-screen",    "0", "1280x1024x24", nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(listening[1]);
  if (failed != 0) {
    ::close(listening[0]);
    return false;
  }
  server_ = std::make_unique<platform::ChildProcess>(pid);
  number_ = number;
  // The server tells its number once it listens on every socket of it; one that finds the
  // number taken (by a server of another test, which this one's clients would reach) ends
  // without telling, and the next number is tried.
  const bool listens = ReadNumber(listening[0]) == std::to_string(number);
  ::close(listening[0]);
  if (listens) {
    if (xcb_connection_t* connection = Connect()) {
      xcb_disconnect(connection);
      AwaitResetAfterLastClient();
      return true;
    }
  }
  if (server_->IsRunning()) ::kill(server_->Pid(), SIGKILL);
  server_->Wait();
  server_.reset();
  return false;
}

// The server resets as the last client it set up leaves (this check), and for that while
// answers no one and drops the connections it took before: the programs started next would
// wait through it, or lose their connections. One refused an answer (a wrong cookie, which no
// reset follows) shows it has reset.
void PrivateDisplay::AwaitResetAfterLastClient() const {
  std::string wrong = cookie_;
  for (char& c : wrong) c = char(~c);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int refused = ConnectTo(number_);
    const std::optional<char> answer = SetUpAnswer(refused, wrong);
    if (refused >= 0) ::close(refused);
    if (answer == 0) return;
  }
}

xcb_connection_t* PrivateDisplay::Connect() const {
  const std::string display = ":" + std::to_string(number_);
  xcb_auth_info_t auth{};
  char name[] = "MIT-MAGIC-COOKIE-1";
  auth.name = name;
  auth.namelen = int(std::strlen(name));
  std::string cookie = cookie_;
  auth.data = cookie.data();
  auth.datalen = int(cookie.size());
  xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(display.c_str(), &auth, nullptr);
  if (xcb_connection_has_error(connection) == 0) return connection;
  xcb_disconnect(connection);
  return nullptr;
}

std::string PrivateDisplay::AuthorityFor(int number) const {
  const std::string path = folder_ + "/Xauthority." + std::to_string(number);
  return WriteAuthority(path, number, cookie_) ? path : "";
}

std::string PrivateDisplay::SocketPath() const { return "/tmp/.X11-unix/X" + std::to_string(number_); }

PrivateDisplay::~PrivateDisplay() {
  StopLooking();
  if (server_ && server_->IsRunning()) {
    LetGoOn();
    End(SIGKILL);
  }
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

bool PrivateDisplay::HoldStill() {
  StopLooking();
  return server_ && utilities::testing::HoldStill(*server_);
}

void PrivateDisplay::LetGoOn() {
  if (server_) ::kill(server_->Pid(), SIGCONT);
}

void PrivateDisplay::End(int signal) {
  StopLooking();
  if (!server_) return;
  ::kill(server_->Pid(), signal);
  server_->Wait();
}

bool PrivateDisplay::KeepAClient() {
  // One that a reset under way as it connected dropped is made again.
  if (looks_ && xcb_connection_has_error(looks_) != 0) StopLooking();
  if (!looks_) looks_ = Connect();
  return looks_ != nullptr;
}

bool PrivateDisplay::ShowsAWindow(pid_t pid) {
  if (!KeepAClient()) return false;
  xcb_connection_t* connection = looks_;
  // Each answer waited for a while only: a program's connection stopped while it had the
  // server to itself (a grab) keeps the server from answering anyone else.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const char* const pidName = "_NET_WM_PID";
  const auto pidAtom = ReplyWithin<xcb_intern_atom_reply_t>(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(pidName)), pidName).sequence);
  const auto tree = ReplyWithin<xcb_query_tree_reply_t>(connection, xcb_query_tree(connection, root).sequence);
  if (!pidAtom || !tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const std::optional<bool> ours = OfProcess(connection, children[i], pidAtom->atom, pid);
    if (!ours) return false;
    if (!*ours) continue;
    const std::optional<bool> viewable = Viewable(connection, children[i]);
    if (!viewable) return false;
    if (*viewable) return true;
  }
  return false;
}

ConnectionBeingSetUp::ConnectionBeingSetUp(const PrivateDisplay& display) : cookie_(display.cookie_) {
  if (!display.name_.empty()) socket_ = ConnectTo(display.number_);
}

ConnectionBeingSetUp::~ConnectionBeingSetUp() {
  if (socket_ >= 0) ::close(socket_);
}

bool ConnectionBeingSetUp::Finish() { return SetUpAnswer(socket_, cookie_) == 1; }

void PrivateDisplay::StopLooking() {
  if (looks_) xcb_disconnect(looks_);
  looks_ = nullptr;
}

}  // namespace desktop::testing
