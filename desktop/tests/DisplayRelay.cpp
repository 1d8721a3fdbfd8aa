// A display server as the tests of programs whose display answers slowly, stops or goes away
// at a chosen moment need it: it takes clients on an X display number of its own and relays
// their connections to a real server, and at the moment given stops itself (a server held
// still: it takes connections and answers nothing), holds the answers back while it runs on (a
// server that is slow), or ends (a server gone). To the programs it is the server: the process
// at the other end of their sockets.
//
//   display_relay <number> <real server's socket> <events file> [stop|hold|end|stop-at-show <C> <N>]
//
// The moment: as the C-th connection that sends anything (a program's look at its display is
// the first, its toolkit's the second) has had N answers of the server passed on (an answer
// being what one read of the server's socket gave) and the next comes; or, for stop-at-show,
// as that connection, having asked N times for windows to be shown, asks again: the relay
// stops itself before it passes that request on. SIGUSR1 holds every
// answer from then on, SIGUSR2 lets them all through. The events file gets a line for each:
// "listening", "moment", "holding", "released", and one for each connection taken and each
// closed (saying which side closed it), for a test to tell what its program's display did.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace {

std::atomic<int> holdAsked{0};  // 1: hold, 2: let through

extern "C" void OnHold(int) { holdAsked.store(1); }
extern "C" void OnLetThrough(int) { holdAsked.store(2); }

std::string eventsFile;

void Note(const char* event) {
  if (std::FILE* file = std::fopen(eventsFile.c_str(), "a")) {
    std::fprintf(file, "%s\n", event);
    std::fclose(file);
  }
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A socket listening at `path`, or in the abstract space under that name (where the X library
// looks first): -1 when another server has it. A file left by a server that ended is taken over.
int Listen(const std::string& path, bool abstract) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  if (!abstract) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool taken = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(probe);
    if (taken) {
      ::close(socket);
      return -1;
    }
    ::unlink(path.c_str());
  }
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(socket, 64) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

// What one read of a socket gave: its bytes and the descriptors sent with them (shared
// memory and buffers a client and the server hand each other).
struct Chunk {
  std::string bytes;
  std::vector<int> descriptors;
};

constexpr size_t kMostDescriptors = 32;

// Nothing at the end of the connection or on an error.
std::optional<Chunk> Read(int socket) {
  char buffer[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
  iovec part{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  if (n <= 0) return std::nullopt;
  Chunk chunk{std::string(buffer, size_t(n)), {}};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* received = reinterpret_cast<const int*>(CMSG_DATA(header));
    chunk.descriptors.insert(chunk.descriptors.end(), received, received + count);
  }
  return chunk;
}

// Sends the chunk whole, its descriptors with its first bytes; closes this process's copies.
bool Write(int socket, const Chunk& chunk) {
  size_t written = 0;
  bool ok = true;
  if (!chunk.descriptors.empty()) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)] = {};
    iovec part{const_cast<char*>(chunk.bytes.data()), chunk.bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * chunk.descriptors.size());
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * chunk.descriptors.size());
    std::memcpy(CMSG_DATA(header), chunk.descriptors.data(), sizeof(int) * chunk.descriptors.size());
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    ok = n > 0;
    written = ok ? size_t(n) : 0;
    for (const int descriptor : chunk.descriptors) ::close(descriptor);
  }
  while (ok && written < chunk.bytes.size()) {
    const ssize_t n = ::send(socket, chunk.bytes.data() + written, chunk.bytes.size() - written, MSG_NOSIGNAL);
    ok = n > 0;
    written += ok ? size_t(n) : 0;
  }
  return ok;
}

// Where a connection's stream of requests stands: in its set-up, or in its requests, read
// as they come in pieces.
struct Requests {
  bool setUp = false;
  bool mostSignificantFirst = false;
  std::string header;  // what has come of the message's first bytes
  size_t rest = 0;     // what is still to come of the message after them
};

