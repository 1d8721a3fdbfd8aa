#pragma once
// The grid's selection as channel-selection packets (type 0xE2): one per running
// instrument, its entries the cells of that instrument's block of channels, the focus
// the focus channel's number within its own instrument (0 in the other packets).
// Received packets (0x62 or 0xE2) are read within their own length and the grid's size.

#include "ChannelGrid/core/GridModel.h"
#include "instlib/qzMessageRecords.h"

#include <cstddef>
#include <vector>

namespace grid {

std::vector<qzPKT_CHAN_SELECTION> BuildSelectionPackets(const GridModel& model);

// The packet that hands the focus channel to the other programs on a double-click: for
// the instrument of `channel`, focus = its local number, only its own entry selected.
// Nothing (instrument byte 0xFF, no entries) for a channel of no instrument.
qzPKT_CHAN_SELECTION BuildFocusPacket(const GridModel& model, uint32_t channel);

// Applies a received selection packet of `size` bytes to the grid. Returns false (and
// changes nothing) when it is not a selection packet or names no instrument 1..3.
bool ApplySelectionPacket(GridModel& model, const void* packet, std::size_t size);

}  // namespace grid
