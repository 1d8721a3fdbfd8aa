#pragma once
// An instance of the suite created for one test, in a private namespace, with the
// pump's side of every ring in the test's hands: inject packets into the receive ring
// as the pump would, end a tick, and drain the transmit rings.
//
//   instlib::testing::TestInstance instance;            // creates instance 0
//   instance.Inject(instlib::testing::MakePacket(0x8000, qzTYPE_SYSINFO_REPORT, 6));
//   instance.Tick();
//   auto sent = instance.DrainGlobal();
//
// A second real process against the same instance: instlib/testing/ChildProcess.h.

#include "instlib/qzInstance.h"
#include "instlib/qzPacket.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace instlib::testing {

// A packet as words (header first).
using Packet = std::vector<uint32_t>;

// A packet of `dlen` payload words; the payload words are `payload` followed by zeros.
Packet MakePacket(uint16_t chid, uint16_t type, uint16_t dlen, std::initializer_list<uint32_t> payload = {},
                  uint64_t time = 0, uint8_t instrument = 0);
inline const qzPKT_HEADER* Header(const Packet& p) { return reinterpret_cast<const qzPKT_HEADER*>(p.data()); }
inline qzPKT_HEADER* Header(Packet& p) { return reinterpret_cast<qzPKT_HEADER*>(p.data()); }
// The packet at `header`, copied (length from its dlen).
Packet CopyPacket(const qzPKT_HEADER* header);

// The packets waiting in the global transmit ring of an open instance, read from its
// consumer's place on without taking them, from any process attached to it. For a test
// beside a real main program, whose pump must be held still meanwhile (SIGSTOP).
std::vector<Packet> PeekGlobalRing(unsigned instance);

class TestInstance {
 public:
  // Sets up a TestEnvironment and creates `instance` as its main program would.
  explicit TestInstance(unsigned instance = 0);
  ~TestInstance();
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  unsigned instance() const { return instance_; }
  const qzSlotViews& views() const { return *views_; }
  platform::testing::TestEnvironment& environment() { return env_; }

  // Writes packets into the receive ring (the pump's order of publication).
  void Inject(const Packet& packet);
  void Inject(const qzPKT_HEADER* packet);
  // Ends a tick: every waiting program wakes up.
  void Tick();
  // Everything published in the global / local transmit ring, in order.
  std::vector<Packet> DrainGlobal();
  std::vector<Packet> DrainLocal();
  // Marks instruments 1..3 with their state word (3 = running).
  void SetInstrumentState(unsigned instrument, uint32_t state);

 private:
  platform::testing::TestEnvironment env_;
  unsigned instance_;
  const qzSlotViews* views_ = nullptr;
};

}  // namespace instlib::testing
