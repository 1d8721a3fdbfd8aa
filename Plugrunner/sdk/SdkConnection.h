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

// The steps of an open, for tests that hold an opening thread at each one to show what a
// close from another thread does there (the connection's own wait for the instrument is
// held by a test's connection instead).
enum class OpenStep {
  Called,     // the open has begun; the instance is not taken up yet: a close finds nothing to end
  TakenUp,    // the instance is marked as opening; its connection is not asked to open yet
  Answered,   // the connection's open has returned; the instance is not updated yet
  Returning,  // the instance is updated (open or not); the call returns next
};
// Called on the opening thread at each step (null: nothing, as by default).
using OpenStepHook = std::function<void(uint32_t instance, OpenStep step)>;
void SetOpenStepHook(OpenStepHook hook);

std::unique_ptr<Connection> OpenUdpConnection(uint32_t instance, uint32_t connType, const qzSdkConnection& where,
                                              LogSink sink, std::stop_token stop, qzSdkResult* result);

}  // namespace qzsdk
