// Any bytes as a stream of packets into the panel's intake: byte 0 sets the spike length
// (0..63), byte 1 the cells' display maximum; then each packet is a 2-byte length followed
// by that many bytes (cut at the end of the input), handed over in a buffer of exactly
// that size. Spikes are plotted on a cell and the magnified picture, selections applied
// to a grid, so a read past a packet's bytes shows.
#include "ChannelGrid/core/GridModel.h"
#include "ChannelGrid/core/SelectionPackets.h"
#include "Panel/core/PanelIntake.h"
#include "Panel/core/SpikeScaling.h"

#include <cstdlib>
#include <vector>

namespace {

class PlottingHost : public panel::IPanelHost {
 public:
  PlottingHost(uint32_t length, int32_t dispMax) : model(grid::SingleInstrumentChannels(16)) {
    cell.Resize(40, 30);
    cell.SetSpikeScale(length, dispMax);
    cell.SetMagnifiedScale(dispMax, 98, (195 << 16) / int32_t(length < 2 ? 2 : length));
  }
  void DrawSpike(uint32_t, const void* packet, std::size_t size) override {
    for (const panel::PlotPoint& p : cell.Plot(packet, size))
      if (p.y < 2 || p.y > 28) std::abort();
    cell.PlotMagnified(packet, size, panel::FrameFor(200));
  }
  void ClearCells() override {}
  void ReportLoad(unsigned) override {}
  void LogCriticalLoad() override {}
  void ChannelScaleChanged(uint32_t, int32_t dispMax) override { cell.SetSpikeScale(cell.Length(), dispMax); }
  void UpdateScaleDisplay() override {}
  void ChannelEnabled(uint32_t, bool) override {}
  void ChannelLabel(uint32_t, const std::string& label) override {
    if (label.size() > 16) std::abort();
  }
  void ChannelNTrode(uint32_t, uint32_t) override {}
  void ApplySelection(const void* packet, std::size_t size) override { grid::ApplySelectionPacket(model, packet, size); }
  void SpikeLengthChanged(uint32_t length) override { cell.SetSpikeScale(length, cell.DispMax()); }
  void MapAnnounced(const std::string& name) override {
    if (name.size() > 512) std::abort();
  }
  void MainProgramGone() override {}

  panel::SpikeScaling cell;
  grid::GridModel model;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  PlottingHost host(data[0] & 63, int32_t(data[1]));
  panel::PanelIntake intake(grid::SingleInstrumentChannels(16), {}, {}, 0, host);
  size_t at = 2;
  while (at + 2 <= size) {
    size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    length = std::min(length, size - at);
    std::vector<uint8_t> packet(data + at, data + at + length);
    intake.HandlePacket(packet.data(), packet.size());
    at += length;
  }
  return 0;
}
