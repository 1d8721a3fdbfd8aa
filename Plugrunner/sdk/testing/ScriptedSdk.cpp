/*
 * Stands in for a real connection by answering from a table of scripted results and writing down
 * the calls it receives. A ScriptedSdk installs a connection factory and an open-step hook; the
 * factory records the open, waits while opens are held, then makes a connection or fails as
 * scripted. Each connection registers itself under its instance, which is how log firing finds it.
 * One mutex guards the results, calls, registrations and hold states, while the run level is
 * atomic and read without it.
 */
#include "Plugrunner/sdk/testing/ScriptedSdk.h"

#include "instlib/qzRecords.h"
#include "platform/kernel/WorkerThread.h"

#include <chrono>
#include <cstring>

namespace qzsdk::testing {

class ScriptedConnection : public Connection {
 public:
  ScriptedConnection(ScriptedSdk& sdk, uint32_t instance, LogSink sink)
      : m_sdk(sdk), m_instance(instance), m_sink(std::move(sink)) {
    m_sdk.Track(m_instance, this);
  }
  ~ScriptedConnection() override {
    // Comes first because the firing thread uses this object's sink, and the connection must not
    // be withdrawn or recorded as closed while records still go out.
    m_firing.Stop();
    m_sdk.Track(m_instance, nullptr);
    m_sdk.Record("close " + std::to_string(m_instance));
  }

  qzSdkResult GetType(uint32_t* connType, uint32_t* instrType) override {
    *connType = QZSDK_CONN_UDP;
    *instrType = QZSDK_INSTR_EMULATOR;
    // The outputs are filled in whatever the scripted result is, so a scripted error still leaves
    // values in them.
    return Answer("type", "");
  }
  qzSdkResult GetVersion(qzSdkVersion* version) override {
    *version = qzSdkVersion{1, 2, 3, 4, 3, 11, 7, 8, 9, 10};
    return m_sdk.Result("version");  // asked twice a second: not recorded
  }
  qzSdkResult GetRunLevel(uint32_t* runLevel) override {
    *runLevel = m_sdk.RunLevel();
    return m_sdk.Result("runlevel");
  }
  qzSdkResult System(qzSdkSystemType type) override { return Answer("system", std::to_string(type)); }
  qzSdkResult ExtCommand(const qzSdkExtCmd& command) override {
    // The space after the kind stays even with empty text: kind 6 on instance 0 gives "ext 0 6 ".
    return Answer("ext", std::to_string(command.kind) + " " + command.text);
  }
  qzSdkResult SetComment(uint32_t rgba, uint8_t charset, const char* text) override {
    return Answer("comment", std::to_string(rgba) + " " + std::to_string(charset) + " " + text);
  }

  bool Fire(uint16_t mode, std::vector<std::string> texts) {
    // Waits for the previous batch, so two batches of one connection never interleave; the caller
    // blocks that long.
    m_firing.Join();
    return m_firing.Start([this, mode, texts = std::move(texts)] {
      for (const std::string& text : texts) {
        if (m_firing.StopRequested()) return;
        qzPKT_LOG log{};
        log.header.chid = qzCHID_CONFIG;
        log.header.type = qzTYPE_LOG_REPORT;
        log.header.dlen = qzLOG_DLEN;
        log.mode = mode;
        std::strncpy(log.desc, text.c_str(), sizeof log.desc);  // a full field has no NUL
        // The record lives on this thread's stack, so the pointer holds only for the duration of
        // the call.
        m_sink(&log);
      }
    });
  }
  void WaitFired() { m_firing.Join(); }

 private:
  // Records before looking up the result, so calls scripted to fail are listed too. On instance 0,
  // "system" with "2" becomes "system 0 2".
  qzSdkResult Answer(const std::string& call, const std::string& what) {
    m_sdk.Record(call + " " + std::to_string(m_instance) + (what.empty() ? "" : " " + what));
    return m_sdk.Result(call);
  }

