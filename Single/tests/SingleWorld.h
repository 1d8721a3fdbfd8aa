#pragma once
// Single's window offscreen over a test instance with a small instrument of front ends:
// packets are injected into the real receive ring and read by the window's own data
// thread and pump; its requests are read back from the global transmit ring.

#include "Single/DlgSingle.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/SmallInstrument.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace single::testing {

using instlib::testing::Packet;

class SingleWorld {
 public:
  explicit SingleWorld(uint32_t channels = 4, unsigned instanceNumber = 0) : instance(instanceNumber) {
    platform::ui::testing::TestApplication();
    for (uint32_t c = 0; c < channels; ++c) {
      qzPKT_CHANINFO& chan = instrument.Chan(instrument.AddFrontEnd());
      chan.spkopts = qzSPKOPT_EXTRACT | 0x100;
      chan.spkdispmax = 32764 / 4;  // 2047 µV
      chan.smpdispmax = 32764;
      chan.lncdispmax = 32764;
    }
    cfg()->sysinfo.spikelen = 48;
    cfg()->sysinfo.sysfreq = 30000;
    instance.SetInstrumentState(1, 3);
    app.SetArguments({"Single"});
    app.InitApp("Single");
  }
  ~SingleWorld() {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
  }

  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }

  bool Open(bool configuration = true, int channel = 1) {
    dialog = std::make_unique<CDlgSingle>(configuration, channel, instance.instance());
    if (!dialog->Create()) return false;
    dialog->ShowWindow(SW_SHOW);
    // The first paints (which start the spike windows empty) come before any packet.
    platform::ui::testing::PumpUntil([] { return false; }, 150);
    return true;
  }

  // Injects the packets and waits until the window has read them all.
  void Feed(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) instance.Inject(p);
    unsigned level = 0, pending = 1;
    TickUntil([&] {
      qzCheckRecBuffer(&level, &pending, 0);
      return pending == 0;
    });
    QCoreApplication::processEvents();
  }

  // Ticks on while the window's messages are handled, as the main program's pump does,
  // until `done` (false after a minute). One tick is not enough: a tick that comes while
  // the window's last report (a quiet quarter second) is still waiting to be handled is
  // not reported, and the packets wait for the next one.
  bool TickUntil(const std::function<bool()>& done) {
    return platform::ui::testing::PumpUntil([&] {
      instance.Tick();
      return done();
    });
  }

  // A spike of a channel (its number within instrument 1) with its unit and features.
  static Packet Spike(uint32_t channel, uint16_t unit, uint64_t time = 0, int16_t at10 = -400) {
    Packet p = instlib::testing::MakePacket(uint16_t(channel), unit, (16 + 2 * 48) / 4, {}, time);
    auto* spike = reinterpret_cast<qzPKT_SPIKE*>(p.data());
    spike->fPattern[0] = 10.0f * unit;
    spike->fPattern[1] = 5.0f;
    spike->fPattern[2] = -3.0f;
    for (int i = 0; i < 48; ++i) spike->wave[i] = int16_t(i < 10 ? -40 * i : at10 + 20 * (i - 10));
    return p;
  }
  // A periodic preview of a channel: its energy and the units of its period.
  static Packet Preview(uint32_t channel, uint32_t energy, uint32_t unitMask = 0) {
    Packet p = instlib::testing::MakePacket(uint16_t(0x8000 | channel), 2, (sizeof(qzPKT_PREVIEW) - 16) / 4);
    auto* preview = reinterpret_cast<qzPKT_PREVIEW*>(p.data());
    preview->energy = energy;
    preview->unitMask = unitMask;
    preview->spikeMin = -300;
    preview->spikeMax = 280;
    return p;
  }
  // The channel's whole record as the instrument reports it, with its type.
  Packet Report(uint32_t channel, uint16_t type) {
    qzPKT_CHANINFO record = cfg()->chaninfo[channel - 1];
    record.header.chid = 0x8000;
    record.header.type = type;
    record.header.dlen = (sizeof record - 16) / 4;
    record.header.instrument = 0;
    record.chan = channel;
    Packet p(sizeof record / 4);
    std::memcpy(p.data(), &record, sizeof record);
    return p;
  }
  // The requests of one type the window queued.
  std::vector<Packet> Sent(uint16_t type) {
    std::vector<Packet> out;
    for (const Packet& p : instance.DrainGlobal())
      if (instlib::testing::Header(p)->type == type) out.push_back(p);
    return out;
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
  COvoApp app;
  std::unique_ptr<CDlgSingle> dialog;
};

}  // namespace single::testing
