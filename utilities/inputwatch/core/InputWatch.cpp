/*
 * Turns a packet into display text in three steps: the channel is checked against the instance,
 * the value is cut from the payload, and both texts are made from it. Nothing is kept between
 * packets, so the capabilities are asked for anew each time.
 */
#include "utilities/inputwatch/core/InputWatch.h"

#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzGetters.h"

#include <cstdio>
#include <cstring>

namespace inputwatch {

namespace {

constexpr uint32_t kParallelInputCaps = 0x3FF000;

int Nibbles(WatchedInput input) { return input == WatchedInput::Serial ? 2 : 4; }

}  // namespace

bool Accepts(WatchedInput input, uint32_t chancaps, uint32_t dinpcaps) {
  if (!(chancaps & qzCHAN_DINP)) return false;
  return input == WatchedInput::Serial ? (dinpcaps & 0xFF) != 0 : (dinpcaps & kParallelInputCaps) != 0;
}

std::optional<uint32_t> ValueOf(WatchedInput input, const qzPKT_HEADER& packet) {
  if (packet.dlen == 0) return std::nullopt;
  uint32_t word = 0;
  // The payload is read from behind the header, so the reference must point into the whole packet
  // and not at a copied header. memcpy avoids alignment and aliasing trouble.
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(&packet) + qzPKT_HEADER_SIZE, sizeof word);
  return input == WatchedInput::Serial ? word & 0xFF : word & 0xFFFF;
}

std::string HexText(WatchedInput input, uint32_t value) {
  char text[8];
  // The width is a minimum, not a limit; values masked by ValueOf fit it.
  std::snprintf(text, sizeof text, "%0*X", Nibbles(input), value);
  return text;
}

std::string BitText(WatchedInput input, uint32_t value) {
  static constexpr const char* kNibbleTexts[16] = {" 0000", " 0001", " 0010", " 0011", " 0100", " 0101",
                                                   " 0110", " 0111", " 1000", " 1001", " 1010", " 1011",
                                                   " 1100", " 1101", " 1110", " 1111"};
  std::string text;
  for (int nibble = Nibbles(input) - 1; nibble >= 0; --nibble) text += kNibbleTexts[(value >> (4 * nibble)) & 0xF];
  return text;
}

bool InputWatch::IsWatched(uint32_t channel) const {
  if (channel < 1 || channel > qzGetTotalChanCount()) return false;
  // Zeros make Accepts refuse the channel if a query writes nothing.
  uint32_t chancaps = 0, dinpcaps = 0;
  qzGetChanCaps(channel, &chancaps);
  qzGetDinpCaps(channel, &dinpcaps);
  return Accepts(input_, chancaps, dinpcaps);
}

bool InputWatch::OnPacket(const qzPKT_HEADER& packet) {
  if (!IsWatched(packet.chid)) return true;
  if (const std::optional<uint32_t> value = ValueOf(input_, packet))
    view_.ShowValue(HexText(input_, *value), BitText(input_, *value));
  return true;
}

}  // namespace inputwatch
