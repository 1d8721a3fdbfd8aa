// The recording program's packet pump: data messages of 5000 packets (frames of a
// 30 kS/s group, a heartbeat every 300 frames, a spike every 100) drained from a real
// receive ring through the recorder's dispatch into its writer on tmpfs, beside the same
// packets drained by the plain ring reader straight into a writer. The main program
// moves at most 76,800 packets a second per instrument; counter "packets_per_second".

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "File/core/Recorder.h"
#include "File/core/tests/SmallInstrument.h"
#include "File/writers/InstanceConfig.h"
#include "File/writers/TocFile.h"

namespace {

using filecore::testing::GroupFrame;
using filecore::testing::Heartbeat;
using filecore::testing::Spike;
using instlib::testing::Packet;

constexpr unsigned kPacketsPerMessage = 5000;

// A window that shows nothing and answers every box with its first button.
class NoWindow : public filecore::IRecorderWindow {
 public:
  void ReadForm(filecore::RecorderForm& form) override { form = shown; }
  void ShowForm(const filecore::RecorderForm& form) override { shown = form; }
  void ShowView(const filecore::RecorderView&) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 1; }
  void PostDeferred() override {}
  void ShowNotice(filecore::Notice, const std::string&) override {}
  filecore::StorageAlertState GetStorageAlert() const override { return {}; }
  void SetStorageAlert(filecore::AlertCommand) override {}
  void SetTimer(unsigned, unsigned) override {}
  void KillTimer(unsigned) override {}
  void Flash() override {}
  void SetFocus(filecore::Focus) override {}
  void EndWindow() override {}
  filecore::RecorderForm shown;
};

struct TmpfsFolder {
  std::filesystem::path path;
  TmpfsFolder() {
    std::string pattern = "/dev/shm/file-pump-bench-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TmpfsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// One data message's packets, their times moved on at each use.
class Stream {
 public:
  Stream() {
    for (unsigned k = 0; k < kPacketsPerMessage; ++k) {
      if (k % 301 == 300)
        packets_.push_back(Heartbeat(0));
      else if (k % 100 == 50)
        packets_.push_back(Spike(filecore::testing::kFrontEnd1, 1, 0));
      else
        packets_.push_back(GroupFrame(5, 0));
    }
  }
  void InjectInto(instlib::testing::TestInstance& instance) {
    for (Packet& p : packets_) {
      instlib::testing::Header(p)->time = time_;
      if (instlib::testing::Header(p)->chid == 0) ++time_;
      instance.Inject(p);
    }
    instance.Tick();
  }

 private:
  std::vector<Packet> packets_;
  uint64_t time_ = 1000;
};

void BM_RecorderPump(benchmark::State& state) {
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  TmpfsFolder folder;
  NoWindow window;
  filecore::RecorderServices services = filecore::DefaultRecorderServices();
  services.writeConfiguration = [](const std::string&, std::function<void(bool)> done) { done(true); };
  filecore::RecorderSetup setup;
  filecore::Recorder recorder(window, setup, services);
  filecore::FileSettings settings;
  settings.filePath = folder.path.string();
  recorder.Open(settings, {});
  recorder.OnStartButton();
  if (!recorder.Recording()) state.SkipWithError("the recording did not start");
  Stream stream;
  for (auto _ : state) {
    state.PauseTiming();
    stream.InjectInto(instance);
    state.ResumeTiming();
    recorder.OnWait(qzRESULT_OK);
  }
  state.counters["packets_per_second"] =
      benchmark::Counter(double(state.iterations()) * kPacketsPerMessage, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecorderPump)->Unit(benchmark::kMicrosecond);

// The baseline: the plain reader straight into a writer of the same set.
class WriterSink : public instlib::client::IPacketSink {
 public:
  explicit WriterSink(filewriters::CNevFile& writer) : writer_(writer) {}
  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (packet.chid == 0)
      writer_.WriteContinuous(packet);
    else if (packet.chid != qzCHID_CONFIG)
      writer_.WriteSpike(packet);
    return true;
  }

 private:
  filewriters::CNevFile& writer_;
};

void BM_PlainReaderIntoWriter(benchmark::State& state) {
  instlib::testing::TestInstance instance;
  filecore::testing::FillSmallInstrument(instance);
  TmpfsFolder folder;
  filewriters::RecorderState recorderState;
  recorderState.groupPresent[1] = recorderState.groupRecorded[1] = true;
  recorderState.groupPresent[4] = recorderState.groupRecorded[4] = true;
  filewriters::InstanceConfig config(0);
  auto writer = filewriters::CreateWriter(filewriters::FileLayout::Plain, 3, recorderState, config,
                                          (folder.path / "plain").string());
  if (!writer) state.SkipWithError("no writer");
  WriterSink sink(*writer);
  instlib::client::ReceiveRingReader reader;
  Stream stream;
  for (auto _ : state) {
    state.PauseTiming();
    stream.InjectInto(instance);
    state.ResumeTiming();
    reader.Drain(sink);
  }
  state.counters["packets_per_second"] =
      benchmark::Counter(double(state.iterations()) * kPacketsPerMessage, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainReaderIntoWriter)->Unit(benchmark::kMicrosecond);

}  // namespace
