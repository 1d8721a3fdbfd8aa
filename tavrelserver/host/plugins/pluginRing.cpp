// The ring operations. Each side reads the other side's index once, into a local, with
// acquire order, so the bytes it then copies are the ones published with that index; it
// publishes its own index by a compare-exchange after its copy.

#include "tavrelserver/host/plugins/pluginRing.h"

#include "tavrelserver/host/os/osUtilities.h"

#include <atomic>
#include <cstring>

namespace {

uint32_t* Word(uint8_t* ring, size_t offset) { return reinterpret_cast<uint32_t*>(ring + offset); }

uint32_t Load(uint8_t* ring, size_t offset) {
  return std::atomic_ref<uint32_t>(*Word(ring, offset)).load(std::memory_order_acquire);
}

void Store(uint8_t* ring, size_t offset, uint32_t value) {
  std::atomic_ref<uint32_t>(*Word(ring, offset)).store(value, std::memory_order_release);
}

uint8_t* Data(uint8_t* ring) { return ring + PLUGIN_RING_HEADER; }

// Both indices, read once each; false when either lies outside the data area (compared
// without any addition, so an index near 2^32 cannot wrap past the test).
struct Indices {
  uint32_t head, tail, capacity;
};

bool ReadIndices(uint8_t* ring, uint32_t size, Indices* at) {
  if (!ring || size <= PLUGIN_RING_HEADER) return false;
  at->capacity = size - PLUGIN_RING_HEADER;
  at->head = Load(ring, offsetof(PluginRingControl, head));
  at->tail = Load(ring, offsetof(PluginRingControl, tail));
  return at->head < at->capacity && at->tail < at->capacity;
}

// Bytes a writer at h may still use (one always stays free): t - h, or the room to the end
// plus t.
uint32_t FreeBytes(const Indices& at) {
  return at.head < at.tail ? at.tail - at.head : at.capacity - at.head + at.tail;
}

uint32_t Available(const Indices& at, uint32_t from) {
  return from < at.head ? at.head - from : at.capacity - from + at.head;
}

uint32_t Advance(uint32_t from, uint32_t bytes, uint32_t capacity) {
  const uint32_t room = capacity - from;
  return bytes < room ? from + bytes : bytes - room;  // landing on the capacity is 0
}

void CopyIn(uint8_t* ring, uint32_t capacity, uint32_t at, const uint8_t* bytes, uint32_t count) {
  const uint32_t room = capacity - at;
  if (count <= room) {
    memcpy(Data(ring) + at, bytes, count);
    return;
  }
  memcpy(Data(ring) + at, bytes, room);
  memcpy(Data(ring), bytes + room, count - room);
}

void CopyOut(uint8_t* ring, uint32_t capacity, uint32_t at, uint8_t* bytes, uint32_t count) {
  const uint32_t room = capacity - at;
  if (count <= room) {
    memcpy(bytes, Data(ring) + at, count);
    return;
  }
  memcpy(bytes, Data(ring) + at, room);
  memcpy(bytes + room, Data(ring), count - room);
}

int Publish(uint8_t* ring, size_t offset, uint32_t expected, uint32_t next) {
  return UtilAtomicCompareExchange(Word(ring, offset), expected, next) == 0 ? 0 : -1;
}

}  // namespace

void PluginRingFormat(uint8_t* ring, uint32_t size) {
  memset(ring, 0, PLUGIN_RING_HEADER);
  Store(ring, offsetof(PluginRingControl, size), size);
}

void PluginRingStamp(uint8_t* ring, uint32_t time) {
  std::atomic_ref<uint32_t>(*Word(ring, offsetof(PluginRingControl, time))).store(time, std::memory_order_relaxed);
}

void PluginRingSetControl(uint8_t* ring, uint32_t control) {
  Store(ring, offsetof(PluginRingControl, control), control);
}

uint32_t PluginRingControlWord(const uint8_t* ring) {
  return Load(const_cast<uint8_t*>(ring), offsetof(PluginRingControl, control));
}

