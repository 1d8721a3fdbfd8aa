// Playback of a 96-channel 30 kS/s recording as fast as it goes: one iteration writes one
// sample record (the processing keeps pace), beside reading the same file with plain large
// reads. A second of recording is 30,000 items: items per second / 30,000 is the multiple of
// real time.
// The event reader looping a recording of one sample that holds ten thousand spikes on 200
// channels, beside one that holds a single spike: each iteration plays the sample and loops
// back, so the pace shows what the events of one time stamp cost the clock.
// The first thousand samples of a set with a second of continuous data whose event file
// holds ten minutes of spikes (the detector finds them in the samples, so the reader skips
// them), beside the same set without an event file; likewise a thousand samples after a seek,
// and a thousand-sample range played round its loop: at a start, a seek and a loop the
// reader reads no further ahead than a second, whatever the file holds beyond.
// An event file alone of an hour of spikes (16 channels at 50 a second, no digital word, some
// 300 MB): a first seek to its last minute, which learns the digital input's word there from
// a scan of the file, up to the first sample written after it with the sample clock at real
// time, beside the same seek once the reader knows the file; the counter is the sample-clock
// events the first sample waited.

#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A folder of the run's recordings under /tmp ("<name>.XXXXXX"), removed with all it holds
// when the run ends: some of them are hundreds of megabytes.
std::string RunFolder(const char* name) {
  struct Folders {
    std::vector<std::string> made;
    ~Folders() {
      for (const std::string& folder : made) std::filesystem::remove_all(folder);
    }
  };
  static Folders folders;
  std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folders.made.push_back(pattern);
  return pattern;
}

constexpr int kChannels = 96;
constexpr int kSeconds = 4;

const std::string& Recording() {
  static const std::string path = tavreltest::WriteSignalRecording(RunFolder("playback_bench"), kChannels, kSeconds);
  return path;
}

