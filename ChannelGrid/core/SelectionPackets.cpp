/*
 * Translates between the grid's selection, kept by system-wide channel, and packets that number
 * channels within one instrument. Sending walks the running instruments and copies each block of
 * channels into its own packet. Receiving checks size, type and instrument before it touches the
 * model, then applies the entries and the focus separately.
 */
#include "ChannelGrid/core/SelectionPackets.h"

#include "instlib/qzPacket.h"

#include <algorithm>
#include <cstring>

namespace grid {
namespace {

constexpr uint32_t kEntries = qzMAX_SELECTION_CHANS;

// The model's focus is a 1-based system channel with 0 for none; it yields a local number only for
// the instrument that owns it.
uint32_t LocalFocus(const GridModel& model, uint32_t instrument) {
  const uint32_t focus = model.focus;
  if (focus == 0 || focus > model.Count()) return 0;
  return model.channels().proc[focus - 1] == instrument ? model.channels().local[focus - 1] : 0;
}

}  // namespace

std::vector<qzPKT_CHAN_SELECTION> BuildSelectionPackets(const GridModel& model) {
  std::vector<qzPKT_CHAN_SELECTION> packets;
  for (uint32_t instrument = 1; instrument <= kInstruments; ++instrument) {
    if (!model.channels().instruments[instrument - 1].running) continue;
    const auto [first, end] = model.channels().Block(instrument);
    const uint32_t count = std::min(end - first, kEntries);
    qzPKT_CHAN_SELECTION& packet = packets.emplace_back();
    qzInitChanSelectionPacket(&packet, instrument, LocalFocus(model, instrument));
    // Length in 32-bit words: two bytes an entry, rounded up, plus one word ahead of the entries.
    // 96 entries give 48 + 1 = 49.
    packet.header.dlen = uint16_t((count * 2 + 3) / 4 + 1);
    for (uint32_t k = 0; k < count; ++k)
      if (model.IsSelected(first + k)) packet.selected[k] = qzCHAN_SELECTED;
  }
  return packets;
}

qzPKT_CHAN_SELECTION BuildFocusPacket(const GridModel& model, uint32_t channel) {
  qzPKT_CHAN_SELECTION packet;
  const bool known = channel >= 1 && channel <= model.Count();
  const uint32_t instrument = known ? model.channels().proc[channel - 1] : 0;
  const uint32_t local = known ? model.channels().local[channel - 1] : 0;
  qzInitChanSelectionPacket(&packet, instrument, local);
  if (instrument >= 1 && instrument <= kInstruments && local >= 1 && local <= kEntries)
    packet.selected[local - 1] = qzCHAN_SELECTED;
  return packet;
}

bool ApplySelectionPacket(GridModel& model, const void* bytes, std::size_t size) {
  // Also keeps the later subtraction of the header size from wrapping below zero.
  if (size < offsetof(qzPKT_CHAN_SELECTION, selected)) return false;
  qzPKT_CHAN_SELECTION packet{};
  // Copying into a zeroed packet makes fields that did not arrive read as 0.
  std::memcpy(&packet, bytes, std::min(size, sizeof packet));
  const uint16_t type = packet.header.type;
  if (type != qzTYPE_CHAN_SELECTION && type != qzTYPE_CHAN_SELECTION_REPORT) return false;
  const uint32_t instrument = uint32_t(packet.header.instrument) + 1;
  if (instrument > kInstruments) return false;

  // Entries present: within the packet's own length and the bytes received.
  const std::size_t payloadBytes = std::min<std::size_t>(packet.header.dlen * 4u, size - qzPKT_HEADER_SIZE);
  // Undoes the sender's length: 49 words are 196 bytes, and (196 - 4) / 2 = 96 entries. An odd
  // count is rounded up by one, which the block's end cuts off.
  const std::size_t entries = payloadBytes > 4 ? std::min<std::size_t>((payloadBytes - 4) / 2, kEntries) : 0;
  if (model.channels().instruments[instrument - 1].running) {
    const auto [first, end] = model.channels().Block(instrument);
    for (uint32_t k = first; k < end && k < model.Count() && k - first < entries; ++k) {
      if (!model.HasCell(k)) continue;
      if (packet.selected[k - first] != 0)
        model.Select(k);
      else
        model.Deselect(k);
    }
  }
  const InstrumentInfo& info = model.channels().instruments[instrument - 1];
  if (packet.focus != 0 && packet.focus != qzNO_FOCUS && packet.focus <= info.chanCount) {
    // Added in 64 bits so that a large base cannot wrap round to a small, seemingly valid channel.
    const uint64_t system = uint64_t(info.systemBase) + packet.focus;
    if (system <= model.Count()) model.focus = uint32_t(system);
  }
  return true;
}

}  // namespace grid
