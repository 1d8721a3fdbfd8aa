/*
 * Gives tests an attached instance and packets held as word vectors. The constructor opens the
 * instance and keeps its views, and the destructor closes it. Packets go in through Inject and
 * come out through the drains, which consume them, whereas PeekGlobalRing walks the transmit ring
 * and leaves it unchanged.
 */
#include "instlib/testing/TestInstance.h"

#include "instlib/qzRings.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/Log.h"

#include <cstdlib>
#include <cstring>

namespace instlib::testing {

// dlen alone fixes the size: with dlen 2, a one-word payload leaves the second word 0, and a third
// payload word is dropped.
Packet MakePacket(uint16_t chid, uint16_t type, uint16_t dlen, std::initializer_list<uint32_t> payload, uint64_t time,
                  uint8_t instrument) {
  Packet p(qzPKT_HEADER_WORDS + dlen, 0);
  qzPKT_HEADER* h = Header(p);
  h->time = time;
  h->chid = chid;
  h->type = type;
  h->dlen = dlen;
  h->instrument = instrument;
  size_t i = qzPKT_HEADER_WORDS;
  for (uint32_t word : payload)
    if (i < p.size()) p[i++] = word;
  return p;
}

// The result owns its words, so it stays valid after the memory behind `header` is reused. The
// header's dlen must already be trustworthy, since it sets how much is read.
Packet CopyPacket(const qzPKT_HEADER* header) {
  const auto* words = reinterpret_cast<const uint32_t*>(header);
  return Packet(words, words + qzPKT_HEADER_WORDS + header->dlen);
}

std::vector<Packet> PeekGlobalRing(unsigned instance) {
  std::vector<Packet> packets;
  const qzSlotViews* views = qzGetSlotViews(instance);
  if (!views) return packets;
  const uint8_t* ring = views->xmtGlobal;
  constexpr uint32_t length = qzXMT_GLOBAL_LENGTH_WORDS;
  constexpr uint32_t lastStart = length - qzXMT_MARGIN_WORDS;
  // The head is read once, so packets queued during the walk are not listed.
  const uint32_t head = platform::LoadAcquire(platform::WordAt(ring, qzXMT_HEAD));
  // Published packets lie end to end from the tail; one that ends beyond the last start
  // index is followed by the one at 0.
  uint32_t at = platform::LoadAcquire(platform::WordAt(ring, qzXMT_TAIL));
  while (at != head && at <= lastStart && head <= lastStart) {
    const auto* slot = reinterpret_cast<const uint32_t*>(ring + qzXMT_DATA + size_t(at) * 4);
    // The acquire load pairs with the writer's release publication: the length and payload are
    // read only after the first word shows them complete.
    const uint32_t first = platform::LoadAcquire(slot);
    if (first == 0 || first == qzXMT_DROPPED_MARK) break;  // reserved, not (or no longer) published
    const auto* header = reinterpret_cast<const qzPKT_HEADER*>(slot);
    const uint32_t words = qzPKT_HEADER_WORDS + header->dlen;
    // The length comes from shared memory, so it is checked before CopyPacket reads that many
    // words.
    if (words > qzMAX_PACKET_WORDS || uint64_t(at) + words > length) break;
    packets.push_back(CopyPacket(header));
    at += words;
    // The last start index is 72600002 - 14521 = 72585481. A 10-word packet at 72585480 ends at
    // 72585490, so the next one is at 0.
    if (at > lastStart) at = 0;
  }
  return packets;
}

TestInstance::TestInstance(unsigned instance) : instance_(instance) {
  const int result = qzOpen(1, instance);
  views_ = qzGetSlotViews(instance);
  // The other methods rely on an open instance, so a failed setup ends the process at once.
  if (result != 0 || !views_) {
    platform::LogError("TestInstance", "qzOpen(1, %u) failed with %d", instance, result);
    std::abort();
  }
}

TestInstance::~TestInstance() { qzClose(1, instance_); }

void TestInstance::Inject(const Packet& packet) { Inject(Header(packet)); }

void TestInstance::Inject(const qzPKT_HEADER* packet) { qzWriteRecPacket(packet, instance_); }

void TestInstance::Tick() { qzPulseSignalEvent(instance_); }

std::vector<Packet> TestInstance::DrainGlobal() {
  std::vector<Packet> packets;
  while (const qzPKT_HEADER* p = qzTakeGlobalPacket(instance_)) packets.push_back(CopyPacket(p));
  return packets;
}

std::vector<Packet> TestInstance::DrainLocal() {
  std::vector<Packet> packets;
  while (const qzPKT_HEADER* p = qzTakeLocalPacket(instance_)) packets.push_back(CopyPacket(p));
  return packets;
}

void TestInstance::SetInstrumentState(unsigned instrument, uint32_t state) {
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(views_->status);
  // Instruments count from 1: instrument 1 is element 0, and 0 must not be passed.
  platform::StoreRelease(&status->instrumentState[instrument - 1], state);
}

}  // namespace instlib::testing
