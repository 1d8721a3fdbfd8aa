// Any bytes as a stream of packets into the crosstalk view's intake: byte 0 picks the
// simulator (bit 0) and whether a collection runs (bit 1), then each packet is a 2-byte
// length followed by that many bytes (cut at the end of the input), handed over in a
// buffer of exactly that size. Every cell is calculated at the end.
#include "Crosstalk/core/CrosstalkMeasurement.h"

#include <cstdlib>
#include <vector>

namespace {

class QuietWindow : public crosstalk::ICrosstalkWindow {
 public:
  void CellResultChanged(uint32_t) override {}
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
  if (size < 1) return 0;
  constexpr uint32_t kChannels = 16;
  QuietWindow window;
  crosstalk::CrosstalkMeasurement measurement(grid::SingleInstrumentChannels(kChannels), (data[0] & 1) != 0, window);
  std::vector<grid::GridPos> positions(kChannels);
  for (uint32_t i = 0; i < kChannels; ++i) positions[i] = {int32_t(i % 4), int32_t(i / 4)};
  measurement.SetPositions(positions);
  if (data[0] & 2) measurement.StartCollection();
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    length = std::min(length, size - at);
    std::vector<uint8_t> packet(data + at, data + at + length);
    measurement.HandlePacket(packet.data(), packet.size());
    at += length;
  }
  for (uint32_t index = 0; index < kChannels; ++index) {
    if (measurement.CellAt(index)->Samples().size() > crosstalk::kMaxCellSamples) std::abort();
    measurement.CalculateChannel(index);
  }
  return 0;
}
