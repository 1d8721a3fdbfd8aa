#pragma once
// The extension-control client library: a program reaches an instrument through up to
// four numbered instances (0..3), each opened, used and closed on its own. Every call
// takes the instance first and returns a qzSdkResult. Calls may come from any thread;
// a registered callback runs on the instance's receive thread.
//
// The default connection speaks UDP to the suite's processor emulator on loopback:
// open asks for the whole configuration and waits for the system report, run levels
// and extension commands go out as the emulator's own requests, and every log report
// it sends reaches the log callback. Tests install a scripted connection instead
// (Plugrunner/sdk/testing/ScriptedSdk.h).

#include <cstdint>

typedef int32_t qzSdkResult;

constexpr qzSdkResult QZSDK_SUCCESS = 0;
constexpr qzSdkResult QZSDK_ALREADY_OPEN = 1;
constexpr qzSdkResult QZSDK_ALREADY_CLOSED = 2;
constexpr qzSdkResult QZSDK_NOT_IMPLEMENTED = -1;
constexpr qzSdkResult QZSDK_UNKNOWN_ERROR = -2;
constexpr qzSdkResult QZSDK_INVALID_PARAM = -3;
constexpr qzSdkResult QZSDK_CLOSED = -4;
constexpr qzSdkResult QZSDK_NULL_POINTER = -6;
constexpr qzSdkResult QZSDK_NO_UDP_PORT = -9;
constexpr qzSdkResult QZSDK_INVALID_COMMENT = -14;
constexpr qzSdkResult QZSDK_INVALID_FILENAME = -15;
constexpr qzSdkResult QZSDK_INVALID_CALLBACK_TYPE = -16;
constexpr qzSdkResult QZSDK_CANNOT_OPEN_FILE = -21;
constexpr qzSdkResult QZSDK_TIMEOUT = -28;
constexpr qzSdkResult QZSDK_BUSY = -29;

constexpr uint32_t QZSDK_INSTANCES = 4;

#pragma pack(push, 4)

// Where the connection listens and sends; empty or null addresses mean loopback.
struct qzSdkConnection {
  uint32_t recvPort;
  uint32_t sendPort;
  uint32_t recvBufSize;
  const char* inAddr;
  const char* outAddr;
  uint32_t reserved;
};

// Extension command kinds.
constexpr uint32_t QZSDK_EXT_COMMAND = 0;
constexpr uint32_t QZSDK_EXT_UPLOAD = 1;
constexpr uint32_t QZSDK_EXT_TERMINATE = 2;
constexpr uint32_t QZSDK_EXT_INPUT = 3;
constexpr uint32_t QZSDK_EXT_QUIT = 4;
constexpr uint32_t QZSDK_EXT_REBOOT = 5;
constexpr uint32_t QZSDK_EXT_PLUGIN_INFO = 6;

constexpr uint32_t QZSDK_TEXT = 128;  // text field, NUL included

struct qzSdkExtCmd {
  uint32_t kind;
  char text[QZSDK_TEXT];
};
static_assert(sizeof(qzSdkExtCmd) == 132);

struct qzSdkVersion {
  uint32_t libMajor, libMinor, libRelease, libBeta;
  uint32_t protocolMajor, protocolMinor;
  uint32_t procMajor, procMinor, procRelease, procBeta;
};
static_assert(sizeof(qzSdkVersion) == 40);

#pragma pack(pop)

enum qzSdkSystemType : uint32_t { QZSDK_SYSTEM_RUN = 0, QZSDK_SYSTEM_STANDBY = 2 };

// Connection types (qzSdkGetType) and instrument types.
constexpr uint32_t QZSDK_CONN_DEFAULT = 0;
constexpr uint32_t QZSDK_CONN_UDP = 2;
constexpr uint32_t QZSDK_INSTR_EMULATOR = 1;

// Callback kinds: the log kind hands over a whole instrument log record (qzPKT_LOG).
constexpr uint32_t QZSDK_CALLBACK_LOG = 17;
typedef void (*qzSdkCallback)(uint32_t instance, uint32_t kind, const void* data, void* user);

// Returns once the instrument has answered (the UDP connection waits up to five seconds).
// While it waits, the instance's other calls answer as for a closed instance, another open
// of it answers QZSDK_BUSY, and a close from another thread ends the wait: the open then
// answers QZSDK_CLOSED.
qzSdkResult qzSdkOpen(uint32_t instance, uint32_t connType, const qzSdkConnection* connection);
// Stops the instance's receive thread (a callback in progress finishes first) and forgets
// its callbacks. An open still waiting ends first, its socket and thread given back.
qzSdkResult qzSdkClose(uint32_t instance);
qzSdkResult qzSdkGetType(uint32_t instance, uint32_t* connType, uint32_t* instrType);
// QZSDK_ALREADY_CLOSED while the instance is not open.
qzSdkResult qzSdkGetVersion(uint32_t instance, qzSdkVersion* version);
// Any output may be null.
qzSdkResult qzSdkGetSystemRunLevel(uint32_t instance, uint32_t* runLevel, uint32_t* option1, uint32_t* option2);
qzSdkResult qzSdkSystem(uint32_t instance, qzSdkSystemType type);
qzSdkResult qzSdkExtDoCommand(uint32_t instance, const qzSdkExtCmd* command);
qzSdkResult qzSdkSetComment(uint32_t instance, uint32_t rgba, uint8_t charset, const char* comment);
// A null function unregisters; when the call returns, a callback that was running has
// finished, so the old user pointer is no longer used.
qzSdkResult qzSdkRegisterCallback(uint32_t instance, uint32_t kind, qzSdkCallback callback, void* user);
