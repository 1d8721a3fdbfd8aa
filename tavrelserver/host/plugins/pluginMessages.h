#pragma once
// The control messages between the emulator and its plug-in container: exactly 512 bytes,
// little-endian, unnamed bytes zero, over two named pipes; and the names of the pipes and
// of the eight rings, all formed from the emulator's lock name.

#include "tavrelserver/host/plugins/pluginRing.h"

#include <cstddef>
#include <cstdint>

struct UtilPipe;

constexpr uint32_t PLUGIN_MESSAGE_BYTES = 512;

// Uplink (container to emulator) and downlink message types.
enum : uint16_t {
  PLUGIN_MSG_INFO = 1,
  PLUGIN_MSG_STATUS = 2,
  PLUGIN_MSG_SETUP = 3,
  PLUGIN_MSG_TEXT = 4,  // uplink: container text; downlink: control text
  PLUGIN_MSG_FEEDS = 5,
  PLUGIN_MSG_LATENCY = 6,
};

// Codes of a downlink control text.
enum : uint8_t {
  PLUGIN_CODE_DISABLE = 0,  // unload the plug-in; the text is only logged, never run
  PLUGIN_CODE_RELOAD = 1,
  PLUGIN_CODE_REQUEST = 2,
  PLUGIN_CODE_RINGS_READY = 5,
};

// Kinds of an uplink container text.
enum : uint8_t { PLUGIN_TEXT_LOG = 0, PLUGIN_TEXT_RESTARTED = 7 };

// Comment flags of the plug-in information.
enum : uint8_t { PLUGIN_COMMENTS_CHARSET0 = 1, PLUGIN_COMMENTS_CHARSET255 = 2 };

#pragma pack(push, 1)

struct PluginMsgHeader {
  uint32_t time;
  uint16_t type;
  uint16_t reserved;
};
static_assert(sizeof(PluginMsgHeader) == 8);

// The first 52 bytes of a type-1 message: what the emulator keeps of it.
struct PluginInfo {
  PluginMsgHeader header;
  uint32_t active;  // 0: no plug-in loaded
  uint32_t intent;
  uint32_t libVersion;
  uint32_t reserved20;
  uint16_t interfaceVersion;
  uint16_t reserved26;
  uint32_t number;
  char name[16];  // not always terminated
  uint16_t reserved48;
  uint8_t commentFlags;  // PLUGIN_COMMENTS_*
  uint8_t charsetMask;
};
static_assert(sizeof(PluginInfo) == 52);
static_assert(offsetof(PluginInfo, interfaceVersion) == 24);
static_assert(offsetof(PluginInfo, name) == 32);
static_assert(offsetof(PluginInfo, commentFlags) == 50);

struct PluginStatusMsg {
  PluginMsgHeader header;
  uint32_t reserved8;
  int16_t status;
  char text[PLUGIN_MESSAGE_BYTES - 14];
};
static_assert(sizeof(PluginStatusMsg) == PLUGIN_MESSAGE_BYTES);

struct PluginSetupMsg {
  PluginMsgHeader header;
  uint32_t reserved8;
  uint32_t sampleCount;  // front end, analog input and digital input alike
  uint32_t spikeCount;
  uint16_t commentCount;
  uint16_t logCount;
  uint16_t triggerCount;
  uint32_t analogOutCount;
};
static_assert(offsetof(PluginSetupMsg, sampleCount) == 12);
static_assert(offsetof(PluginSetupMsg, commentCount) == 20);
static_assert(offsetof(PluginSetupMsg, analogOutCount) == 26);

struct PluginTextMsg {
  PluginMsgHeader header;
  uint32_t reserved8;
  uint8_t kind;  // uplink: PLUGIN_TEXT_*
  char text[PLUGIN_MESSAGE_BYTES - 13];
};
static_assert(sizeof(PluginTextMsg) == PLUGIN_MESSAGE_BYTES);

// The first 288 bytes of a type-5 message: what the emulator keeps of it.
struct PluginFeedSettings {
  PluginMsgHeader header;
  uint32_t feedsEnabled;  // 0: no sample, digital or spike feed
  uint8_t frontEndDivisor;
  uint8_t analogInDivisor;
  uint8_t digitalInDivisor;
  uint8_t spikes;
  uint8_t reserved16[272];
};
static_assert(sizeof(PluginFeedSettings) == 288);
static_assert(offsetof(PluginFeedSettings, frontEndDivisor) == 12);

struct PluginControlTextMsg {
  PluginMsgHeader header;
  uint32_t length;  // 141
  uint8_t code;     // PLUGIN_CODE_*
  char text[PLUGIN_TEXT_BYTES];
};
static_assert(sizeof(PluginControlTextMsg) == 141);

struct PluginLatencyMsg {
  PluginMsgHeader header;
  uint32_t length;  // 16
  uint32_t latency;
};
static_assert(sizeof(PluginLatencyMsg) == 16);

#pragma pack(pop)

// One message as it travels: the records above are copied in and out of its front.
struct PluginMessage {
  uint8_t bytes[PLUGIN_MESSAGE_BYTES];
  uint16_t Type() const;
  template <typename Record>
  Record As() const;  // the record's bytes, as the peer wrote them
  template <typename Record>
  static PluginMessage Of(const Record& record);  // zeroed message with the record in front
};

// The eight rings, in the order the emulator sets them up.
enum PluginRingId {
  PLUGIN_RING_COMMENT,
  PLUGIN_RING_LOG,
  PLUGIN_RING_TRIGGER,
  PLUGIN_RING_ANALOG_OUT,
  PLUGIN_RING_FRONT_END,
  PLUGIN_RING_ANALOG_IN,
  PLUGIN_RING_DIGITAL_IN,
  PLUGIN_RING_SPIKES,
  PLUGIN_RING_COUNT
};

// Name suffix ("_samples_fe") and element size in bytes of each ring.
const char* PluginRingSuffix(int ring);
uint32_t PluginRingElementBytes(int ring);

// "<lock><suffix>" into `name` (256 bytes): 0, or -1 when it does not fit.
int PluginObjectName(char* name, const char* lockName, const char* suffix);
constexpr const char* PLUGIN_UPLINK_SUFFIX = "_cnt_uplink";
constexpr const char* PLUGIN_DOWNLINK_SUFFIX = "_cnt_downlink";

// Whether `name` is "nspext_" and one or more letters, digits or '_': the only plug-in
// names a container loads, so a name never reaches outside the plug-in folder.
bool PluginNameIsSafe(const char* name);

// Reads one whole message from a pipe. Every writer sends whole 512-byte messages in one
// write, which a pipe never splits, so bytes that are not a multiple of 512 mean a message
// of another size. 0 a message read; 2 a wrong-sized message (`length` its size, the odd
// bytes dropped); 1 nothing waiting; -1 the pipe failed or its writer has gone.
int PluginReadMessage(UtilPipe* pipe, PluginMessage* message, uint32_t* length);
// Writes one message: the pipe's write result (0, 2 taken but waiting, -1 failed).
int PluginWriteMessage(UtilPipe* pipe, const PluginMessage& message);

template <typename Record>
Record PluginMessage::As() const {
  static_assert(sizeof(Record) <= PLUGIN_MESSAGE_BYTES);
  Record record;
  __builtin_memcpy(&record, bytes, sizeof record);
  return record;
}

template <typename Record>
PluginMessage PluginMessage::Of(const Record& record) {
  static_assert(sizeof(Record) <= PLUGIN_MESSAGE_BYTES);
  PluginMessage message{};
  __builtin_memcpy(message.bytes, &record, sizeof record);
  return message;
}