unsigned Card16(const Requests& requests, size_t at) {
  const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(requests.header[at + i])); };
  return requests.mostSignificantFirst ? byte(0) << 8 | byte(1) : byte(0) | byte(1) << 8;
}

size_t Card32(const Requests& requests, size_t at) {
  const size_t high = Card16(requests, requests.mostSignificantFirst ? at : at + 2);
  const size_t low = Card16(requests, requests.mostSignificantFirst ? at + 2 : at);
  return high << 16 | low;
}

size_t PaddedTo4(size_t length) { return (length + 3) & ~size_t(3); }

// The whole length of the message whose first bytes have come, once they tell it: the set-up
// (its two names' lengths), a request (its length in words, or the big one after it when 0).
std::optional<size_t> MessageLength(Requests& requests) {
  const size_t have = requests.header.size();
  if (!requests.setUp) {
    if (have < 12) return std::nullopt;
    requests.mostSignificantFirst = requests.header[0] == 'B';
    return 12 + PaddedTo4(Card16(requests, 6)) + PaddedTo4(Card16(requests, 8));
  }
  if (have < 4) return std::nullopt;
  if (const unsigned words = Card16(requests, 2); words != 0) return size_t(words) * 4;
  if (have < 8) return std::nullopt;
  return Card32(requests, 4) * 4;
}

// How many requests to show windows (MapWindow, MapSubwindows) start in `bytes`, the next
// piece of the stream.
int AsksToShowWindows(Requests& requests, const std::string& bytes) {
  constexpr unsigned char kMapWindow = 8, kMapSubwindows = 9;
  int asks = 0;
  for (size_t at = 0; at < bytes.size();) {
    if (requests.rest > 0) {
      const size_t skipped = std::min(requests.rest, bytes.size() - at);
      at += skipped;
      requests.rest -= skipped;
      continue;
    }
    requests.header.push_back(bytes[at++]);
    const std::optional<size_t> length = MessageLength(requests);
    if (!length) continue;
    const auto opcode = static_cast<unsigned char>(requests.header[0]);
    asks += requests.setUp && (opcode == kMapWindow || opcode == kMapSubwindows) ? 1 : 0;
    requests.rest = *length > requests.header.size() ? *length - requests.header.size() : 0;
    requests.header.clear();
    requests.setUp = true;
  }
  return asks;
}

struct Relayed {
  int client = -1;
  int server = -1;
  int index = 0;      // 0 until the client sends something
  int passed = 0;     // answers passed on
  bool holding = false;
  std::vector<Chunk> held;  // answers held back
  Requests requests;        // the client's
  int shows = 0;            // requests to show windows that came
};

enum class Moment { kNone, kStop, kHold, kEnd, kStopAtShow };

struct Plan {
  Moment moment = Moment::kNone;
  int connection = 0;
  int answers = 0;
  bool reached = false;
};

void Close(Relayed& pair) {
  if (pair.client >= 0) ::close(pair.client);
  if (pair.server >= 0) ::close(pair.server);
  pair.client = pair.server = -1;
}

// A request of the pair's client, before it is passed on: the relay stops itself at the
// planned show.
void Request(Relayed& pair, const Chunk& data, Plan& plan) {
  pair.shows += AsksToShowWindows(pair.requests, data.bytes);
  if (plan.reached || plan.moment != Moment::kStopAtShow || pair.index != plan.connection || pair.shows <= plan.answers)
    return;
  plan.reached = true;
  Note("moment");
  ::raise(SIGSTOP);
}

