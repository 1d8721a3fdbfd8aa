#pragma once
// The raster's window on a small test instrument: four front ends with spikes on (the
// first two sampled continuously in group 5), a digital and a serial input; packets
// injected into the receive ring as the main program's pump would.

#include "Raster/MainFrame.h"
#include "Raster/RasterResource.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

namespace raster::testing {

using instlib::testing::Packet;

inline Packet SpikePacket(uint32_t channel, uint16_t unit) {
  return instlib::testing::MakePacket(uint16_t(channel), unit, 4, {}, 0, 0);
}
inline Packet HeartbeatPacket() { return instlib::testing::MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, 0, 0); }
// Group 5 samples of the two sampled channels.
inline Packet GroupPacket(int16_t first, int16_t second) {
  const uint32_t word = uint32_t(uint16_t(first)) | uint32_t(uint16_t(second)) << 16;
  return instlib::testing::MakePacket(0, 5, 1, {word}, 0, 0);
}

class RasterWorld {
 public:
  RasterWorld() {
    platform::ui::testing::TestApplication();
    for (int c = 0; c < 4; ++c) {
      const uint32_t channel = instrument.AddFrontEnd();
      qzPKT_CHANINFO& record = instrument.Chan(channel);
      record.spkopts = qzSPKOPT_EXTRACT;
      record.ainpcaps |= qzAINP_SAMPLING;
      record.smpgroup = c < 2 ? 5 : 0;
      record.smpdispmax = 8191;
      std::snprintf(record.label, sizeof record.label, "elec%03d", c + 1);
    }
    digital = instrument.AddDigitalInput();
    instrument.Chan(digital).dinpopts = 0x1;
    serial = instrument.AddSerialInput();
    instrument.Chan(serial).dinpopts = 0x1;
    qzPKT_GROUPINFO& group = cfg()->groupinfo[0][4];
    group.header.chid = qzCHID_CONFIG;
    group.header.type = qzTYPE_GROUPINFO_REPORT;
    group.header.dlen = uint16_t((sizeof group - qzPKT_HEADER_SIZE) / 4);
    group.proc = 1;
    group.group = 5;
    group.period = 30;
    group.length = 2;
    group.list[0] = 1;
    group.list[1] = 2;
    app.SetArguments({"Raster"});
    app.InitApp("Raster");
    RegisterRasterStrings();
    frame = std::make_unique<CMainFrame>(0, std::vector<std::string>{"Raster"});
  }
  ~RasterWorld() {
    if (frame && frame->IsWindow()) frame->DestroyWindow();
  }

  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }
  bool Open(int width = 900, int height = 500) {
    if (!frame->CreateFrame()) return false;
    frame->MoveWindow(0, 0, width, height);
    frame->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    return true;
  }
  CRasterView& View() { return *frame->GetView(); }
  RasterModel& Model() { return View().Model(); }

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
  void Heartbeats(int count) { Feed(std::vector<Packet>(size_t(count), HeartbeatPacket())); }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // A pixel of the view's kept image.
  uint32_t Pixel(int x, int y) { return View().Surface().Pixel(x, y); }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  uint32_t digital = 0, serial = 0;
  COvoApp app;
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace raster::testing
