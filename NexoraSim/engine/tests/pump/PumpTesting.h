#pragma once
// The pump's test bench: a real instance of the suite, the real simulated instrument as
// instrument 1 (instruments 2 and 3 absent), and a main window stand-in that records
// what the pump asks of it, with the tick it was asked in. Programs are started for
// real: the recording program is a stand-in that writes down its arguments.

#include "NexoraSim/engine/Instrument.h"
#include "NexoraSim/engine/Pump.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pumptest {

struct StatusText {
  uint32_t tick;
  uint32_t instrument;
  std::string text;
};

struct Launch {
  int program;
  std::vector<std::string> arguments;
  std::vector<std::string> recorded;  // what the started stand-in received (argv[1..])
};

class RecordingHost : public nexora::IPumpHost {
 public:
  void Post(nexora::PumpMessage message) override;
  void SetStatusText(uint32_t instrument, std::string text) override;
  void UpdateRateChart(const nexora::RateSample& sample) override;
  void CountChannelKinds(uint32_t instrument) override;
  void LaunchProgram(int program, std::vector<std::string> arguments) override;
  void StartImpedanceTest() override;
  void SetRecordingWatch(bool running) override;

  // Posts of message `id`, and the ticks they came in.
  std::vector<nexora::PumpMessage> Posts(uint32_t id) const;
  std::vector<uint32_t> PostTicks(uint32_t id) const;
  std::vector<std::string> Texts() const;

  uint32_t tick = 0;
  std::string standInFolder;  // where the stand-in programs and their output live
  std::vector<std::pair<uint32_t, nexora::PumpMessage>> posts;
  std::vector<StatusText> statusTexts;
  std::vector<nexora::RateSample> rates;
  std::vector<Launch> launches;
  std::vector<bool> watch;
  uint32_t impedanceStarts = 0;
  uint32_t kindCounts = 0;
  mutable std::mutex mutex;
};

// Instance, instrument, host and pump, with a reader of everything the pump publishes.
class PumpBench {
 public:
  PumpBench();
  ~PumpBench();

  void Tick(uint32_t count = 1);
  // Runs ticks until the configuration dump of instrument 1 has been stored and the
  // start-up has ended (tick 201), then silences the generator so that the packets a
  // test injects are the only traffic.
  void BringUp();
  void Silence();
  // Packets published since the last read.
  std::vector<instlib::testing::Packet> Published();
  // The same, each handed to `visit` where it lies in the receive ring.
  void ForEachPublished(const std::function<void(const qzPKT_HEADER&)>& visit);
  // Queues a packet as another program of the PC would: local ring (looped back) or
  // global ring (to an instrument).
  void SendLocal(instlib::testing::Packet packet);
  void SendGlobal(instlib::testing::Packet packet);
  // Puts a packet into the instrument's output, as if the instrument had sent it.
  void FromInstrument(const instlib::testing::Packet& packet);

  qzCFGBUFF& Image() { return *qzGetWritableCfgBuffer(0); }
  qzSTATUSBUFF& Status() { return *qzGetStatusBuffer(0); }

  instlib::testing::TestInstance instance;
  Instrument sim;
  RecordingHost host;
  std::unique_ptr<nexora::Pump> pump;

 private:
  qzRecReader m_reader{};
};

// A packet from a record: its bytes, with chid 0x8000, the type and the record's dlen.
template <class R>
instlib::testing::Packet RecordPacket(R record, uint16_t type, uint16_t chid = qzCHID_CONFIG) {
  record.header.chid = chid;
  record.header.type = type;
  record.header.dlen = static_cast<uint16_t>((sizeof(R) - qzPKT_HEADER_SIZE) / 4);
  instlib::testing::Packet words((sizeof(R) + 3) / 4, 0);
  std::memcpy(words.data(), &record, sizeof(R));
  return words;
}

template <class R>
R As(const instlib::testing::Packet& packet) {
  R record{};
  std::memcpy(&record, packet.data(), std::min(sizeof(R), packet.size() * 4));
  return record;
}

}  // namespace pumptest