void BM_Playback(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  if (FileInit(Recording().c_str()) != 1) std::abort();
  g_playback.paused = false;
  for (auto _ : state) {
    nspmem->clock = g_playback.sampleNumber;
    FileSample();
    NspStoreOutputIndex(nspmem->ring.write);
  }
  FileShutdown();
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// An event file of 200 channels whose only time stamp holds `events` spikes.
std::string BurstRecording(int events) {
  static const std::string folder = RunFolder("playback_burst_bench");
  std::vector<uint16_t> channels;
  for (uint16_t c = 1; c <= 200; ++c) channels.push_back(c);
  const std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
  std::vector<tavreltest::NevPacketSpec> packets;
  for (int k = 0; k < events; ++k) packets.push_back({5000, uint16_t(1 + k % 200), 1, 0, waveform});
  const std::string path = folder + "/burst" + std::to_string(events) + ".nev";
  tavreltest::WriteNev(path, channels, packets);
  return path;
}

void BM_LoopOneSample(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  if (FileInit(BurstRecording(int(state.range(0))).c_str()) != 1) std::abort();
  g_playback.paused = false;
  for (auto _ : state) {
    FileSample();
    NspStoreOutputIndex(nspmem->ring.write);
  }
  FileShutdown();
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Plays `samples` samples from where the set stands.
void PlaySamples(int samples) {
  for (int k = 0; k < samples; ++k) {
    nspmem->clock = g_playback.sampleNumber;
    FileSample();
    NspStoreOutputIndex(nspmem->ring.write);
  }
}

// Two channels for a second, and with `spikes` an event file of ten minutes of spikes beside.
std::string SpikySet(bool spikes) {
  static const std::string folder = [] {
    const std::string made = RunFolder("playback_spiky_bench");
    mkdir((made + "/plain").c_str(), 0700);
    mkdir((made + "/spiky").c_str(), 0700);
    tavreltest::WriteSignalRecording(made + "/plain", 2, 1);
    tavreltest::WriteSignalRecording(made + "/spiky", 2, 1);
    const std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
    std::vector<tavreltest::NevPacketSpec> packets;
    for (uint32_t k = 0; k < 600000; ++k) packets.push_back({30 * k, uint16_t(1 + k % 2), 1, 0, waveform});
    tavreltest::WriteNev(made + "/spiky/signal.nev", {1, 2}, packets);
    return made;
  }();
  return folder + (spikes ? "/spiky" : "/plain") + "/signal.ns5";
}

void BM_FirstSamples(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  const std::string set = SpikySet(state.range(0) != 0);
  constexpr int kSamples = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    if (FileInit(set.c_str()) != 1) std::abort();
    g_playback.paused = false;
    state.ResumeTiming();
    PlaySamples(kSamples);
  }
  FileShutdown();
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

// A seek (to one of two times in turn, so that each one searches the file), then the thousand
// samples from it: the silent pre-roll before the time sought and the samples after it.
void BM_SeekThenSamples(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  if (FileInit(SpikySet(state.range(0) != 0).c_str()) != 1) std::abort();
  g_playback.paused = false;
  constexpr int kSamples = 1000;
  uint64_t seeks = 0;
  for (auto _ : state) {
    TavrelSeek(++seeks % 2 ? 400 : 600);
    PlaySamples(kSamples);
  }
  FileShutdown();
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

// A range of a thousand samples played once round: its samples and the loop back to its start.
void BM_LoopRound(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  if (FileInit(SpikySet(state.range(0) != 0).c_str()) != 1) std::abort();
  constexpr int kSamples = 1000;
  g_playback.endTime = kSamples - 1;
  g_playback.paused = false;
  for (auto _ : state) PlaySamples(kSamples);
  FileShutdown();
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

// An hour of spikes as an event file alone, written a chunk at a time.
const std::string& HourOfSpikes() {
  static const std::string path = [] {
    const std::string made = RunFolder("playback_hour_bench") + "/hour.nev";
    std::vector<uint16_t> channels;
    for (uint16_t c = 1; c <= 16; ++c) channels.push_back(c);
    std::ofstream file(made, std::ios::binary);
    const auto save = [&](tavreltest::Bytes& bytes) {
      file.write(reinterpret_cast<const char*>(bytes.Data().data()), std::streamsize(bytes.Size()));
      bytes.Data().clear();
    };
    tavreltest::Bytes bytes = tavreltest::NevHeaders(channels);
    save(bytes);
    const std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
    constexpr uint32_t kHour = 3600 * 30000, kApart = 37;  // 16 x 50 spikes a second
    std::vector<tavreltest::NevPacketSpec> chunk;
    for (uint32_t t = 0, k = 0; t < kHour; t += kApart, ++k) {
      chunk.push_back({t, uint16_t(1 + k % 16), 1, 0, waveform});
      if (chunk.size() < 100000 && t + kApart < kHour) continue;
      tavreltest::NevPackets(bytes, chunk);
      save(bytes);
      chunk.clear();
    }
    return made;
  }();
  return path;
}

// Sample-clock events at real time, 30,000 a second, from a seek until the first sample
// after it is written.
uint64_t EventsUntilFirstSample(uint64_t time) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::nanoseconds kEvent(33333);
  TavrelSeek(time);
  const uint32_t write = nspmem->ring.write;
  uint64_t events = 0;
  for (Clock::time_point due = Clock::now(); nspmem->ring.write == write; ++events, due += kEvent) {
    while (Clock::now() < due) {
    }
    nspmem->clock = g_playback.sampleNumber;
    FileSample();
  }
  NspStoreOutputIndex(nspmem->ring.write);
  return events;
}

void BM_FirstSeekIntoAnHour(benchmark::State& state) {
  if (!nspmem && init_nspmem() != 0) std::abort();
  g_params.deviceType = NSP_DEVICE_PLAYER;
  const bool known = state.range(0) != 0;  // the reader has been through the file once
  const std::string& path = HourOfSpikes();
  constexpr uint64_t kLastMinute = 59 * 60 * 30000;
  uint64_t events = 0, seeks = 0;
  if (known) {
    if (FileInit(path.c_str()) != 1) std::abort();
    g_playback.paused = false;
    EventsUntilFirstSample(kLastMinute);
  }
  for (auto _ : state) {
    if (!known) {
      state.PauseTiming();
      if (FileInit(path.c_str()) != 1) std::abort();
      g_playback.paused = false;
      state.ResumeTiming();
    }
    events += EventsUntilFirstSample(kLastMinute + (++seeks % 2) * 30000);
  }
  FileShutdown();
  state.counters["events_waited"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
}

void BM_PlainReads(benchmark::State& state) {
  FILE* file = fopen(Recording().c_str(), "rb");
  std::vector<char> block(size_t(1000) * 2 * kChannels);  // 1,000 samples per read
  int inBlock = 1000;
  for (auto _ : state) {
    if (inBlock == 1000) {
      if (fread(block.data(), 1, block.size(), file) != block.size()) fseek(file, 0, SEEK_SET);
      inBlock = 0;
    }
    benchmark::DoNotOptimize(block[size_t(inBlock++) * 2 * kChannels]);
  }
  fclose(file);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_Playback)->Name("Playback/96ch_file_sample");
BENCHMARK(BM_PlainReads)->Name("Playback/baseline_plain_large_reads");
BENCHMARK(BM_LoopOneSample)->Name("Playback/loop_one_sample_baseline_single_spike")->Arg(1);
BENCHMARK(BM_LoopOneSample)->Name("Playback/loop_one_sample_ten_thousand_spikes")->Arg(10000);
BENCHMARK(BM_FirstSamples)->Name("Playback/first_samples_baseline_no_event_file")->Arg(0);
BENCHMARK(BM_FirstSamples)->Name("Playback/first_samples_ten_minutes_of_spikes_beside")->Arg(1);
BENCHMARK(BM_SeekThenSamples)->Name("Playback/seek_baseline_no_event_file")->Arg(0);
BENCHMARK(BM_SeekThenSamples)->Name("Playback/seek_ten_minutes_of_spikes_beside")->Arg(1);
BENCHMARK(BM_LoopRound)->Name("Playback/loop_baseline_no_event_file")->Arg(0);
BENCHMARK(BM_LoopRound)->Name("Playback/loop_ten_minutes_of_spikes_beside")->Arg(1);
BENCHMARK(BM_FirstSeekIntoAnHour)
    ->Name("Playback/seek_baseline_event_file_known")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSeekIntoAnHour)
    ->Name("Playback/first_seek_into_an_hour_of_spikes")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
