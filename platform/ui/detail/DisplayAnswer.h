#pragma once
// Inside the window layer: whether the X display answers, asked on a connection of the
// program's own, apart from the toolkit's (whose calls may be the ones waiting).
//
// A display that has not answered yet is slow or does not answer at all, and a clock does not
// tell which: a server at a load of two hundred answers a minute late. Its process does: the
// server of a local display is the process at the other end of the connection's socket, and
// one that has been stopped (SIGSTOP) and has not run since the last look is held still; one
// that has ended has gone. Such a server does not answer, however long it is given; a stopped
// one is given a while to go on. One that runs or waits for a processor works, and is waited
// for. One that sleeps without running, with a question open, or one that cannot be seen (a
// remote display) is given a generous while before it is taken as not answering.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace platform::ui::detail {

// What one look at a display's server found while an answer was awaited.
enum class ServerSeen { kWorking, kStoppedStill, kQuiet, kUnseen, kGone };

// The process of the server at the other end of a connected local socket, or of the local X
// display named (":1", "unix:1.0"); nothing for a remote display or one that cannot be reached.
std::optional<pid_t> ServerProcessOfSocket(int socket);
std::optional<pid_t> ServerProcessOfDisplay(const std::string& name);

// Looks at a server process, again and again, while an answer is awaited.
class ServerLooks {
 public:
  explicit ServerLooks(std::optional<pid_t> server) : server_(server) {}
  ServerSeen Look();

 private:
  std::optional<pid_t> server_;
  bool seen_ = false;
  unsigned long long lastRun_ = 0, lastTicks_ = 0;
};

// Whether a display that has not answered since its last answer does not answer at all, from
// the looks at its server since then.
class AnswerJudge {
 public:
  // Looks in a row (one every kLookMs) after which a server held still, or one quiet or
  // unseen, does not answer.
  static constexpr int kLookMs = 500;
  static constexpr int kStillLooks = 20;
  static constexpr int kQuietLooks = 120;
  // Looks without an answer after which a program waiting for a working display says so.
  static constexpr int kSlowLooks = 6;

  void Answered() { *this = {}; }
  void Seen(ServerSeen seen);
  bool DoesNotAnswer() const { return gone_ || still_ >= kStillLooks || quiet_ >= kQuietLooks; }
  bool Gone() const { return gone_; }
  // It has not answered for a while, and its server was not held still at the last look.
  bool Slow() const { return looks_ >= kSlowLooks && !lastStill_ && !DoesNotAnswer(); }

 private:
  int looks_ = 0;
  int still_ = 0;
  int quiet_ = 0;
  bool lastStill_ = false;
  bool gone_ = false;
};

// The program's own connection to its X display: the one its start found the display
// answering on, kept from then to the program's end.
void KeepOwnConnection(xcb_connection_t* connection);
// Closes it (the program returns; or a test is done with it).
void CloseOwnConnection();

enum class DisplayAnswer {
  kNone,           // no own connection (no X display, or the toolkit's platform needs none)
  kAnswers,        // it answered since the last look
  kWaiting,        // no answer yet; its server works, or has not been given up on yet
  kSlow,           // no answer for a while; its server works (AnswerJudge::Slow)
  kDoesNotAnswer,  // held still, or quiet, for long
  kGone,           // the connection has broken, or the server has ended
};
// One look: whether the question asked at the previous look has been answered (asking the
// next), judged by AnswerJudge. Never waits. From one thread at a time.
DisplayAnswer LookAtTheDisplay();

// From then on the looks' questions ask after `window` (0: after nothing): whether the display
// has it viewable (mapped, with every window it lies in). From any thread.
void AskAfterTheWindow(uint32_t window);
// Whether an answer to a look found the window asked after viewable.
bool TheWindowWasSeenViewable();
// Whether the program keeps a connection of its own to its display.
bool OwnConnectionKept();

// Says once for the program's life, in one line, that its display is slow to answer and that
// it waits for it.
void SayOnceTheDisplayIsSlow(const std::string& program, const std::string& display);

// Whether the own connection's server has closed it (it has ended). Safe in a signal handler.
bool OwnConnectionClosedByTheServer();

}  // namespace platform::ui::detail
