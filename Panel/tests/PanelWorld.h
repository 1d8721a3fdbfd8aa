#pragma once
// The spike panel's window on a small test instrument: six front ends with spike
// extraction on (channel 3 off), the first four in a 2 x 3 default grid, spikes of 8
// samples; packets injected into the receive ring as the main program's pump would.

#include "Panel/MainFrame.h"
#include "Panel/PanelResource.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "instlib/qzSystemRecords.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <QCoreApplication>
#include <QImage>

#include <cstring>
#include <memory>

namespace panel::testing {

using instlib::testing::Packet;

constexpr uint32_t kSpikeLength = 8;
constexpr int32_t kDispMax = 200;

// A spike of `channel` and `unit` with the given samples (at most the spike length).
inline Packet SpikePacket(uint32_t channel, uint16_t unit, std::vector<int16_t> samples) {
  samples.resize(kSpikeLength, 0);
  Packet packet = instlib::testing::MakePacket(uint16_t(channel), unit, uint16_t(4 + kSpikeLength / 2));
  std::memcpy(reinterpret_cast<uint8_t*>(packet.data()) + 32, samples.data(), 2 * samples.size());
  return packet;
}
inline Packet HeartbeatPacket() { return instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0); }

class PanelWorld {
 public:
  explicit PanelWorld(int frontEnds = 6) {
    platform::ui::testing::TestApplication();
    for (int c = 0; c < frontEnds; ++c) {
      const uint32_t channel = instrument.AddFrontEnd();
      qzPKT_CHANINFO& record = instrument.Chan(channel);
      record.spkopts = c == 2 ? 0 : qzSPKOPT_EXTRACT;
      record.spkdispmax = kDispMax;
      std::snprintf(record.label, sizeof record.label, "elec%03d", c + 1);
    }
    cfg()->colorTable = qzDefaultColorTable;
    qzPKT_SYSINFO& info = cfg()->sysinfo;
    info.header.chid = qzCHID_CONFIG;
    info.header.type = qzTYPE_SYSINFO_REPORT;
    info.header.dlen = uint16_t((sizeof info - qzPKT_HEADER_SIZE) / 4);
    info.sysfreq = 30000;
    info.spikelen = kSpikeLength;
    app.SetArguments({"Panel"});
    app.InitApp("Panel");
    RegisterPanelStrings();
    frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Panel"});
  }
  ~PanelWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }
  bool Open(int width = 640, int height = 480) {
    if (!frame->CreateFrame()) return false;
    frame->MoveWindow(0, 0, width, height);
    frame->ShowWindow(SW_SHOW);
    Settle();
    return true;
  }
  CPanelView& View() { return *frame->GetView(); }

  // Injects the packets and waits until the view has read them all and drawn their spikes.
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
    platform::ui::testing::PumpUntil([&] { return !frame->GetView() || !View().SpikesAwaitFrame(); });
  }
  // Lets every pending repaint happen (a repaint empties a cell).
  void Settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }
  void Heartbeats(int count) { Feed(std::vector<Packet>(size_t(count), HeartbeatPacket())); }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  QImage CellImage(uint32_t channel) { return View().Cell(channel - 1)->GetPaintedImage(); }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

// How many pixels of an image have the colour (0x00BBGGRR).
inline int CountColour(const QImage& image, uint32_t colour) {
  const QColor wanted(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == wanted.rgb()) ++count;
  return count;
}

}  // namespace panel::testing
