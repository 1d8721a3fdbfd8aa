#pragma once
// A world for the analog output dialog and the waveform files: outputs 6 and 7 on
// processor 1 and output 11 on processor 2 (its local channel 3), each with waveform
// slots and the physical scaling digmax 32767 = 5000 mV; analog inputs 1-4 with
// scaling and display maxima as monitoring sources.

#include "Optiform/tests/AnalogInWorld.h"
#include "Optiform/CScopeSlider.h"
#include "instlib/qzMessageRecords.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstring>

namespace optiform_test {

class AnalogOutWorld : public AnalogInWorld {
 protected:
  static constexpr uint32_t kOut1 = 6, kOut2 = 7, kFarOut = 11;

  void SetUp() override {
    AnalogInWorld::SetUp();
    AddProcessor(2, "Test Processor Two", 3);
    AddBank(1, 7, "AOUT");
    const uint32_t output = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AOUT;
    AddChannel(kOut1, 1, 6, 7, 1, "aout1", output);
    AddChannel(kOut2, 1, 7, 7, 2, "aout2", output);
    AddChannel(kFarOut, 2, 3, 1, 3, "farout", output);
    for (uint32_t chan : {kOut1, kOut2, kFarOut}) {
      Chan(chan).aoutcaps = qzAOUT_WAVEFORMS;
      SetScaling(Chan(chan).physcalout, 32767, 5000, "mV");
      SetScaling(Chan(chan).scalout, 32767, 5000, "mV");
    }
    for (uint32_t chan : {1u, 2u, 3u, 4u}) {
      Chan(chan).smpdispmax = 1000;
      Chan(chan).spkdispmax = 300;
    }
    status->counts.total = 11;
  }

  static void SetScaling(qzSCALING& s, int16_t digmax, int32_t anamax, const char* unit) {
    s.digmin = int16_t(-digmax);
    s.digmax = digmax;
    s.anamin = -anamax;
    s.anamax = anamax;
    s.anagain = 1;
    std::memset(s.anaunit, 0, sizeof s.anaunit);
    std::strncpy(s.anaunit, unit, sizeof s.anaunit - 1);
  }

  // The image's record of an output's slot (outputs are indexed in channel order).
  qzPKT_AOUT_WAVEFORM& Slot(uint32_t output, int slot) {
    const int index = output == kOut1 ? 0 : output == kOut2 ? 1 : 2;
    return cfg->waveform[index][slot];
  }
  // Stores a waveform report for an output's slot, as the pump does.
  qzPKT_AOUT_WAVEFORM& StoreWaveform(uint32_t output, int slot, uint16_t mode) {
    qzPKT_AOUT_WAVEFORM& w = Slot(output, slot);
    std::memset(&w, 0, sizeof w);
    w.header.chid = qzCHID_CONFIG;
    w.header.type = qzTYPE_AOUT_WAVEFORM_REPORT;
    w.header.dlen = 252;
    w.header.instrument = uint8_t(Chan(output).proc - 1);
    w.chan = uint16_t(Chan(output).chan);
    w.mode = mode;
    w.trigNum = uint8_t(slot);
    return w;
  }
  static void SetPhases(qzPKT_AOUT_WAVEFORM& w, std::initializer_list<std::pair<uint16_t, int16_t>> phases) {
    w.wave.parameters.total = 1;
    w.wave.parameters.phases = uint16_t(phases.size());
    int i = 0;
    for (const auto& [duration, amplitude] : phases) {
      w.wave.parameters.duration[i] = duration;
      w.wave.parameters.amplitude[i++] = amplitude;
    }
  }

  // Drags the offset slider's marker 1 with the mouse until its top is at `row` (the
  // slider holds it within its range).
  static void DragMarker(CScopeSlider& slider, int row) {
    const auto send = [&](QEvent::Type type, int y) {
      const QPoint at(slider.m_nMarkerSize / 2, y);
      QMouseEvent event(type, at, slider.GetWidget()->mapToGlobal(at),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(slider.GetWidget(), &event);
    };
    const int grip = slider.m_nMarkerSize / 2;
    send(QEvent::MouseButtonPress, slider.m_nMarker1Row + grip);
    send(QEvent::MouseMove, row + grip);
    send(QEvent::MouseButtonRelease, row + grip);
  }

  // The waveform requests queued since the last call, in order, and the option requests.
  struct Sent {
    std::vector<qzPKT_AOUT_WAVEFORM> waveforms;
    std::vector<qzPKT_CHANINFO> options;
    std::vector<qzPKT_CHANINFO> scalings;
    std::vector<uint16_t> types;
  };
  Sent TakeRequests() {
    Sent sent;
    const std::vector<Packet> packets = TakeSent();
    for (const Packet& packet : packets) {
      const uint16_t type = instlib::testing::Header(packet)->type;
      sent.types.push_back(type);
      if (type != qzTYPE_AOUT_WAVEFORM_SET) continue;
      qzPKT_AOUT_WAVEFORM w{};
      EXPECT_EQ(packet.size() * 4, sizeof w);
      std::memcpy(&w, packet.data(), std::min(sizeof w, packet.size() * 4));
      sent.waveforms.push_back(w);
    }
    sent.options = ChanRequests(packets, qzTYPE_CHANINFO_AOUT_SET);
    sent.scalings = ChanRequests(packets, qzTYPE_CHANINFO_SCALING_SET);
    return sent;
  }
};

}  // namespace optiform_test
