// The four instances: each has its own lock for its calls and one for its callback, so a
// close (which waits for the receive thread) never waits on a lock the callback holds.
//
// An open waits for the instrument for seconds without the call lock: meanwhile the
// instance's other calls answer at once as for a closed instance, a second open is busy,
// and a close ends the wait and returns once the opening has given back its socket and
// thread.

#include "Plugrunner/sdk/SdkConnection.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

struct Instance {
  std::mutex calls;  // the connection pointer, the opening's state and every call on the connection
  std::unique_ptr<qzsdk::Connection> connection;
  bool opening = false;
  std::stop_source closeWhileOpening;  // requested by a close while opening
  std::condition_variable openingEnded;
  std::mutex callback;  // held while the callback runs, so unregistering waits for it
  qzSdkCallback function = nullptr;
  void* user = nullptr;
};

Instance m_instances[QZSDK_INSTANCES];
std::mutex m_factoryLock;
qzsdk::ConnectionFactory m_factory;
qzsdk::OpenStepHook m_openStepHook;  // under m_factoryLock

void Reached(uint32_t index, qzsdk::OpenStep step) {
  qzsdk::OpenStepHook hook;
  {
    std::lock_guard lock(m_factoryLock);
    hook = m_openStepHook;
  }
  if (hook) hook(index, step);
}

void Deliver(uint32_t index, const void* record) {
  Instance& instance = m_instances[index];
  std::lock_guard lock(instance.callback);
  if (instance.function) instance.function(index, QZSDK_CALLBACK_LOG, record, instance.user);
}

void ForgetCallback(Instance& instance) {
  std::lock_guard lock(instance.callback);
  instance.function = nullptr;
  instance.user = nullptr;
}

// Runs `call` on the open connection of `index`; `closed` when there is none.
template <typename Call>
qzSdkResult WithConnection(uint32_t index, Call call, qzSdkResult closed = QZSDK_CLOSED) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  Instance& instance = m_instances[index];
  std::lock_guard lock(instance.calls);
  if (!instance.connection) return closed;
  return call(*instance.connection);
}

}  // namespace

namespace qzsdk {

void SetConnectionFactory(ConnectionFactory factory) {
  std::lock_guard lock(m_factoryLock);
  m_factory = std::move(factory);
}

void SetOpenStepHook(OpenStepHook hook) {
  std::lock_guard lock(m_factoryLock);
  m_openStepHook = std::move(hook);
}

}  // namespace qzsdk

qzSdkResult qzSdkOpen(uint32_t index, uint32_t connType, const qzSdkConnection* where) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  if (!where) return QZSDK_NULL_POINTER;
  Instance& instance = m_instances[index];
  Reached(index, qzsdk::OpenStep::Called);
  std::unique_lock lock(instance.calls);
  if (instance.connection) return QZSDK_ALREADY_OPEN;
  if (instance.opening) return QZSDK_BUSY;
  instance.opening = true;
  instance.closeWhileOpening = std::stop_source();
  const std::stop_token stop = instance.closeWhileOpening.get_token();
  lock.unlock();
  Reached(index, qzsdk::OpenStep::TakenUp);

  qzsdk::ConnectionFactory factory;
  {
    std::lock_guard factoryLock(m_factoryLock);
    factory = m_factory ? m_factory : qzsdk::ConnectionFactory(qzsdk::OpenUdpConnection);
  }
  qzSdkResult result = QZSDK_UNKNOWN_ERROR;
  std::unique_ptr<qzsdk::Connection> opened =
      factory(index, connType, *where, [index](const void* record) { Deliver(index, record); }, stop, &result);
  Reached(index, qzsdk::OpenStep::Answered);
  if (stop.stop_requested()) {
    // Closed while it opened: what it opened goes before the close returns.
    opened.reset();
    result = QZSDK_CLOSED;
  }

  lock.lock();
  // A close that came after the look above waits for the connection kept here and closes it.
  if (opened) instance.connection = std::move(opened);
  instance.opening = false;
  instance.openingEnded.notify_all();
  if (instance.connection) result = QZSDK_SUCCESS;
  lock.unlock();
  Reached(index, qzsdk::OpenStep::Returning);
  return result;
}

