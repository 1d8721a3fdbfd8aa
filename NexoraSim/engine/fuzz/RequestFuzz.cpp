// Requests from any program of the PC against the simulated instrument: the input is a
// run of packets end to end (each as long as its dlen says, cut at the input's end),
// with a generator tick after every packet. Whatever arrives, every packet that the
// instrument sends is whole and no longer than its output allows.

#include "NexoraSim/engine/Instrument.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void DrainChecked(Instrument& instrument, std::vector<uint8_t>& scratch) {
  while (uint32_t bytes = instrument.PopOutput(scratch.data())) {
    qzPKT_HEADER header;
    std::memcpy(&header, scratch.data(), sizeof header);
    if (bytes != qzPacketBytes(header) || bytes > OutputRing::kMaxPacket) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instrument instrument;
  static std::vector<uint8_t> scratch(OutputRing::kMaxPacket);
  instrument.Open();
  instrument.Random().Seed(1);
  alignas(8) uint8_t packet[qzMAX_PACKET_BYTES];
  while (size >= sizeof(qzPKT_HEADER)) {
    qzPKT_HEADER header;
    std::memcpy(&header, data, sizeof header);
    const size_t bytes = std::min<size_t>({qzPacketBytes(header), size, sizeof packet});
    std::memset(packet, 0, sizeof packet);
    std::memcpy(packet, data, bytes);
    reinterpret_cast<qzPKT_HEADER*>(packet)->dlen = static_cast<uint16_t>((bytes - sizeof header) / 4);
    instrument.HandleRequest(packet);
    instrument.GenerateTick();
    DrainChecked(instrument, scratch);
    data += bytes;
    size -= bytes;
  }
  return 0;
}
