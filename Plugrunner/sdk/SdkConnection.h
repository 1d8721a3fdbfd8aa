#pragma once
// What an open instance talks to: the UDP connection to the emulator, or a test's
// scripted one. The instance table (SdkInstances.cpp) serialises the calls of one
// instance, all but the open's wait for the instrument, which a close cuts short; a
// connection's receive thread hands log records to `LogSink`.

#include "Plugrunner/sdk/qzsdk.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace qzsdk {

// Called on the connection's own thread with a whole log record (qzPKT_LOG layout).
using LogSink = std::function<void(const void* logRecord)>;

class Connection {
 public:
  virtual ~Connection() = default;
  virtual qzSdkResult GetType(uint32_t* connType, uint32_t* instrType) = 0;
  virtual qzSdkResult GetVersion(qzSdkVersion* version) = 0;
  virtual qzSdkResult GetRunLevel(uint32_t* runLevel) = 0;
  virtual qzSdkResult System(qzSdkSystemType type) = 0;
  virtual qzSdkResult ExtCommand(const qzSdkExtCmd& command) = 0;
  virtual qzSdkResult SetComment(uint32_t rgba, uint8_t charset, const char* comment) = 0;
};

// Opens a connection for `instance`; on failure null and `result` says why. The
// connection stops its thread when it is destroyed. A close of the instance while it
// opens requests `stop`: the opening gives up whatever it waits for and returns.
using ConnectionFactory =
    std::function<std::unique_ptr<Connection>(uint32_t instance, uint32_t connType, const qzSdkConnection& where,
                                              LogSink sink, std::stop_token stop, qzSdkResult* result)>;

// Replaces how instances open (null: the UDP connection again). Only while no
// instance is open.
void SetConnectionFactory(ConnectionFactory factory);

std::unique_ptr<Connection> OpenUdpConnection(uint32_t instance, uint32_t connType, const qzSdkConnection& where,
                                              LogSink sink, std::stop_token stop, qzSdkResult* result);

}  // namespace qzsdk
