#pragma once
// Which handler of a listener view takes a packet of the receive ring, by its channel id
// and type: the group samples, the heartbeat, channel and group reports, channel
// selections, system reports, and the data of channels 1 to the total channel count
// (spikes, and digital and serial events, which the handlers sort out themselves).

#include <cstdint>

namespace listener {

enum class PacketHandler { None, Group, Heartbeat, ChanInfo, GroupInfo, ChanSelection, Spike, SysInfo };

PacketHandler RoutePacket(uint16_t chid, uint16_t type, uint32_t totalChannels);

}  // namespace listener
