// Message framing on the pipes, and the names of the pipes and rings.

#include "tavrelserver/host/plugins/pluginMessages.h"

#include "tavrelserver/host/os/osUtilities.h"

#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>

namespace {

// Turns the byte stream of a pipe into fixed 512-byte messages and builds the object names. A read
// first asks how many bytes are waiting, and unless that is a multiple of 512 the whole backlog is
// drained through Drop. Ring suffixes and element sizes come from one table indexed by
// PluginRingId, so its rows must stay in that enum's order.
struct RingKind {
  const char* suffix;
  uint32_t elementBytes;
};

constexpr RingKind kRings[PLUGIN_RING_COUNT] = {
    {"_samples_comment", PLUGIN_STRING_MAX},
    {"_extsamples_log", PLUGIN_STRING_MAX},
    {"_extsamples_trig", sizeof(PluginTriggerElement)},
    {"_extsamples_ao", sizeof(PluginAnalogOutElement)},
    {"_samples_fe", sizeof(PluginFrontEndElement)},
    {"_samples_ai", sizeof(PluginAnalogInElement)},
    {"_samples_di", sizeof(PluginDigitalInElement)},
    {"_spikes", sizeof(PluginSpikeElement)},
};

// Drops `count` bytes waiting in the pipe.
void Drop(UtilPipe* pipe, uint32_t count) {
  uint8_t sink[PLUGIN_MESSAGE_BYTES];
  while (count > 0) {
    uint32_t got = count < sizeof sink ? count : uint32_t(sizeof sink);
    // The read replaces got with the bytes it delivered; a failure, an empty pipe or a zero count
    // ends the loop, so it cannot spin.
    if (UtilPipeRead(pipe, sink, &got) != 0 || got == 0) return;
    count -= got;
  }
}

}  // namespace

uint16_t PluginMessage::Type() const { return As<PluginMsgHeader>().type; }

const char* PluginRingSuffix(int ring) { return ring >= 0 && ring < PLUGIN_RING_COUNT ? kRings[ring].suffix : ""; }

uint32_t PluginRingElementBytes(int ring) { return ring >= 0 && ring < PLUGIN_RING_COUNT ? kRings[ring].elementBytes : 0; }

int PluginObjectName(char* name, const char* lockName, const char* suffix) {
  const int n = snprintf(name, UTIL_NAME_CHARS, "%s%s", lockName, suffix);
  // snprintf returns the length the full name needs, without its zero, so a result equal to
  // UTIL_NAME_CHARS is already cut short.
  return n > 0 && size_t(n) < UTIL_NAME_CHARS ? 0 : -1;
}

bool PluginNameIsSafe(const char* name) {
  static constexpr char kPrefix[] = "nspext_";
  if (!name || strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* rest = name + sizeof kPrefix - 1;
  if (*rest == '\0') return false;
  for (const char* c = rest; *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
  return true;
}

int PluginReadMessage(UtilPipe* pipe, PluginMessage* message, uint32_t* length) {
  *length = 0;
  if (!pipe || pipe->readEnd < 0) return -1;
  int waiting = 0;
  if (ioctl(pipe->readEnd, FIONREAD, &waiting) != 0) return -1;
  if (waiting > 0 && waiting % PLUGIN_MESSAGE_BYTES != 0) {
    // A pipe keeps whole writes of up to 4,096 bytes together: this is a message of
    // another size (its size is what is left over past whole messages).
    *length = uint32_t(waiting) % PLUGIN_MESSAGE_BYTES;
    // Whole messages queued with the odd one go too: with 512 + 100 bytes waiting, the length is
    // 100 and all 612 are dropped.
    Drop(pipe, uint32_t(waiting));
    return 2;
  }
  uint32_t count = PLUGIN_MESSAGE_BYTES;
  // With nothing waiting the read still runs, as its result tells an empty pipe (1) from a
  // departed writer (-1).
  const int result = UtilPipeRead(pipe, message->bytes, &count);
  if (result != 0) return result;
  *length = count;
  return count == PLUGIN_MESSAGE_BYTES ? 0 : 2;
}

int PluginWriteMessage(UtilPipe* pipe, const PluginMessage& message) {
  uint32_t count = PLUGIN_MESSAGE_BYTES;
  return UtilPipeWrite(pipe, message.bytes, &count);
}
