#pragma once
// The lock-free rings between the emulator and its plug-in container: one named
// shared-memory block each, a 20-byte control block and the data area behind it. One
// producer moves the head, one consumer the tail, each by a compare-exchange from the
// value it read at the start of the operation; head == tail is empty and one byte always
// stays free. Both processes use these operations; every index and length read from the
// block is checked before anything is copied, since the other side may be faulty.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct PluginRingControl {
  uint32_t size;     // whole block: 20 + element count x element size
  uint32_t time;     // low 32 bits of the sample clock, stored by the emulator before each access
  uint32_t control;  // per ring: divisor, flag or mode
  uint32_t head;     // byte offset of the next element to write (producer)
  uint32_t tail;     // byte offset of the next element to read (consumer)
};
static_assert(sizeof(PluginRingControl) == 20);
static_assert(offsetof(PluginRingControl, head) == 12);
static_assert(offsetof(PluginRingControl, tail) == 16);

constexpr uint32_t PLUGIN_RING_HEADER = sizeof(PluginRingControl);

// The 14-byte header of a comment or log element; its text and zero follow it.
struct PluginStringElement {
  uint32_t length;  // 14 + text length + 1
  uint32_t time;
  uint32_t value;   // comments: low 32 bits of the comment's 64-bit value
  uint8_t charset;
  uint8_t reserved;
};
static_assert(sizeof(PluginStringElement) == 14);

constexpr uint32_t PLUGIN_TEXT_BYTES = 128;  // text and its zero
constexpr uint32_t PLUGIN_STRING_MAX = sizeof(PluginStringElement) + PLUGIN_TEXT_BYTES;  // 142

constexpr uint32_t PLUGIN_FE_VALUES = 512;
constexpr uint32_t PLUGIN_AI_VALUES = 32;

struct PluginFrontEndElement {
  uint32_t time;
  int16_t values[PLUGIN_FE_VALUES];
};
static_assert(sizeof(PluginFrontEndElement) == 1028);

struct PluginAnalogInElement {
  uint32_t time;
  int16_t values[PLUGIN_AI_VALUES];
};
static_assert(sizeof(PluginAnalogInElement) == 68);

struct PluginDigitalInElement {
  uint32_t time;
  uint16_t word;
};
static_assert(sizeof(PluginDigitalInElement) == 6);

constexpr uint32_t PLUGIN_SPIKE_WAVE_BYTES = 128;

struct PluginSpikeElement {
  uint32_t time;
  uint16_t channel;
  uint16_t unit;
  uint8_t wave[PLUGIN_SPIKE_WAVE_BYTES];      // bytes 32.. of the spike packet, zero past its end
  uint8_t reserved[PLUGIN_SPIKE_WAVE_BYTES];  // not filled by the emulator
};
static_assert(sizeof(PluginSpikeElement) == 264);

enum : uint8_t { PLUGIN_TRIGGER_ANALOG = 0, PLUGIN_TRIGGER_DIGITAL = 1 };

struct PluginTriggerElement {
  uint16_t output;
  uint8_t kind;  // PLUGIN_TRIGGER_*
  uint8_t slot;  // waveform slot of an analog output
};
static_assert(sizeof(PluginTriggerElement) == 4);

constexpr int PLUGIN_OUTPUT_VALUES = 6;  // analog outputs 1..4, audio outputs 1..2

struct PluginAnalogOutElement {
  uint32_t time;
  uint16_t values[PLUGIN_OUTPUT_VALUES];
};
static_assert(sizeof(PluginAnalogOutElement) == 16);

#pragma pack(pop)

// The size of a ring of `count` elements of `elementBytes` (64-bit: no wrap), and the
// largest block either side accepts, so a forged count cannot ask for more.
constexpr uint64_t PLUGIN_RING_MAX_BYTES = 256ull << 20;
inline uint64_t PluginRingBytes(uint64_t count, uint64_t elementBytes) { return count * elementBytes + PLUGIN_RING_HEADER; }

// A fresh block of `size` bytes: size field set, empty, control word 0.
void PluginRingFormat(uint8_t* ring, uint32_t size);
void PluginRingStamp(uint8_t* ring, uint32_t time);
void PluginRingSetControl(uint8_t* ring, uint32_t control);
uint32_t PluginRingControlWord(const uint8_t* ring);

// `size` is the block size the caller computed at set-up, never the block's own field.
// 0 written, 1 full, -1 corrupt ring or an index moved by the other side.
int AddElementToBuffer(const void* element, uint32_t bytes, uint8_t* ring, uint32_t size);
// 0 read, 1 empty, -1 corrupt ring, fewer bytes than one element, or a lost update.
int GetElementFromBuffer(void* element, uint32_t bytes, uint8_t* ring, uint32_t size);
// 0 (free bytes in `free`), -1 corrupt ring.
int GetFreeBufferSize(const uint8_t* ring, uint32_t size, uint32_t* free);
// Fills the header's length itself. 0 written, 1 full, -1 corrupt or lost update, -2 a
// text longer than 127 characters.
int AddStringElementToBuffer(PluginStringElement* header, const char* text, uint8_t* ring, uint32_t size);
// `text` has room for 128 bytes and always ends zero-terminated. 0 read, 1 empty, -1
// corrupt, short or malformed element (no text, no terminator) or lost update.
int GetStringElementFromBuffer(PluginStringElement* header, char* text, uint8_t* ring, uint32_t size);
