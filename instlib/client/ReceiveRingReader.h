#pragma once
// The one reader of the receive ring for client programs: what a program does when its
// data thread reports new packets. One Drain hands at most the packets that were
// pending when it began, and never more than the budget (5000), to a sink, so the
// program's window stays responsive however high the load:
//
//   class Pump : public instlib::client::IPacketSink {
//     bool OnPacket(const qzPKT_HEADER& packet) override { ...; return true; }
//   };
//   instlib::client::ReceiveRingReader reader;          // the usual rules
//   const auto result = reader.Drain(pump);              // on each "new packets" report
//
// Where the reader fell behind it is moved to the writer (the backlog is skipped):
// - an overrun (the writer came round onto unread packets; the library has already
//   moved the reader) reads nothing in that drain, unless `readOnAfterOverrun`;
// - level 3 (three quarters of the ring or more behind) skips to the writer and reads
//   nothing, when `resyncAtCriticalLevel`;
// - a packet missing before the pending count was reached (the writer overtook the
//   reader while it read) skips to the writer, when `resyncWhenShort`.
// A packet handed to the sink lies inside the ring: it is valid during OnPacket only.

#include "instlib/qzPacket.h"

#include <cstdint>

namespace instlib::client {

constexpr unsigned kPacketsPerDrain = 5000;

struct DrainResult;

class IPacketSink {
 public:
  virtual ~IPacketSink() = default;
  // One packet of the ring, in order. False ends the drain after this packet.
  virtual bool OnPacket(const qzPKT_HEADER& packet) = 0;
  // Called once per drain after the ring was checked (and the reader moved as the rules
  // say), before any packet is read; false reads nothing in this drain (a recorder that
  // restarts at the critical level, or that starts a recording first).
  virtual bool OnDrainBegins(const DrainResult& /*plan*/) { return true; }
};

struct DrainRules {
  unsigned budget = kPacketsPerDrain;
  bool resyncAtCriticalLevel = true;
  bool resyncWhenShort = true;
  // After an overrun, read what the writer publishes from there on, within the budget.
  bool readOnAfterOverrun = false;
};

struct DrainResult {
  int check = 0;          // qzCheckRecBuffer's result: 0, 1 not open, 12 overrun
  unsigned level = 0;     // the ring level (0..3) the drain began at
  unsigned pending = 0;   // packets not yet read when it began (0 after an overrun)
  unsigned read = 0;      // packets handed to the sink
  bool resynced = false;  // the reader was moved to the writer (also by an overrun)
  bool stopped = false;   // the sink ended the drain
  bool declined = false;  // the sink read nothing in this drain (OnDrainBegins)
};

class ReceiveRingReader {
 public:
  explicit ReceiveRingReader(DrainRules rules = {}, unsigned instance = 0) : rules_(rules), instance_(instance) {}

  DrainResult Drain(IPacketSink& sink);

  // The highest ring level any drain began at (programs show it as the load).
  unsigned HighestLevel() const { return highestLevel_; }
  const DrainRules& Rules() const { return rules_; }

 private:
  // How many packets this drain may read, and whether the reader skips instead.
  unsigned PlanDrain(DrainResult& result);
  void ReadPackets(IPacketSink& sink, unsigned count, DrainResult& result);

  DrainRules rules_;
  unsigned instance_;
  unsigned highestLevel_ = 0;
};

}  // namespace instlib::client
