#include "ChannelGrid/impedance/GroupStability.h"

#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"

#include <algorithm>

namespace impedance {

bool CountStablePacket(GroupInstrument& instrument, const qzPKT_HEADER& header, uint32_t group) {
  const std::vector<uint16_t>& measured = instrument.measured;
  const uint32_t length = uint32_t(measured.size());
  if (header.dlen != instrument.lastLength || header.dlen != (length + 1) / 2) {
    instrument.consistency = 0;
    instrument.lastLength = header.dlen;
  } else if (instrument.consistency < UINT32_MAX) {
    ++instrument.consistency;
  }
  if (instrument.consistency != kStablePackets || length == 0) return false;
  uint16_t list[qzMAX_GROUP_CHANS];
  uint32_t listed = 0;
  const bool sameList = qzGetSampleGroupList(uint32_t(header.instrument) + 1, group, &listed, list) == 0 &&
                        listed >= length && listed <= qzMAX_GROUP_CHANS &&
                        std::equal(measured.begin(), measured.end(), list);
  if (!sameList) instrument.consistency = 0;
  return sameList;
}

bool AllInstrumentsStable(const GroupInstruments& instruments, const grid::GridChannels& channels) {
  for (uint32_t i = 0; i < grid::kInstruments; ++i) {
    if (!channels.instruments[i].running || instruments[i].measured.empty()) continue;
    if (instruments[i].consistency < kStablePackets) return false;
  }
  return true;
}

void ResetStability(GroupInstruments& instruments) {
  for (GroupInstrument& instrument : instruments) {
    instrument.consistency = 0;
    instrument.lastLength = 0;
  }
}

}  // namespace impedance
