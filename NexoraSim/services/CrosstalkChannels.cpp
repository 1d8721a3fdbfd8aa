/*
 * Turns the text result of a crosstalk test into channel numbers and switches those channels off.
 * DisableCrosstalkChannels parses the text, disables the channels one by one on the given instance
 * and marks each in a single selection packet, sent after the loop. Without the marker phrase
 * nothing is changed or sent.
 */
#include "NexoraSim/services/CrosstalkChannels.h"

#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace nexora {

namespace {

constexpr const char* kMarker = "The following channels have crosstalk:";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool EndsToken(char c) { return c == ' ' || c == '\t'; }

// The leading digits of a token; nothing when they overflow the channel range.
std::optional<uint32_t> LeadingNumber(std::string_view token) {
  uint32_t value = 0;
  for (char c : token) {
    if (!IsDigit(c)) break;
    value = value * 10 + uint32_t(c - '0');
    // Tested after each digit: with a limit of 596, "600" passes at 6 and 60 and is rejected at
    // 600.
    if (value > qzMAX_CHANS) return std::nullopt;  // also stops any overflow
  }
  return value;
}

}  // namespace

std::vector<uint32_t> ParseCrosstalkChannels(const std::string& result) {
  std::vector<uint32_t> channels;
  const size_t marker = result.find(kMarker);
  if (marker == std::string::npos) return channels;
  // The text still starts with the marker, which holds no digits, so the first digit found belongs
  // to the list.
  const std::string_view text = std::string_view(result).substr(marker);
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && !IsDigit(text[pos])) ++pos;
    if (pos == text.size()) break;
    size_t end = pos;
    while (end < text.size() && !EndsToken(text[end])) ++end;
    // Only the digits at the front of a token count: "12,13 7" gives 12 and 7, because the comma
    // does not end the token.
    const auto chan = LeadingNumber(text.substr(pos, end - pos));
    if (chan && *chan >= 1) channels.push_back(*chan);
    pos = end;
  }
  return channels;
}

void DisableChannel(uint32_t chan, unsigned instance) {
  qzSetAinpSampling(chan, 0, 0, instance);
  uint32_t spkopts = 0, spkfilter = 0;
  // Clears only bit 0 and writes the other options and the filter back as read; if the read fails,
  // the spike options stay as they are.
  if (qzGetAinpSpikeOptions(chan, &spkopts, &spkfilter, instance) == 0)
    qzSetAinpSpikeOptions(chan, spkopts & ~1u, spkfilter, instance);
}

std::vector<uint32_t> DisableCrosstalkChannels(const std::string& result, unsigned instance) {
  // A marker followed by no usable number gets past this test, so a packet with no channel marked
  // is still sent.
  if (result.find(kMarker) == std::string::npos) return {};
  const std::vector<uint32_t> channels = ParseCrosstalkChannels(result);
  qzPKT_CHAN_SELECTION selection;
  qzInitChanSelectionPacket(&selection, 1, qzNO_FOCUS);
  for (uint32_t chan : channels) {
    // The array counts from 0 and channels from 1; the parser drops 0, so the index cannot wrap
    // below the start.
    selection.selected[chan - 1] = qzCHAN_SELECTED;
    DisableChannel(chan, instance);
  }
  qzSendLocalPacket(&selection.header, instance);
  return channels;
}

}  // namespace nexora
