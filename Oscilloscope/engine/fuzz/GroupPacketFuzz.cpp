// libFuzzer target of the oscilloscope's reader of group packets: the input is a run of
// packets, each one length byte and that many bytes of the receive-ring slot (header and
// samples, whatever their claimed lengths), fed to an engine with both traces shown and
// the trigger armed, whose display model is drained as its render thread would.

#include "Oscilloscope/engine/ScopeEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class NullSink : public scope::ScopeEngineSink {
 public:
  void SetStateText(const char*) override {}
  void UpdateTimeBase() override {}
  void SpectrumStepReady() override {}
};

struct Rig {
  Rig() {
    display.FitToGrid(401, 301);
    display.SetTraceRange(0, 100.0f, 1.0f);
    display.SetTraceRange(1, 100.0f, 1.0f);
    display.SetPointsPerStep(40.0f, TRUE);
    engine.SetTraceSource(0, {true, 5, 3, 1});
    engine.SetTraceSource(1, {true, 1, 0, 1});
    engine.Acquisition().EnableTrace(0);
    engine.Acquisition().EnableTrace(1);
    engine.Acquisition().History(1).SetRate(500);
    engine.Acquisition().SetStepTicks(300.0f);
    engine.StartHoldoff(0);
    engine.SetTriggerDelay(-20.0f);
    display.SetTriggerLevel(10);
    engine.SetTriggerMode(scope::TriggerMode::Normal);
    engine.Acquisition().SetTraceDelay(3.0f);
  }
  scope::ScopeDisplayModel display;
  NullSink sink;
  scope::ScopeEngine engine{display, sink};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig* rig = new Rig();
  std::vector<uint32_t> slot(64);
  while (size > 0) {
    const size_t length = std::min<size_t>(data[0], size - 1);
    std::memset(slot.data(), 0, slot.size() * 4);
    std::memcpy(slot.data(), data + 1, length);
    rig->engine.ProcessPktGroup(reinterpret_cast<const qzPKT_HEADER*>(slot.data()), length);
    while (rig->display.Queues().TakeNext()) {
    }
    data += 1 + length;
    size -= 1 + length;
  }
  return 0;
}
