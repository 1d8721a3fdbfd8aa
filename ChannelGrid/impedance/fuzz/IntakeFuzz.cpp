// Any bytes as a stream of packets into the impedance view's intake: byte 0 picks the
// mode (bit 0 patient cable, bit 1 special, bit 2 simulator), byte 1 the measurement
// state, then each packet is a 2-byte length followed by that many bytes (cut at the
// end of the input), handed over in a buffer of exactly that size.
#include "ChannelGrid/impedance/ImpedanceMeasurement.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class QuietWindow : public impedance::IMeasurementWindow {
 public:
  void PostCollectionDone(uint32_t) override {}
  void StartRearmTimer(uint32_t) override {}
  void CellValuesChanged(uint32_t) override {}
  void CellConstantsChanged(uint32_t) override {}
  void CellLabelChanged(uint32_t, const std::string& label) override {
    if (label.size() > 16) std::abort();
  }
  void ReportLoadLevel(unsigned) override {}
  void ApplySelection(const void*, std::size_t) override {}
  void MapAnnounced(const std::string&) override {}
  void MainProgramGone() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const impedance::MeasurementSetup setup{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0, false};
  QuietWindow window;
  impedance::ImpedanceMeasurement measurement(grid::SingleInstrumentChannels(16), setup, window);
  measurement.SetState(data[1] % 3);
  size_t at = 2;
  while (at + 2 <= size) {
    size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    length = std::min(length, size - at);
    std::vector<uint8_t> packet(data + at, data + at + length);
    measurement.HandlePacket(packet.data(), packet.size());
    at += length;
  }
  for (uint32_t channel = 1; channel <= 16; ++channel)
    if (measurement.Cell(channel)->Samples().size() > impedance::kMaxCellSamples) std::abort();
  return 0;
}