qzSdkResult qzSdkClose(uint32_t index) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  Instance& instance = m_instances[index];
  std::unique_ptr<qzsdk::Connection> closing;
  bool endedAnOpening = false;
  {
    std::unique_lock lock(instance.calls);
    if (instance.opening) {
      endedAnOpening = true;
      instance.closeWhileOpening.request_stop();
      instance.openingEnded.wait(lock, [&] { return !instance.opening; });
    }
    closing = std::move(instance.connection);
  }
  if (!closing && !endedAnOpening) return QZSDK_ALREADY_CLOSED;
  closing.reset();  // joins the receive thread outside the call lock
  ForgetCallback(instance);
  return QZSDK_SUCCESS;
}

qzSdkResult qzSdkGetType(uint32_t index, uint32_t* connType, uint32_t* instrType) {
  if (!connType || !instrType) return QZSDK_NULL_POINTER;
  return WithConnection(index, [&](qzsdk::Connection& c) { return c.GetType(connType, instrType); });
}

qzSdkResult qzSdkGetVersion(uint32_t index, qzSdkVersion* version) {
  if (!version) return QZSDK_NULL_POINTER;
  return WithConnection(index, [&](qzsdk::Connection& c) { return c.GetVersion(version); }, QZSDK_ALREADY_CLOSED);
}

qzSdkResult qzSdkGetSystemRunLevel(uint32_t index, uint32_t* runLevel, uint32_t* option1, uint32_t* option2) {
  return WithConnection(index, [&](qzsdk::Connection& c) {
    uint32_t level = 0;
    const qzSdkResult result = c.GetRunLevel(&level);
    if (result != QZSDK_SUCCESS) return result;
    if (runLevel) *runLevel = level;
    if (option1) *option1 = 0;
    if (option2) *option2 = 0;
    return result;
  });
}

qzSdkResult qzSdkSystem(uint32_t index, qzSdkSystemType type) {
  if (type != QZSDK_SYSTEM_RUN && type != QZSDK_SYSTEM_STANDBY) return QZSDK_INVALID_PARAM;
  return WithConnection(index, [&](qzsdk::Connection& c) { return c.System(type); });
}

qzSdkResult qzSdkExtDoCommand(uint32_t index, const qzSdkExtCmd* command) {
  if (!command) return QZSDK_NULL_POINTER;
  if (command->kind > QZSDK_EXT_PLUGIN_INFO) return QZSDK_INVALID_PARAM;
  if (strnlen(command->text, QZSDK_TEXT) == QZSDK_TEXT) return QZSDK_INVALID_PARAM;
  return WithConnection(index, [&](qzsdk::Connection& c) { return c.ExtCommand(*command); });
}

qzSdkResult qzSdkSetComment(uint32_t index, uint32_t rgba, uint8_t charset, const char* comment) {
  if (!comment) return QZSDK_NULL_POINTER;
  if (strnlen(comment, QZSDK_TEXT) == QZSDK_TEXT) return QZSDK_INVALID_COMMENT;
  return WithConnection(index, [&](qzsdk::Connection& c) { return c.SetComment(rgba, charset, comment); });
}

qzSdkResult qzSdkRegisterCallback(uint32_t index, uint32_t kind, qzSdkCallback function, void* user) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  if (kind != QZSDK_CALLBACK_LOG) return QZSDK_INVALID_CALLBACK_TYPE;
  Instance& instance = m_instances[index];
  std::lock_guard lock(instance.callback);
  instance.function = function;
  instance.user = function ? user : nullptr;
  return QZSDK_SUCCESS;
}
