// libFuzzer target of what the emulator reads from its plug-in container: runs of uplink
// messages of any size and content through the message handler, and ring blocks with any
// indices, size fields and element bytes through every ring operation.

#include "tavrelserver/host/plugins/pluginContainer.h"
#include "tavrelserver/host/plugins/pluginRing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t TakeU32(const uint8_t*& data, size_t& size) {
  uint32_t value = 0;
  const size_t n = std::min<size_t>(size, 4);
  memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

void Messages(const uint8_t* data, size_t size) {
  PluginReleaseAll();
  while (size > 2) {
    // Two bytes give the message's length on the pipe (any, 512 the right one).
    const uint32_t length = (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 1024;
    data += 2;
    size -= 2;
    PluginMessage message{};
    const size_t n = std::min<size_t>({size, length, PLUGIN_MESSAGE_BYTES});
    memcpy(message.bytes, data, n);
    data += n;
    size -= n;
    PluginHandleUplinkMessage(message, length);
  }
}

void Ring(const uint8_t* data, size_t size) {
  const uint32_t capacity = 1 + TakeU32(data, size) % 2048;
  std::vector<uint32_t> words((capacity + PLUGIN_RING_HEADER + 3) / 4, 0);
  uint8_t* ring = reinterpret_cast<uint8_t*>(words.data());
  const uint32_t ringSize = capacity + PLUGIN_RING_HEADER;
  PluginRingControl control{};
  control.size = TakeU32(data, size);
  control.head = TakeU32(data, size);
  control.tail = TakeU32(data, size);
  if (control.head & 0x80000000u) control.head %= capacity + 2;  // mostly near the data area
  if (control.tail & 0x80000000u) control.tail %= capacity + 2;
  memcpy(ring, &control, sizeof control);
  memcpy(ring + PLUGIN_RING_HEADER, data, std::min<size_t>(size, capacity));
  uint8_t element[PLUGIN_STRING_MAX + 1000];
  PluginStringElement header;
  char text[PLUGIN_TEXT_BYTES];
  for (int k = 0; k < 64; ++k) {
    const uint32_t bytes = 1 + (k * 37) % 1100;
    if (GetStringElementFromBuffer(&header, text, ring, ringSize) == 0 && strnlen(text, sizeof text) == sizeof text) __builtin_trap();
    GetElementFromBuffer(element, bytes, ring, ringSize);
    uint32_t free = 0;
    GetFreeBufferSize(ring, ringSize, &free);
    AddElementToBuffer(element, bytes, ring, ringSize);
    header = PluginStringElement{};
    AddStringElementToBuffer(&header, "fuzz", ring, ringSize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!freopen("/dev/null", "w", stdout)) return 0;  // the handler prints every log text
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0) Messages(data + 1, size - 1);
  else Ring(data + 1, size - 1);
  return 0;
}
