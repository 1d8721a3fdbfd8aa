// Any bytes as one packet of the receive ring, which holds a packet's header and its
// dlen words and no more, handed to Single's pump on the shown channel 7 of instrument 1,
// with a hoop drag classifying locally: nothing is read beyond the packet, and every unit
// the displays get is 0..5, 255 or the instrument's own.
#include "Single/core/SinglePump.h"
#include "Single/display/core/SpikeSelection.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads every byte the pump hands over, so that a reference beyond the packet is seen.
struct ReadingView : single::ISingleView {
  uint32_t sum = 0;
  void Touch(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
  }
  uint32_t AllUnitsDrawnCount() override { return sum & 0xFF; }
  void RestartAllUnitsWindow() override {}
  void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t unit) override {
    if (window < 0 || window > 5 || (window > 0 && uint32_t(window) != unit)) std::abort();
    Touch(spike.wave, size_t(display::ReadableSamples(spike, 128)) * 2);
  }
  void AddInterval(int unit, uint64_t) override {
    if (unit < 1 || unit > 5) std::abort();
  }
  void AddFeaturePoint(const float pattern[3], uint32_t) override { Touch(pattern, 12); }
  void ClearIdleWindow(int window) override {
    if (window < 0 || window > 5) std::abort();
  }
  bool StripShowsThreshold() override { return true; }
  void SetStripThreshold(int32_t) override {}
  void SetWaveformsCollected(uint32_t) override {}
  void AddPreview(const qzPKT_PREVIEW& preview, bool) override { Touch(&preview, 48); }
  void SetDistribution(double, int32_t, int32_t) override {}
  void AddLncPreview(const qzPKT_LNC_PREVIEW& preview) override { Touch(&preview, sizeof preview); }
  void ShowLineFrequency(const std::string&) override {}
  bool RmsCancelled() override { return false; }
  void RmsStep() override {}
  void RmsFinished(double) override {}
  void RequestPreviews() override {}
  void RefreshUnitMarks() override {}
  void EchoChannelReport(const qzPKT_CHANINFO& report, uint32_t) override { Touch(&report, sizeof report); }
  void ScheduleChannelListRebuild() override {}
  void FollowSelection(uint32_t) override {}
  void UpdateNoiseBoundary(const float centre[3], const float axes[3][3]) override {
    Touch(centre, 12);
    Touch(axes, 36);
  }
  void ShowSpikeLengthReport(const std::string&) override {}
  void ReloadSpikeOptionsLater() override {}
  void SetBasisWaveforms(const float* interleaved) override { Touch(interleaved, 128 * 3 * 4); }
  void SetBasisPending() override {}
  void OnFilterReport() override {}
  void RecordingCheck() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(qzPKT_HEADER)) return 0;
  qzPKT_HEADER header;
  std::memcpy(&header, data, sizeof header);
  header.dlen = uint16_t(std::min<size_t>(header.dlen, (size - sizeof header) / 4));
  std::vector<uint8_t> packet(sizeof header + 4u * header.dlen);
  std::memcpy(packet.data(), data, packet.size());
  std::memcpy(packet.data(), &header, sizeof header);

  static display::HoopTable hoops = [] {
    display::HoopTable table{};
    for (int u = 0; u < 5; ++u) table[size_t(u)][0] = {1, int16_t(u * 40 - 20), -2000, 2000};
    return table;
  }();
  ReadingView view;
  single::SinglePump pump(view);
  pump.SwitchTo({7, 0, 7});
  pump.filter = {0xFFFFFFFFu, true};
  pump.hoops = &hoops;
  pump.hoopEditing = (size & 1) != 0;
  pump.showsRawLnc = true;
  pump.StartRmsEstimate();
  pump.OnPacket(*reinterpret_cast<const qzPKT_HEADER*>(packet.data()));
  return 0;
}
