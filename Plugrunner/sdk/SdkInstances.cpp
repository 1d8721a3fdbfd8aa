// The four instances: each has its own lock for its calls and one for its callback, so a
// close (which waits for the receive thread) never waits on a lock the callback holds.

#include "Plugrunner/sdk/SdkConnection.h"

#include <cstring>
#include <mutex>

namespace {

struct Instance {
  std::mutex calls;  // the connection pointer and every call on it
  std::unique_ptr<qzsdk::Connection> connection;
  std::mutex callback;  // held while the callback runs, so unregistering waits for it
  qzSdkCallback function = nullptr;
  void* user = nullptr;
};

Instance m_instances[QZSDK_INSTANCES];
std::mutex m_factoryLock;
qzsdk::ConnectionFactory m_factory;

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

}  // namespace qzsdk

qzSdkResult qzSdkOpen(uint32_t index, uint32_t connType, const qzSdkConnection* where) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  if (!where) return QZSDK_NULL_POINTER;
  Instance& instance = m_instances[index];
  std::lock_guard lock(instance.calls);
  if (instance.connection) return QZSDK_ALREADY_OPEN;
  qzsdk::ConnectionFactory factory;
  {
    std::lock_guard factoryLock(m_factoryLock);
    factory = m_factory ? m_factory : qzsdk::ConnectionFactory(qzsdk::OpenUdpConnection);
  }
  qzSdkResult result = QZSDK_UNKNOWN_ERROR;
  instance.connection = factory(index, connType, *where, [index](const void* record) { Deliver(index, record); }, &result);
  return instance.connection ? QZSDK_SUCCESS : result;
}

qzSdkResult qzSdkClose(uint32_t index) {
  if (index >= QZSDK_INSTANCES) return QZSDK_INVALID_PARAM;
  Instance& instance = m_instances[index];
  std::unique_ptr<qzsdk::Connection> closing;
  {
    std::lock_guard lock(instance.calls);
    closing = std::move(instance.connection);
  }
  if (!closing) return QZSDK_ALREADY_CLOSED;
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
