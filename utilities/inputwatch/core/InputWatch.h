#pragma once
// The input watch: the last value that any accepted input channel sent, shown in
// hexadecimal and as groups of four bits. One watch serves two programs: Linewarden
// watches the serial inputs (the last byte received), Pinwarden the parallel digital
// inputs (the last 16-bit word read).
//
// It reads the packets of the receive ring (it is the ring reader's sink): a packet of a
// channel 1 .. the instance's channel count that the watch accepts overwrites the shown
// value; its type is not looked at.

#include "instlib/client/ReceiveRingReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace inputwatch {

enum class WatchedInput {
  Serial,    // digital-input capability and a serial input (a non-zero low byte of its input capabilities)
  Parallel,  // digital-input capability and parallel-input capabilities (input capabilities & 0x3FF000)
};

// Whether a channel with these capabilities is one the watch shows.
bool Accepts(WatchedInput input, uint32_t chancaps, uint32_t dinpcaps);
// The value a packet carries: the low byte (serial) or the low 16 bits (parallel) of its
// first payload word; nothing when the packet has no payload.
std::optional<uint32_t> ValueOf(WatchedInput input, const qzPKT_HEADER& packet);
// "41" / "00FF": upper-case, two (serial) or four (parallel) digits.
std::string HexText(WatchedInput input, uint32_t value);
// " 0100 0001" / " 0000 0000 1111 1111": each nibble, most significant first, with its
// leading blank.
std::string BitText(WatchedInput input, uint32_t value);

class IInputWatchView {
 public:
  virtual ~IInputWatchView() = default;
  virtual void ShowValue(const std::string& hex, const std::string& bits) = 0;
};

class InputWatch : public instlib::client::IPacketSink {
 public:
  InputWatch(WatchedInput input, IInputWatchView& view) : input_(input), view_(view) {}
  bool OnPacket(const qzPKT_HEADER& packet) override;

 private:
  bool IsWatched(uint32_t channel) const;

  WatchedInput input_;
  IInputWatchView& view_;
};

}  // namespace inputwatch
