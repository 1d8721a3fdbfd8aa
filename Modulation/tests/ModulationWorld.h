#pragma once
// The modulation program's window on a small test instrument: front ends with sorted
// units defined, spikes and heartbeats injected into the receive ring as the main
// program's pump would, and the frame made as the program makes it.

#include "Modulation/MainFrame.h"
#include "Modulation/ModulationResource.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace modulation::testing {

using instlib::testing::Packet;

inline Packet Spike(uint32_t channel, uint16_t unit, uint8_t instrument = 0) {
  qzPKT_SPIKE spike{};
  spike.header.chid = uint16_t(channel);
  spike.header.type = unit;
  spike.header.dlen = qzSpikeDlen(48);
  spike.header.instrument = instrument;
  const auto* words = reinterpret_cast<const uint32_t*>(&spike);
  return Packet(words, words + qzPKT_HEADER_WORDS + spike.header.dlen);
}

inline Packet Heartbeat(uint8_t instrument = 0) {
  return instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, 0, instrument);
}

class ModulationWorld {
 public:
  // `channels` front ends; unit 1 defined on the first `sorted` of them.
  explicit ModulationWorld(uint32_t channels = 6, uint32_t sorted = 5) {
    platform::ui::testing::TestApplication();
    for (uint32_t c = 0; c < channels; ++c) instrument.Chan(instrument.AddFrontEnd()).spkopts = qzSPKOPT_EXTRACT;
    for (uint32_t c = 1; c <= sorted; ++c) DefineUnit(c, 1);
    app.SetArguments({"Modulation"});
    app.InitApp("Modulation");
    RegisterModulationStrings();
    frame = std::make_unique<CMainFrame>();
  }
  ~ModulationWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  void DefineUnit(uint32_t channel, uint32_t unit) {
    qzMANUALUNITMAPPING& m = instrument.Chan(channel).unitmapping[unit - 1];
    m.nOverride = int16_t(unit - 1);
    m.valid = 1;
  }

  bool Open() {
    if (!frame->CreateFrame()) return false;
    frame->ShowWindow(SW_SHOW);
    return true;
  }
  CViewModulation& View() { return *frame->GetView(); }
  CSizingListCtrl& List() { return View().List(); }
  QTreeWidget* ListWidget() { return dynamic_cast<QTreeWidget*>(List().GetWidget()); }
  std::string Cell(int row, int column) { return std::string(List().GetItemText(row, column)); }
  std::string Index() { return std::string(frame->GetIndexCounter().GetWindowText()); }
  std::string Seconds() { return std::string(frame->GetSecondsCounter().GetWindowText()); }

  // Injects the packets and waits until the view has read them all.
  void Feed(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) instance.Inject(p);
    instance.Tick();
    unsigned level = 0, pending = 1;
    platform::ui::testing::PumpUntil([&] {
      instance.Tick();
      qzCheckRecBuffer(&level, &pending, 0);
      return pending == 0;
    });
    QCoreApplication::processEvents();
  }
  // One slot of the current timing with `spikes` spikes of each of the units first.
  void Slot(const std::vector<std::pair<uint32_t, uint16_t>>& units, int spikes) {
    std::vector<Packet> packets;
    for (int i = 0; i < spikes; ++i)
      for (const auto& [channel, unit] : units) packets.push_back(Spike(channel, unit));
    for (int h = 0; h < View().Slots().Timing().heartbeatsPerSlot; ++h) packets.push_back(Heartbeat());
    Feed(packets);
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace modulation::testing
