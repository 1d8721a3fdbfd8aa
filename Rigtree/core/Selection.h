#pragma once
// The list's part in the shared channel selection: the identifiers of the selected rows,
// the packets that broadcast them (one per running processor) and the application of a
// received selection packet to the rows.

#include "Rigtree/core/Instrument.h"
#include "instlib/qzMessageRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rigtree {

// The selection read from the list: identifiers in row order and the focused channel.
struct ListSelection {
  std::vector<uint32_t> ids;
  uint32_t focus = 0;
};

// For each running processor in order: a 0xE2 packet whose entry k - 1 is 0xFFFF when
// channel base + k is among `ids`, the focus word the focused channel's number within
// the processor when it belongs to it (else 0), and a length of the entries in use.
std::vector<qzPKT_CHAN_SELECTION> BuildSelectionPackets(const Processors& procs, const std::vector<uint32_t>& ids,
                                                        uint32_t focus);

// What a received selection packet does to the rows: per row, select (and focus),
// deselect, or leave; and the focused channel afterwards.
enum class RowChange : uint8_t { Keep, Select, Deselect };
struct AppliedSelection {
  std::vector<RowChange> rows;  // index = row
  uint32_t focus = 0;
  int focusRow = -1;  // the row with the focused channel, -1 when none
};
// `rowIds` are the rows' identifiers; `focus` the focused channel before. A packet of
// `size` bytes is read within its own length and the bytes received; a processor that
// does not run changes no row.
AppliedSelection ApplySelectionPacket(const Processors& procs, const std::vector<uint32_t>& rowIds, uint32_t focus,
                                      const void* packet, std::size_t size);

}  // namespace rigtree
