// Recording throughput: one second of a full three-instrument system (596 channels at
// 30 kS/s in continuous files, 30,000 spikes per second in event files) written to tmpfs,
// with the time-driven write-out asked for after every tick on the recording's own clock,
// beside a plain 1 MiB-block write of the same number of bytes to the same place.
// Counter "x_realtime": recorded seconds per second of wall time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "File/writers/NevFile.h"
#include "File/writers/tests/WriterTestSupport.h"

namespace {

using filewriters::testing::GroupPacket;
using filewriters::testing::TableConfig;
using filewriters::testing::TestPacket;

constexpr unsigned kTicksPerSecond = 30000;
constexpr unsigned kChannels[3] = {272, 272, 52};  // 596 in all
constexpr unsigned kSpikeLength = 48;

// A private folder on tmpfs, removed afterwards.
struct TmpfsFolder {
  std::filesystem::path path;
  TmpfsFolder() {
    std::string pattern = "/dev/shm/file-writers-bench-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TmpfsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

struct System {
  TableConfig config;
  filewriters::RecorderState recorder;
  System() {
    config.running = {true, true, true};
    config.procChannels = {kChannels[0], kChannels[1], kChannels[2]};
    config.spikeLength = kSpikeLength;
    recorder.groupPresent[4] = recorder.groupRecorded[4] = true;
    for (unsigned i = 1; i <= 3; ++i) {
      std::vector<uint16_t> list(kChannels[i - 1]);
      for (unsigned c = 0; c < list.size(); ++c) list[c] = static_cast<uint16_t>(c + 1);
      config.AddGroup(i, 5, 1, list);
    }
  }
};

void BM_RecordOneSecond(benchmark::State& state) {
  System system;
  TmpfsFolder folder;
  std::vector<TestPacket> groups;
  for (uint8_t i = 0; i < 3; ++i) groups.push_back(GroupPacket(0, 5, kChannels[i], 0, i));
  TestPacket spike(0, 1, 1, 16 + 2 * kSpikeLength);
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto writer = std::make_unique<filewriters::CNevFile23>(system.recorder, system.config);
    if (!writer->Open((folder.path / "run").string())) state.SkipWithError("cannot open");
    state.ResumeTiming();
    for (uint64_t t = 1; t <= kTicksPerSecond; ++t) {
      for (auto& g : groups) {
        g.Header().time = t;
        writer->WriteContinuous(g);
      }
      spike.Header().time = t;
      spike.Header().instrument = static_cast<uint8_t>(t % 3);
      writer->WriteSpike(spike);
      writer->FlushIfDue(static_cast<int64_t>(t * 1000000000 / kTicksPerSecond));
    }
    writer.reset();  // ends the data packets and flushes: part of the cost
    state.PauseTiming();
    bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
      bytes += entry.file_size();
      std::filesystem::remove(entry.path());
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as one second of the recording above, written in 1 MiB blocks.
void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
  TmpfsFolder folder;
  const uint64_t total = 3 * 314 + 66 * 596 + 3 * 13 + 2ull * 596 * kTicksPerSecond +
                         3 * 336 + (2ull * kSpikeLength + 8) * kTicksPerSecond;
  std::vector<uint8_t> block(1 << 20, 0x5A);
  const std::string path = (folder.path / "plain").string();
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (uint64_t left = total; left > 0;) {
      size_t n = left < block.size() ? left : block.size();
      if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) state.SkipWithError("write failed");
      left -= n;
    }
    ::close(fd);
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total * state.iterations()));
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
