#pragma once
// The packet handlers of a listener view and the drain that feeds them: on each "new
// packets" report of the data thread the view drains at most 5000 packets of the receive
// ring and hands each one to the handler its channel id and type choose (PacketRoute.h).
// After an overrun a drain reads nothing; the next one reads on from the writer.
//
// Each handler gets the whole packet as it lies in the ring (header and payload), valid
// only during the call. The base versions do nothing.

#include "ListenerView/core/PacketRoute.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzPacket.h"

#include <functional>

namespace listener {

class IListenerPackets {
 public:
  virtual ~IListenerPackets() = default;
  virtual void ProcessPktGroup(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktHeartbeat(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktChanInfo(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktGroupInfo(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktChanSelection(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktSpike(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktSysInfo(const qzPKT_HEADER* /*packet*/) {}
};

// Calls the handler that RoutePacket chooses.
void DispatchPacket(IListenerPackets& handlers, const qzPKT_HEADER& packet, uint32_t totalChannels);

// The drain rules of a listener view: the budget of 5000, and after an overrun nothing
// read until the next drain; no other skipping.
instlib::client::DrainRules ListenerDrainRules();

// One drain of the ring into the handlers. The total channel count is read at each
// packet (a system report may change it while the drain runs).
class ListenerDrain : public instlib::client::IPacketSink {
 public:
  using TotalChannels = std::function<uint32_t()>;
  ListenerDrain(IListenerPackets& handlers, TotalChannels totalChannels)
      : handlers_(handlers), totalChannels_(std::move(totalChannels)) {}
  bool OnPacket(const qzPKT_HEADER& packet) override;

 private:
  IListenerPackets& handlers_;
  TotalChannels totalChannels_;
};

}  // namespace listener
