/*
 * Hands packets from the ring to a view's handlers: the drain calls OnPacket, which looks up the
 * current channel total and passes it to DispatchPacket for routing. Handlers get a pointer to the
 * caller's packet, not a copy.
 */
#include "ListenerView/core/ListenerPackets.h"

namespace listener {

void DispatchPacket(IListenerPackets& handlers, const qzPKT_HEADER& packet, uint32_t totalChannels) {
  const qzPKT_HEADER* p = &packet;
  switch (RoutePacket(packet.chid, packet.type, totalChannels)) {
    case PacketHandler::Group: handlers.ProcessPktGroup(p); break;
    case PacketHandler::Heartbeat: handlers.ProcessPktHeartbeat(p); break;
    case PacketHandler::ChanInfo: handlers.ProcessPktChanInfo(p); break;
    case PacketHandler::GroupInfo: handlers.ProcessPktGroupInfo(p); break;
    case PacketHandler::ChanSelection: handlers.ProcessPktChanSelection(p); break;
    case PacketHandler::Spike: handlers.ProcessPktSpike(p); break;
    case PacketHandler::SysInfo: handlers.ProcessPktSysInfo(p); break;
    case PacketHandler::None: break;
  }
}

instlib::client::DrainRules ListenerDrainRules() {
  instlib::client::DrainRules rules;
  rules.resyncAtCriticalLevel = false;
  rules.resyncWhenShort = false;
  return rules;
}

bool ListenerDrain::OnPacket(const qzPKT_HEADER& packet) {
  // Without a count function the total is 0, so no channel data reaches the spike handler, while
  // group and configuration packets still do.
  DispatchPacket(handlers_, packet, totalChannels_ ? totalChannels_() : 0);
  return true;
}

}  // namespace listener
