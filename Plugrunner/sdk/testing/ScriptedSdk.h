#pragma once
// A scripted connection for tests of the extension-control client library's users:
// while a ScriptedSdk lives, every instance opens onto it. It records each call as a
// line ("open 0", "ext 0 0 run", "comment 0 255 1 text", "system 0 2", "close 0"),
// answers with the results a test set, and fires log records from a thread of the
// connection's own, the way the real connection's receive thread does. Opens can be held
// waiting, as the real connection waits for an instrument that does not answer, and an
// open can be stopped at any step of the library's own (OpenStep), as a thread the machine
// gives no time stops anywhere.
//
//   qzsdk::testing::ScriptedSdk sdk;
//   sdk.SetResult("ext", QZSDK_TIMEOUT);
//   ... run the code under test ...
//   EXPECT_EQ(sdk.Calls(), (std::vector<std::string>{"open 0", "ext 0 6 "}));

#include "Plugrunner/sdk/SdkConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace qzsdk::testing {

class ScriptedConnection;

class ScriptedSdk {
 public:
  ScriptedSdk();
  // Closes every instance and gives the UDP connection back.
  ~ScriptedSdk();
  ScriptedSdk(const ScriptedSdk&) = delete;
  ScriptedSdk& operator=(const ScriptedSdk&) = delete;

  // What calls named `call` ("open", "type", "version", "runlevel", "system", "ext",
  // "comment") answer from now on.
  void SetResult(const std::string& call, qzSdkResult result);
  qzSdkResult Result(const std::string& call) const;
  void SetRunLevel(uint32_t level) { m_runLevel = level; }

  // From now on an open waits (after recording its call) until ReleaseOpens, a close of its
  // instance, or a minute has passed; then it answers what SetResult("open") says, or
  // QZSDK_CLOSED when it was closed.
  void HoldOpens();
  void ReleaseOpens();
  // Opens waiting now.
  int OpensWaiting() const;
  // The next open to reach `step` stops there, hearing nothing (a close included), until
  // LetOpenGo or until `limit` has passed.
  void HoldNextOpenAt(OpenStep step, std::chrono::milliseconds limit = std::chrono::minutes(1));
  // Whether an open is stopped at the step now.
  bool OpenHeld() const;
  // Lets the stopped open go on (or the next one pass, when none has stopped yet).
  void LetOpenGo();
  // Connections made and not closed yet.
  int Connections() const;
  uint32_t RunLevel() const { return m_runLevel; }

  std::vector<std::string> Calls() const;
  void ClearCalls();
  void Record(const std::string& line);

  // Fires one log record per text, in order, from the open instance's own thread;
  // false when the instance is not open. A close stops the firing between records.
  bool FireLogs(uint32_t instance, uint16_t mode, std::vector<std::string> texts);
  // Waits until the instance's firing ended (or the instance closed).
  void WaitFired(uint32_t instance);

  // The connection of an opening or closing instance (ScriptedConnection's use).
  void Track(uint32_t instance, ScriptedConnection* connection);

 private:
  // Waits while opens are held; false when the opening instance was closed meanwhile.
  bool AwaitRelease(std::stop_token stop);
  // An open at `step`: stops there while it is to be held.
  void Reach(OpenStep step);

  mutable std::mutex m_mutex;
  std::map<std::string, qzSdkResult> m_results;
  std::vector<std::string> m_calls;
  std::map<uint32_t, ScriptedConnection*> m_open;
  bool m_holdOpens = false;
  int m_opensWaiting = 0;
  std::condition_variable_any m_opensReleased;
  std::optional<OpenStep> m_holdAt;
  std::chrono::milliseconds m_holdLimit{0};
  bool m_held = false, m_letGo = false;
  std::condition_variable m_stepChanged;
  std::atomic<uint32_t> m_runLevel{30};
};

}  // namespace qzsdk::testing
