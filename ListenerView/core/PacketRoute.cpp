#include "ListenerView/core/PacketRoute.h"

#include "instlib/qzPacket.h"

namespace listener {

namespace {

PacketHandler RouteConfiguration(uint16_t type) {
  if (type == qzTYPE_HEARTBEAT) return PacketHandler::Heartbeat;
  if ((type & 0xF0) == 0x40) return PacketHandler::ChanInfo;
  if (type == qzTYPE_GROUPINFO_REPORT) return PacketHandler::GroupInfo;
  if (type == qzTYPE_CHAN_SELECTION || type == qzTYPE_CHAN_SELECTION_REPORT) return PacketHandler::ChanSelection;
  if (type == qzTYPE_SYSINFO_REPORT || type == qzTYPE_SYSINFO_SPKLEN_REPORT || type == qzTYPE_SYSINFO_RUNLEVEL_REPORT)
    return PacketHandler::SysInfo;
  return PacketHandler::None;
}

}  // namespace

// The last channel of the instance carries spikes like every other: channels 1 to the
// total count inclusive reach the spike handler.
PacketHandler RoutePacket(uint16_t chid, uint16_t type, uint32_t totalChannels) {
  if (chid == 0) return PacketHandler::Group;
  if (chid == qzCHID_CONFIG) return RouteConfiguration(type);
  if (chid > qzCHID_CONFIG) return PacketHandler::None;
  return chid <= totalChannels ? PacketHandler::Spike : PacketHandler::None;
}

}  // namespace listener
