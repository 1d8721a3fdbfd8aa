#pragma once
// A display that answers slowly, stops or goes away at a chosen moment of a program's start or
// close: a relay (display_relay) in front of a private display, which the programs take for
// their server. Held still, it is a server held still (its process stopped); holding the
// answers back while it runs on, a server that is slow; ended, a server gone.

#include "desktop/tests/PrivateDisplay.h"
#include "platform/kernel/Process.h"

#include <memory>
#include <string>

namespace desktop::testing {

// When the relay acts on its own, once: as the `connection`-th connection that sends anything
// (a program's look at its display is the first, its toolkit's the second) has had `answers`
// answers of the server passed on and the next comes; or (kStopAtShow) as that connection,
// having asked `answers` times for windows to be shown, asks again, which the server then
// never gets.
enum class RelayMoment { kNone, kStop, kHold, kEnd, kStopAtShow };
struct RelayPlan {
  RelayMoment moment = RelayMoment::kNone;
  int connection = 0;
  int answers = 0;
};

class RelayedDisplay {
 public:
  using Moment = RelayMoment;
  using Plan = RelayPlan;

  // In front of `server`; Name() is empty when it did not start.
  explicit RelayedDisplay(const PrivateDisplay& server, Plan plan = {});
  // Ends the relay (let go on first when it stopped itself).
  ~RelayedDisplay();
  RelayedDisplay(const RelayedDisplay&) = delete;
  RelayedDisplay& operator=(const RelayedDisplay&) = delete;

  // ":<number>", and the authority file a program needs to reach the server through it.
  const std::string& Name() const { return name_; }
  const std::string& Authority() const { return authority_; }

  // Whether the planned moment has come.
  bool Reached() const;
  // Holds every answer of the server back from now on (a server slow to answer), and lets
  // them all through again.
  void HoldAnswers();
  void LetAnswersThrough();
  // The relay's process: the programs' display server.
  pid_t Process() const { return relay_ ? relay_->Pid() : 0; }
  // Whether the relay has stopped itself.
  bool Stopped() const;
  // What the relay did (its events, a line each) and its state now, for a failed test to say.
  std::string Account() const;
  // Ends the relay, and with it every connection it relays (its name stays).
  void End();

 private:
  bool Start(int number, const PrivateDisplay& server, Plan plan);
  bool Said(const std::string& event) const;

  std::string events_;
  std::string authority_;
  std::string name_;
  std::unique_ptr<platform::ChildProcess> relay_;
};

}  // namespace desktop::testing
