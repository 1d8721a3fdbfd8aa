#pragma once
// The display benchmark's baselines read the receive ring as a display program must
// and look at nothing but each packet's header.

#include "instlib/client/ReceiveRingReader.h"

#include <cstdint>

namespace bench {

class HeaderSink : public instlib::client::IPacketSink {
 public:
  bool OnPacket(const qzPKT_HEADER& packet) override {
    seen_ += packet.dlen;
    return true;
  }
  uint64_t Seen() const { return seen_; }

 private:
  uint64_t seen_ = 0;
};

}  // namespace bench
