#pragma once
// The emulator's run-time parameters: filled by the command line, read by the core and the
// host, and the few fields the host's data source keeps up to date.

#include <cstdint>

// Data-source kinds ("device types").
constexpr uint16_t NSP_DEVICE_PLAYER = 1;    // file playback
constexpr uint16_t NSP_DEVICE_HALVIX = 2;    // Halvix Direct headstage link
constexpr uint16_t NSP_DEVICE_EMULATOR = 3;  // loop-back emulator
constexpr uint16_t NSP_DEVICE_SKYVO = 4;     // Skyvo link
constexpr uint16_t NSP_DEVICE_LSL = 5;       // LSL stream

// Whether the source is one of the two live links, which pace the processing themselves.
inline bool NspIsLinkDevice(uint16_t deviceType) {
  return deviceType == NSP_DEVICE_HALVIX || deviceType == NSP_DEVICE_SKYVO;
}

struct NspParams {
  uint8_t version;           // -v: print the version and end
  const char* fileName;      // the data file to play; null for none
  uint8_t verbose;           // -V: lprintf also writes to the console
  uint8_t logToFile;         // -l
  const char* logFileName;   // "log-nsp"
  uint8_t playOnce;          // -s: play the file once instead of wrapping
  float speed;               // playback speed factor; 0 = as fast as possible
  uint32_t realTimeTicks;    // ticks of the 30 kHz real-time timer (advanced by the data source)
  int16_t maxDigital;        // --max-digital; 0 = no override
  uint16_t deviceType;       // NSP_DEVICE_*
  const char* lockName;      // single-instance lock, "qzTavrelMutex"
  uint8_t autostart;         // -A
  const char* uploadPeer;    // --allow-upload: the one address uploads are taken from; null: off
  const char* controlPeer;   // --allow-control: a further address playback control is taken from
};

extern NspParams g_params;

// The 0-based instrument number of this processor, -1 until the first system set packet
// tells it; its low byte goes into byte 14 of every packet sent.
extern int32_t g_nProcNumber;

// The instrument byte of packets sent now.
inline uint8_t NspInstrumentByte() { return uint8_t(g_nProcNumber & 0xFF); }
