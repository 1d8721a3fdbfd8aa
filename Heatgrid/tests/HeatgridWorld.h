#pragma once
// The rate map's dialog on a test instance: one running instrument of 96 front-end
// channels and 12 analog inputs (108 channels), spikes and clock heartbeats injected as
// the main program's pump would write them.

#include "ChannelGrid/impedance/tests/MeasurementTesting.h"
#include "Heatgrid/HeatgridDlg.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/ui/testing/UiTest.h"

#include <memory>

namespace heatgrid::testing {

using platform::ui::testing::PumpUntil;

struct HeatgridWorld {
  HeatgridWorld() {
    platform::ui::testing::TestApplication();
    instruments.Add(1, 96, 12);
    app.SetArguments({"Heatgrid"});
    app.InitApp("Heatgrid");
  }
  ~HeatgridWorld() {
    if (dialog && dialog->IsWindow()) dialog->DestroyWindow();
  }

  CHeatgridDlg& Open() {
    dialog = std::make_unique<CHeatgridDlg>(app);
    dialog->Create();
    return *dialog;
  }

  // `spikes[c]` packets of channel c + 1, then ten clock heartbeats: one update interval.
  void Interval(const std::vector<uint32_t>& spikes) {
    for (uint32_t c = 0; c < spikes.size(); ++c)
      for (uint32_t k = 0; k < spikes[c]; ++k) instance.Inject(instlib::testing::MakePacket(uint16_t(c + 1), 1, 4));
    for (int k = 0; k < 10; ++k) instance.Inject(instlib::testing::MakePacket(0x8000, qzTYPE_HEARTBEAT, 0));
    instance.Tick();
  }
  // Intervals until channel `index`'s rate has passed `rate`.
  bool RateReaches(uint32_t index, double rate, const std::vector<uint32_t>& spikes) {
    return PumpUntil([&] {
      if (dialog->Rates().Rates()[index] > rate) return true;
      Interval(spikes);
      return false;
    });
  }

  instlib::testing::TestInstance instance;
  impedance::testing::StoredInstruments instruments{instance};
  COvoApp app;
  std::unique_ptr<CHeatgridDlg> dialog;
};

}  // namespace heatgrid::testing
