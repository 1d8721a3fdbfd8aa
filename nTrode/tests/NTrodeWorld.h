#pragma once
// NTrode's window offscreen (or on a real X display) over a test instance with eight
// front ends: a tetrode (n-trode 1, channels 1 to 4) and a stereotrode (n-trode 2,
// channels 5 and 6). Packets go into the real receive ring and are read by the window's
// own data thread and pump; its requests are read back from the transmit rings.

#include "instlib/app/OvoApp.h"
#include "nTrode/DlgNTrode.h"
#include "nTrode/core/tests/NTrodeInstrument.h"
#include "platform/ui/testing/UiTest.h"

#include <QCoreApplication>

#include <memory>

namespace ntrode::testing {

class NTrodeWorld : public NTrodeInstrument {
 public:
  NTrodeWorld() : NTrodeInstrument(8) {
    platform::ui::testing::TestApplication();
    AddNTrode(1, "tetrode", {1, 2, 3, 4});
    AddNTrode(2, "stereo", {5, 6});
    instance.SetInstrumentState(1, 3);
    app.SetArguments({"NTrode"});
    app.InitApp("NTrode");
  }
  ~NTrodeWorld() {
    if (dialog && dialog->GetWidget()) dialog->DestroyWindow();
  }

  bool Open(int requested = 1) {
    dialog = std::make_unique<CDlgNTrode>(requested, instance.instance());
    if (!dialog->Create()) return false;
    dialog->ShowWindow(SW_SHOW);
    platform::ui::testing::PumpUntil([] { return false; }, 150);
    return true;
  }

  // Caches the spikes as the main program does, then injects them and waits until the
  // window has read them all.
  void Feed(const std::vector<qzPKT_SPIKE>& spikes) {
    for (const qzPKT_SPIKE& s : spikes) Cache(s);
    for (const qzPKT_SPIKE& s : spikes) instance.Inject(&s.header);
    Settle();
  }
  void Feed(const qzPKT_HEADER& packet) {
    instance.Inject(&packet);
    Settle();
  }
  void Settle() {
    instance.Tick();
    unsigned level = 0, pending = 1;
    platform::ui::testing::PumpUntil([&] {
      instance.Tick();
      qzCheckRecBuffer(&level, &pending, 0);
      return pending == 0;
    });
    QCoreApplication::processEvents();
  }
  // The requests of one type the window queued.
  std::vector<Packet> Sent(uint16_t type) {
    std::vector<Packet> out;
    for (const Packet& p : instance.DrainGlobal())
      if (instlib::testing::Header(p)->type == type) out.push_back(p);
    return out;
  }

  COvoApp app;
  std::unique_ptr<CDlgNTrode> dialog;
};

}  // namespace ntrode::testing
