/*
 * Translates between system-wide channel identifiers and the entry tables of selection packets,
 * one table per processor. Both directions rest on the same rule, entry index = identifier - base
 * - 1, and both pass over processors that do not run. Nothing is sent or drawn here: the caller
 * gets packets to send or row changes to carry out.
 */
#include "Rigtree/core/Selection.h"

#include "instlib/qzChannels.h"
#include "instlib/qzPacket.h"

#include <algorithm>
#include <cstring>

namespace rigtree {

std::vector<qzPKT_CHAN_SELECTION> BuildSelectionPackets(const Processors& procs, const std::vector<uint32_t>& ids,
                                                        uint32_t focus) {
  std::vector<qzPKT_CHAN_SELECTION> packets;
  for (uint32_t p = 1; p <= 3; ++p) {
    const ProcessorInfo& info = procs[p];
    if (!info.running) continue;
    const uint32_t n = std::min(info.chanCount, qzMAX_SELECTION_CHANS);
    const bool focusHere = focus != 0 && qzGetChanProc(focus) == p;
    qzPKT_CHAN_SELECTION& packet = packets.emplace_back();
    qzInitChanSelectionPacket(&packet, p, focusHere ? qzGetLocalChan(focus) : 0);
    // Counts 32-bit words: two entries to a word, rounded up, plus one word ahead of them. 96
    // channels give (195 >> 2) + 1 = 49.
    packet.header.dlen = uint16_t(((2 * n + 3) >> 2) + 1);
    // The test against base comes first because the subtraction is unsigned. With base 96,
    // identifier 96 is skipped and 97 sets entry 0.
    for (uint32_t id : ids)
      if (id > info.base && id - info.base <= n) packet.selected[id - info.base - 1] = qzCHAN_SELECTED;
  }
  return packets;
}

AppliedSelection ApplySelectionPacket(const Processors& procs, const std::vector<uint32_t>& rowIds, uint32_t focus,
                                      const void* bytes, std::size_t size) {
  AppliedSelection applied{std::vector<RowChange>(rowIds.size(), RowChange::Keep), focus, -1};
  if (size < offsetof(qzPKT_CHAN_SELECTION, selected)) return applied;
  qzPKT_CHAN_SELECTION packet{};
  std::memcpy(&packet, bytes, std::min(size, sizeof packet));
  const uint32_t p = uint32_t(packet.header.instrument) + 1;
  // The header counts instruments from 0, so p is at least 1; the upper limit is tested before p
  // indexes procs.
  if (p > 3 || !procs[p].running) return applied;
  // Entries present: within the packet's own length and the bytes received.
  const std::size_t payload = std::min<std::size_t>(packet.header.dlen * 4u, size - qzPKT_HEADER_SIZE);
  const uint32_t entries = payload > 4 ? uint32_t(std::min<std::size_t>((payload - 4) / 2, qzMAX_SELECTION_CHANS)) : 0;
  const ProcessorInfo& info = procs[p];
  for (std::size_t row = 0; row < rowIds.size(); ++row) {
    const uint32_t id = rowIds[row];
    // Settings rows, channels of other processors and channels past the received entries stay at
    // Keep.
    if (id <= info.base || id - info.base > std::min(info.chanCount, entries)) continue;
    applied.rows[row] = packet.selected[id - info.base - 1] != 0 ? RowChange::Select : RowChange::Deselect;
  }
  // A packet that names no focus leaves the earlier one in force, and its row is still looked up
  // below.
  if (packet.focus != 0 && packet.focus != qzNO_FOCUS) applied.focus = qzGetSystemChan(p, packet.focus);
  const auto found = std::find(rowIds.begin(), rowIds.end(), applied.focus);
  if (applied.focus != 0 && found != rowIds.end()) applied.focusRow = int(found - rowIds.begin());
  return applied;
}

}  // namespace rigtree