int AddElementToBuffer(const void* element, uint32_t bytes, uint8_t* ring, uint32_t size) {
  Indices at;
  if (!element || bytes == 0 || !ReadIndices(ring, size, &at)) return -1;
  if (bytes >= FreeBytes(at)) return 1;
  CopyIn(ring, at.capacity, at.head, static_cast<const uint8_t*>(element), bytes);
  return Publish(ring, offsetof(PluginRingControl, head), at.head, Advance(at.head, bytes, at.capacity));
}

int GetElementFromBuffer(void* element, uint32_t bytes, uint8_t* ring, uint32_t size) {
  Indices at;
  if (!element || bytes == 0 || !ReadIndices(ring, size, &at)) return -1;
  if (at.head == at.tail) return 1;
  if (Available(at, at.tail) < bytes) return -1;  // a partial element is an error, not "empty"
  CopyOut(ring, at.capacity, at.tail, static_cast<uint8_t*>(element), bytes);
  return Publish(ring, offsetof(PluginRingControl, tail), at.tail, Advance(at.tail, bytes, at.capacity));
}

int GetFreeBufferSize(const uint8_t* ring, uint32_t size, uint32_t* free) {
  Indices at;
  if (!free || !ReadIndices(const_cast<uint8_t*>(ring), size, &at)) return -1;
  *free = FreeBytes(at);
  return 0;
}

int AddStringElementToBuffer(PluginStringElement* header, const char* text, uint8_t* ring, uint32_t size) {
  Indices at;
  if (!header || !text || !ReadIndices(ring, size, &at)) return -1;
  const size_t length = strnlen(text, PLUGIN_TEXT_BYTES);
  if (length + 1 > PLUGIN_TEXT_BYTES) return -2;
  const uint32_t total = uint32_t(length) + sizeof(PluginStringElement) + 1;
  header->length = total;
  if (total >= FreeBytes(at)) return 1;
  uint32_t start = at.head;
  if (at.capacity - at.head < sizeof(PluginStringElement)) {
    // The header never straddles the end: the last bytes are zeroed and skipped.
    if (total >= at.tail) return 1;
    memset(Data(ring) + at.head, 0, at.capacity - at.head);
    start = 0;
  }
  memcpy(Data(ring) + start, header, sizeof *header);
  const uint32_t textAt = Advance(start, sizeof *header, at.capacity);
  CopyIn(ring, at.capacity, textAt, reinterpret_cast<const uint8_t*>(text), uint32_t(length) + 1);
  return Publish(ring, offsetof(PluginRingControl, head), at.head, Advance(start, total, at.capacity));
}

int GetStringElementFromBuffer(PluginStringElement* header, char* text, uint8_t* ring, uint32_t size) {
  Indices at;
  if (!header || !text || !ReadIndices(ring, size, &at)) return -1;
  text[0] = '\0';
  if (at.head == at.tail) return 1;
  uint32_t start = at.tail;
  uint32_t available;
  if (at.capacity - at.tail < sizeof(PluginStringElement)) {
    // The writer skipped these last bytes: the element starts at the beginning.
    if (at.head > at.tail) return -1;  // nothing may have been written into the skipped bytes
    if (at.head == 0) return 1;
    start = 0;
    available = at.head;
  } else {
    available = Available(at, at.tail);
  }
  if (available < sizeof(PluginStringElement)) return -1;
  PluginStringElement element;
  CopyOut(ring, at.capacity, start, reinterpret_cast<uint8_t*>(&element), sizeof element);
  // At least one text byte (the zero), at most 128, and all of it present.
  if (element.length <= sizeof element || element.length > PLUGIN_STRING_MAX || element.length > available) return -1;
  const uint32_t textBytes = element.length - uint32_t(sizeof element);
  char copy[PLUGIN_TEXT_BYTES];
  CopyOut(ring, at.capacity, Advance(start, sizeof element, at.capacity), reinterpret_cast<uint8_t*>(copy), textBytes);
  if (copy[textBytes - 1] != '\0') return -1;  // an unterminated text is malformed
  if (Publish(ring, offsetof(PluginRingControl, tail), at.tail, Advance(start, element.length, at.capacity)) != 0) return -1;
  *header = element;
  memcpy(text, copy, textBytes);
  return 0;
}
