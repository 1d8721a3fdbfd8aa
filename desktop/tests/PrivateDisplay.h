#pragma once
// An X display of a test's own (Xvfb, no window manager), for programs whose display goes
// away or stops answering under them: the test holds it still, lets it go on, or ends it.

#include "platform/kernel/Process.h"

#include <sys/types.h>

#include <memory>
#include <string>

struct xcb_connection_t;

namespace desktop::testing {

class PrivateDisplay {
 public:
  friend class ConnectionBeingSetUp;
  // Starts the server; Name() is empty when it did not start.
  PrivateDisplay();
  // Ends the server if it still runs (let go on first when it was held).
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":<number>".
  const std::string& Name() const { return name_; }
  // The file with the server's one cookie, for XAUTHORITY: a client that reaches another
  // server by mistake (one of another test that took the same number) is refused there.
  const std::string& Authority() const { return authority_; }
  // An authority file with the server's cookie for another display number (a relay's that
  // leads to this server): its path, empty when it could not be written.
  std::string AuthorityFor(int number) const;
  // The path of the server's socket.
  std::string SocketPath() const;
  // Stops the server (SIGSTOP): it keeps its connections and takes new ones, but answers none.
  bool HoldStill();
  void LetGoOn();
  // Ends the server with `signal` (SIGTERM, SIGKILL) and waits for its end.
  void End(int signal);

  // Whether the program `pid` shows a window on this display (a top-level window of its own
  // that is viewable). Asked through one connection the display keeps until it is held or
  // ended: a connection for each look, many times a second, keeps the server from taking
  // the programs' own.
  bool ShowsAWindow(pid_t pid);
  // Keeps that connection from now on (made again where it broke): a server left without
  // clients resets, and drops the connections of programs starting on it at that moment.
  // False when it could not connect.
  bool KeepAClient();

 private:
  bool Start(int number);
  xcb_connection_t* Connect() const;
  void AwaitResetAfterLastClient() const;

  std::string folder_;
  std::string authority_;
  std::string cookie_;
  std::unique_ptr<platform::ChildProcess> server_;
  int number_ = 0;
  xcb_connection_t* looks_ = nullptr;
  void StopLooking();
  std::string name_;
};

// A client's connection to a private display whose set-up is not sent yet: the server has
// taken it and waits for the rest, as for a program starting at the same moment.
class ConnectionBeingSetUp {
 public:
  explicit ConnectionBeingSetUp(const PrivateDisplay& display);
  ~ConnectionBeingSetUp();
  ConnectionBeingSetUp(const ConnectionBeingSetUp&) = delete;
  ConnectionBeingSetUp& operator=(const ConnectionBeingSetUp&) = delete;

  bool Made() const { return socket_ >= 0; }
  // Sends the set-up: whether the server accepts it (not when it dropped the connection).
  bool Finish();

 private:
  int socket_ = -1;
  std::string cookie_;
};

}  // namespace desktop::testing
