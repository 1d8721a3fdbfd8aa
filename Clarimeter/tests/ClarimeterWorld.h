#pragma once
// The signal-to-noise program's window on a small test instrument: front ends with
// sorted units defined, spikes and heartbeats injected into the receive ring as the main
// program's pump would, and the frame made as the program makes it.

#include "Clarimeter/ClarimeterResource.h"
#include "Clarimeter/MainFrame.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace clarimeter::testing {

using instlib::testing::Packet;

// A spike of `unit` on `channel` whose 48 samples are `first`, then `step` more each.
inline Packet Spike(uint32_t channel, uint16_t unit, int16_t first, int16_t step, uint8_t instrument = 0) {
  qzPKT_SPIKE spike{};
  spike.header.chid = uint16_t(channel);
  spike.header.type = unit;
  spike.header.dlen = qzSpikeDlen(48);
  spike.header.instrument = instrument;
  for (int i = 0; i < 48; ++i) spike.wave[i] = int16_t(first + step * i);
  const auto* words = reinterpret_cast<const uint32_t*>(&spike);
  return Packet(words, words + qzPKT_HEADER_WORDS + spike.header.dlen);
}

inline Packet Heartbeat(uint8_t instrument = 0) {
  return instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, 0, instrument);
}

class ClarimeterWorld {
 public:
  // `channels` front ends; unit 1 defined on the first `sorted` of them.
  explicit ClarimeterWorld(uint32_t channels = 6, uint32_t sorted = 5, bool background = false) {
    platform::ui::testing::TestApplication();
    for (uint32_t c = 0; c < channels; ++c) instrument.Chan(instrument.AddFrontEnd()).spkopts = qzSPKOPT_EXTRACT;
    for (uint32_t c = 1; c <= sorted; ++c) DefineUnit(c, 1);
    cfg()->sysinfo.spikelen = 48;
    app.SetArguments({"Clarimeter"});
    app.InitApp("Clarimeter");
    RegisterClarimeterStrings();
    frame = std::make_unique<CMainFrame>(background);
  }
  ~ClarimeterWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }
  void DefineUnit(uint32_t channel, uint32_t unit) {
    qzMANUALUNITMAPPING& m = instrument.Chan(channel).unitmapping[unit - 1];
    m.nOverride = int16_t(unit - 1);
    m.valid = 1;
  }

  bool Open() {
    if (!frame->CreateFrame()) return false;
    if (!frame->GetView()->Background()) frame->ShowWindow(SW_SHOW);
    return true;
  }
  CViewClarimeter& View() { return *frame->GetView(); }
  CSizingListCtrl& List() { return View().List(); }
  QTreeWidget* ListWidget() { return dynamic_cast<QTreeWidget*>(List().GetWidget()); }
  std::string Cell(int row, int column) { return std::string(List().GetItemText(row, column)); }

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
  void Heartbeats(int count) {
    std::vector<Packet> beats(size_t(count), Heartbeat());
    Feed(beats);
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace clarimeter::testing