  ScriptedSdk& m_sdk;
  const uint32_t m_instance;
  const LogSink m_sink;
  platform::WorkerThread m_firing;
};

ScriptedSdk::ScriptedSdk() {
  SetConnectionFactory([this](uint32_t instance, uint32_t, const qzSdkConnection&, LogSink sink, std::stop_token stop,
                              qzSdkResult* result) -> std::unique_ptr<Connection> {
    // Recorded before the wait, so a test can see the open while it is still held.
    Record("open " + std::to_string(instance));
    if (!AwaitRelease(stop)) {
      *result = QZSDK_CLOSED;
      return nullptr;
    }
    *result = Result("open");
    // A scripted failure makes no connection, so no "close" line follows it.
    if (*result != QZSDK_SUCCESS) return nullptr;
    return std::make_unique<ScriptedConnection>(*this, instance, std::move(sink));
  });
  SetOpenStepHook([this](uint32_t, OpenStep step) { Reach(step); });
}

ScriptedSdk::~ScriptedSdk() {
  {
    // An open stopped at a step does not hear a close, so it is let go and waited for before the
    // instances are closed.
    std::unique_lock lock(m_mutex);
    m_holdAt.reset();
    m_letGo = m_held;
    m_stepChanged.notify_all();
    m_stepChanged.wait(lock, [this] { return !m_held; });
  }
  // Closing comes while the members are still alive, because a connection's destructor calls Track
  // and Record on this object.
  for (uint32_t instance = 0; instance < QZSDK_INSTANCES; ++instance) qzSdkClose(instance);
  SetOpenStepHook(nullptr);
  SetConnectionFactory(nullptr);
}

void ScriptedSdk::HoldNextOpenAt(OpenStep step, std::chrono::milliseconds limit) {
  std::lock_guard lock(m_mutex);
  m_holdAt = step;
  m_holdLimit = limit;
}

bool ScriptedSdk::OpenHeld() const {
  std::lock_guard lock(m_mutex);
  return m_held;
}

void ScriptedSdk::LetOpenGo() {
  std::lock_guard lock(m_mutex);
  // Set only while an open is stopped; a leftover true would end the next hold at once.
  if (m_held)
    m_letGo = true;
  else
    m_holdAt.reset();
  m_stepChanged.notify_all();
}

int ScriptedSdk::Connections() const {
  std::lock_guard lock(m_mutex);
  return int(m_open.size());
}

void ScriptedSdk::Reach(OpenStep step) {
  std::unique_lock lock(m_mutex);
  // An empty m_holdAt equals no step, so unarmed opens pass; so does a second open while one is
  // held.
  if (m_held || m_holdAt != step) return;
  m_holdAt.reset();
  m_held = true;
  // The wait gives up the mutex, letting LetOpenGo in. Running out of time is treated like being
  // let go.
  m_stepChanged.wait_for(lock, m_holdLimit, [this] { return m_letGo; });
  m_held = m_letGo = false;
  // Wakes the destructor, which waits on the same condition variable for m_held to clear.
  m_stepChanged.notify_all();
}

void ScriptedSdk::HoldOpens() {
  std::lock_guard lock(m_mutex);
  m_holdOpens = true;
}

void ScriptedSdk::ReleaseOpens() {
  std::lock_guard lock(m_mutex);
  m_holdOpens = false;
  m_opensReleased.notify_all();
}

int ScriptedSdk::OpensWaiting() const {
  std::lock_guard lock(m_mutex);
  return m_opensWaiting;
}

bool ScriptedSdk::AwaitRelease(std::stop_token stop) {
  std::unique_lock lock(m_mutex);
  ++m_opensWaiting;
  // Ends on release, stop or after a minute. Only a stop makes the result false, so an open that
  // outwaits the minute goes on as if released.
  m_opensReleased.wait_for(lock, stop, std::chrono::minutes(1), [this] { return !m_holdOpens; });
  --m_opensWaiting;
  return !stop.stop_requested();
}

void ScriptedSdk::SetResult(const std::string& call, qzSdkResult result) {
  std::lock_guard lock(m_mutex);
  m_results[call] = result;
}

qzSdkResult ScriptedSdk::Result(const std::string& call) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_results.find(call);
  // A call without a scripted result succeeds, so tests need to set only the failures.
  return found == m_results.end() ? QZSDK_SUCCESS : found->second;
}

std::vector<std::string> ScriptedSdk::Calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

void ScriptedSdk::ClearCalls() {
  std::lock_guard lock(m_mutex);
  m_calls.clear();
}

void ScriptedSdk::Record(const std::string& line) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back(line);
}

void ScriptedSdk::Track(uint32_t instance, ScriptedConnection* connection) {
  std::lock_guard lock(m_mutex);
  // The map does not own the connections; each one removes its entry in its destructor.
  if (connection) m_open[instance] = connection;
  else m_open.erase(instance);
}

// The connection is used outside the lock: tests fire and close from one thread.
bool ScriptedSdk::FireLogs(uint32_t instance, uint16_t mode, std::vector<std::string> texts) {
  ScriptedConnection* connection = nullptr;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_open.find(instance);
    if (found != m_open.end()) connection = found->second;
  }
  // Fire can block on the previous batch, and holding the mutex through that would stall
  // everything else that needs it.
  return connection && connection->Fire(mode, std::move(texts));
}

void ScriptedSdk::WaitFired(uint32_t instance) {
  ScriptedConnection* connection = nullptr;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_open.find(instance);
    if (found != m_open.end()) connection = found->second;
  }
  if (connection) connection->WaitFired();
}

}  // namespace qzsdk::testing
