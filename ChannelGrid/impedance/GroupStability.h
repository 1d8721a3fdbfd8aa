#pragma once
// The test both electrode programs make before they store samples: a collecting
// instrument's sample-group packets must have the length its measured-channel list
// gives for ten packets in a row, and its sample-group list must still begin with that
// list; storage begins once every running instrument with measured channels passed.

#include "ChannelGrid/core/GridChannels.h"
#include "instlib/qzPacket.h"

#include <array>
#include <cstdint>
#include <vector>

namespace impedance {

inline constexpr uint32_t kStablePackets = 10;

struct GroupInstrument {
  uint32_t consistency = 0;
  uint32_t lastLength = 0;
  std::vector<uint16_t> measured;  // local channel numbers in sample-group order
};
using GroupInstruments = std::array<GroupInstrument, grid::kInstruments>;

// Counts one packet of a collecting instrument (of group `group`'s list). True when
// this packet is the tenth equal one and the list still matches: the collection starts
// here. A list that no longer matches starts the count again.
bool CountStablePacket(GroupInstrument& instrument, const qzPKT_HEADER& header, uint32_t group);
// Every running instrument with measured channels has counted ten packets.
bool AllInstrumentsStable(const GroupInstruments& instruments, const grid::GridChannels& channels);
// After a collection: every count and length starts again.
void ResetStability(GroupInstruments& instruments);

}  // namespace impedance