// An answer of the server for the pair's client, at the planned moment or not.
void Answer(Relayed& pair, const Chunk& data, Plan& plan, bool holdAll) {
  if (!plan.reached && plan.moment != Moment::kNone && plan.moment != Moment::kStopAtShow &&
      pair.index == plan.connection && pair.passed == plan.answers) {
    plan.reached = true;
    Note("moment");
    if (plan.moment == Moment::kEnd) std::_Exit(0);
    if (plan.moment == Moment::kStop) ::raise(SIGSTOP);
    if (plan.moment == Moment::kHold) pair.holding = true;
  }
  if (holdAll || pair.holding) {
    pair.held.push_back(data);
    return;
  }
  if (!Write(pair.client, data)) {
    Note("closed: its client took no more");
    Close(pair);
  }
  ++pair.passed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 7) {
    std::fprintf(stderr,
                 "usage: display_relay <number> <server socket> <events file> [stop|hold|end|stop-at-show <C> <N>]\n");
    return 2;
  }
  const std::string path = std::string("/tmp/.X11-unix/X") + argv[1];
  const std::string serverPath = argv[2];
  eventsFile = argv[3];
  Plan plan;
  if (argc == 7) {
    const std::string kind = argv[4];
    plan.moment = kind == "stop"           ? Moment::kStop
                  : kind == "hold"         ? Moment::kHold
                  : kind == "stop-at-show" ? Moment::kStopAtShow
                                           : Moment::kEnd;
    plan.connection = std::atoi(argv[5]);
    plan.answers = std::atoi(argv[6]);
  }
  // A hold or release asked while the relay waits in a send or a read of a pair must not cut
  // that pair: the call goes on once the request is noted.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnHold;
  sigaction(SIGUSR1, &action, nullptr);
  action.sa_handler = OnLetThrough;
  sigaction(SIGUSR2, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  const int listening[2] = {Listen(path, true), Listen(path, false)};
  if (listening[0] < 0 || listening[1] < 0) return 3;  // the number is taken
  Note("listening");

  std::list<Relayed> pairs;
  int connections = 0;
  bool holdAll = false;
  for (;;) {
    if (const int asked = holdAsked.exchange(0); asked != 0) {
      holdAll = asked == 1;
      Note(holdAll ? "holding" : "released");
      if (!holdAll)
        for (Relayed& pair : pairs) {
          pair.holding = false;
          for (const Chunk& chunk : pair.held)
            if (pair.client >= 0 && !Write(pair.client, chunk)) Close(pair);
          pair.held.clear();
        }
    }
    std::vector<pollfd> ready{{listening[0], POLLIN, 0}, {listening[1], POLLIN, 0}};
    for (const Relayed& pair : pairs) {
      ready.push_back({pair.client, POLLIN, 0});
      ready.push_back({pair.server, POLLIN, 0});
    }
    if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
    size_t at = 2;
    for (Relayed& pair : pairs) {
      const short fromClient = ready[at++].revents;
      const short fromServer = ready[at++].revents;
      if (pair.client < 0) continue;
      if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
        const std::optional<Chunk> request = Read(pair.client);
        if (!request) {
          Note("closed by its client");
          Close(pair);
          continue;
        }
        if (pair.index == 0) pair.index = ++connections;
        Request(pair, *request, plan);
        if (!Write(pair.server, *request)) {
          Note("closed: the server took no more");
          Close(pair);
          continue;
        }
      }
      if (fromServer & (POLLIN | POLLHUP | POLLERR)) {
        const std::optional<Chunk> answer = Read(pair.server);
        if (!answer) {
          Note("closed by the server");
          Close(pair);
          continue;
        }
        Answer(pair, *answer, plan, holdAll);
      }
    }
    pairs.remove_if([](const Relayed& pair) { return pair.client < 0; });
    // New connections are taken once the pairs polled have been served: a pair taken before
    // would be served from a poll it was not in, and a read of what it has not sent would hold
    // the relay, and every display behind it, for good.
    for (int which = 0; which < 2; ++which) {
      if (!(ready[which].revents & POLLIN)) continue;
      Relayed pair;
      pair.client = ::accept4(listening[which], nullptr, nullptr, SOCK_CLOEXEC);
      pair.server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_un server = AddressOf(serverPath);
      if (pair.client >= 0 && pair.server >= 0 &&
          ::connect(pair.server, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
        Note("accepted");
        pairs.push_back(pair);
      } else {
        Note("not relayed: the server refused it");
        Close(pair);
      }
    }
  }
}
