// Recordings that end badly: a recording process killed outright, and a small disk that
// fills up under every file of a set. A child process records as the recording program
// does (packets pass by pass, the time-driven write-out after each pass); afterwards
// every file is read with the layout reader and must hold only whole packets and frames,
// counts that match them, and everything the recording was given but about its last
// second.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <random>

#include "File/writers/TocFile.h"
#include "File/writers/tests/LayoutReader.h"
#include "File/writers/tests/WriterTestSupport.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/testing/PrivateShm.h"

namespace filewriters::testing {
namespace durability_test {

constexpr uint64_t kTicksPerSecond = 30000;
constexpr uint64_t kPassTicks = 300;  // one pass of the recording's pump: 10 ms of data
constexpr unsigned kFastChannels = 16, kSlowChannels = 4;
constexpr uint32_t kSlowPeriod = 30;
constexpr uint64_t kSpikeEvery = 100, kDigitalEvery = 1000;
constexpr uint64_t kMultiTimeScale = 33333;  // nanoseconds per tick with the multi-instrument flag
// What a recording may lose: about a second, plus the spacing of the sparsest stream.
constexpr uint64_t kAllowedLossTicks = kTicksPerSecond + kDigitalEvery;

// Every value tells the tick it belongs to, so a reader notices a misplaced byte.
int16_t Sample(uint64_t tick, unsigned index) { return static_cast<int16_t>(tick * 7 + index * 1000); }
int16_t Waveform(uint64_t tick, unsigned k) { return static_cast<int16_t>(tick + k); }

struct Scenario {
  const char* name;
  FileLayout layout;
  int type;
  unsigned instruments = 1;
  bool multi = false;
  uint64_t splitTicks = 0;  // table-of-contents sets: a split every this many ticks
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) { return os << s.name; }

// A recording of groups 2 (1 kS/s) and 5 (30 kS/s) on each running instrument, a spike
// every 100 ticks and a digital input every 1000, driven pass by pass.
class Recording {
 public:
  Recording(const Scenario& s, const std::string& base) : scenario_(s) {
    config_.running = {true, s.instruments >= 2, false};
    config_.multi = s.multi;
    config_.pca = true;
    for (unsigned g : {2u, 5u}) recorder_.groupPresent[g - 1] = recorder_.groupRecorded[g - 1] = true;
    std::vector<uint16_t> fast(kFastChannels), slow(kSlowChannels);
    for (unsigned c = 0; c < kFastChannels; ++c) fast[c] = static_cast<uint16_t>(c + 1);
    for (unsigned c = 0; c < kSlowChannels; ++c) slow[c] = static_cast<uint16_t>(c + 1);
    for (unsigned i = 1; i <= s.instruments; ++i) {
      config_.AddGroup(i, 2, kSlowPeriod, slow);
      config_.AddGroup(i, 5, 1, fast);
      for (unsigned k = 0; k < 4; ++k) config_.AddSpikeChannel(1 + 8 * (i - 1) + k, i);
      const auto byte = static_cast<uint8_t>(i - 1);
      fast_.push_back(GroupPacket(0, 5, kFastChannels, 0, byte));
      slow_.push_back(GroupPacket(0, 2, kSlowChannels, 0, byte));
    }
    writer_ = CreateWriter(s.layout, s.type, recorder_, config_, base);
  }

  bool Opened() const { return writer_ != nullptr; }
  CNevFile& Writer() { return *writer_; }
  uint64_t Ticks() const { return tick_; }
  // Deleting the writer is how the recording program stops a recording.
  void Stop() { writer_.reset(); }

  // The packets of the next pass, a split when one is due, then the write-out on the
  // recording's own clock.
  void Pass() {
    for (uint64_t end = tick_ + kPassTicks; tick_ < end;) WriteTick(++tick_);
    if (scenario_.splitTicks && tick_ % scenario_.splitTicks == 0) writer_->Split();
    writer_->FlushIfDue(static_cast<int64_t>(tick_ * 1000000000 / kTicksPerSecond));
  }

 private:
  uint64_t Time(uint64_t tick) const { return scenario_.multi ? tick * kMultiTimeScale : tick; }

  void WriteGroup(TestPacket& p, uint64_t tick, unsigned channels) {
    p.Header().time = Time(tick);
    for (unsigned c = 0; c < channels; ++c) p.Put<int16_t>(2 * c, Sample(tick, c));
    writer_->WriteContinuous(p);
  }

  void WriteTick(uint64_t tick) {
    for (unsigned i = 0; i < scenario_.instruments; ++i) {
      WriteGroup(fast_[i], tick, kFastChannels);
      if (tick % kSlowPeriod == 0) WriteGroup(slow_[i], tick, kSlowChannels);
    }
    if (tick % kSpikeEvery == 0) {
      const auto i = static_cast<uint8_t>(tick / kSpikeEvery % scenario_.instruments);
      TestPacket spike(Time(tick), static_cast<uint16_t>(1 + 8 * i + tick / kSpikeEvery % 4), 1,
                       16 + 2 * config_.spikeLength, i);
      spike.Put<float>(0, static_cast<float>(tick));
      for (unsigned k = 0; k < config_.spikeLength; ++k) spike.Put<int16_t>(16 + 2 * k, Waveform(tick, k));
      writer_->WriteSpike(spike);
    }
    if (tick % kDigitalEvery == kSpikeEvery / 2) {  // between two spikes
      TestPacket digital(Time(tick), 0, 0, 12);
      digital.Put<uint32_t>(0, static_cast<uint32_t>(tick));
      writer_->WriteDigital(Time(tick), digital);
    }
  }

  const Scenario scenario_;
  TableConfig config_;
  RecorderState recorder_;
  std::vector<TestPacket> fast_, slow_;
  std::unique_ptr<CNevFile> writer_;
  uint64_t tick_ = 0;
};

enum class Ending { Stopped, Killed };

// The ticks found in each stream of the set (a stream: one kind of file of one
// instrument, through every piece), and how far apart they must be.
struct Stream {
  std::vector<uint64_t> ticks;
  uint64_t period = 0;  // 0: events, only increasing
};

class SetReader {
 public:
  SetReader(const Scenario& s, Ending ending) : scenario_(s), killed_(ending == Ending::Killed) {}

  void ReadFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) ReadOne(path);
  }

  void CheckStreams(uint64_t handedTicks) const {
    EXPECT_EQ(streams_.size(), 3u * scenario_.instruments) << "every instrument has its three streams";
    for (const auto& [name, stream] : streams_) {
      SCOPED_TRACE(name);
      ASSERT_FALSE(stream.ticks.empty()) << "a whole stream was lost";
      for (size_t k = 1; k < stream.ticks.size(); ++k) {
        if (stream.period)
          ASSERT_EQ(stream.ticks[k], stream.ticks[k - 1] + stream.period) << "a hole in the data at " << k;
        else
          ASSERT_GT(stream.ticks[k], stream.ticks[k - 1]) << "events out of order at " << k;
      }
      if (stream.period) {
        EXPECT_EQ(stream.ticks.front(), stream.period) << "the start was lost";
      }
      EXPECT_LE(stream.ticks.back(), handedTicks + kPassTicks);  // a kill may come before the report
      EXPECT_GE(stream.ticks.back() + kAllowedLossTicks, handedTicks)
          << "lost " << (handedTicks - stream.ticks.back()) << " ticks";
    }
  }

  std::vector<std::string> DataFiles() const { return dataFiles_; }

 private:
  uint64_t Tick(uint64_t time) const { return scenario_.multi ? time / kMultiTimeScale : time; }

  // "NSP2-run-003.ns5" and "NSP2-run.ns5" are the same stream.
  static std::string StreamName(std::string file) {
    const size_t dot = file.rfind('.');
    const bool numbered = dot != std::string::npos && dot >= 4 && file[dot - 4] == '-' &&
                          std::all_of(file.begin() + dot - 3, file.begin() + dot, ::isdigit);
    if (numbered) file.erase(dot - 4, 4);
    return file;
  }

  void ReadOne(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    const std::string ext = path.extension().string();
    SCOPED_TRACE(file);
    // A file the disk refused its headers stays empty; it holds no data to lose.
    if (std::filesystem::file_size(path) == 0) return;
    if (ext == ".nev") {
      dataFiles_.push_back(file);
      ReadEvents(path.string(), streams_[StreamName(file)]);
    } else if (ext == ".ns2" || ext == ".ns5") {
      dataFiles_.push_back(file);
      ReadContinuous(path.string(), streams_[StreamName(file)]);
    } else if (ext == ".pca") {
      if (!killed_) {
        EXPECT_EQ(std::filesystem::file_size(path) % 12, 0u) << "a cut feature record";
      }
    }
  }

  void ReadEvents(const std::string& path, Stream& stream) {
    EventFileImage image = ReadEventFile(path);
    ASSERT_EQ(image.problem, "");
    if (killed_)
      EXPECT_LT(image.trailing, image.packetBytes);  // the one write the kill cut short
    else
      EXPECT_EQ(image.trailing, 0u) << "a cut event packet";
    for (const EventRecord& r : image.packets) {
      const uint64_t tick = Tick(r.time);
      if (r.id == 0) {
        ASSERT_EQ(r.body[0], 1) << "digital input reason at tick " << tick;
        ASSERT_EQ(Bytes{r.body}.U32(2), tick) << "digital input value";
      } else {
        ASSERT_EQ(r.body[0], 1) << "unit at tick " << tick;
        for (unsigned k = 0; k < 48; ++k)
          ASSERT_EQ(static_cast<int16_t>(Bytes{r.body}.U16(2 + 2 * k)), Waveform(tick, k)) << "tick " << tick;
      }
      stream.ticks.push_back(tick);
    }
  }

  void ReadContinuous(const std::string& path, Stream& stream) {
    ContinuousFileImage image = ReadContinuousFile(path);
    ASSERT_EQ(image.problem, "");
    stream.period = image.period;
    const size_t leftOver = killed_ ? std::max<size_t>(2 * image.channels, 13) : 1;
    EXPECT_LT(image.trailing, leftOver) << "bytes after the last whole frame";
    for (size_t r = 0; r < image.runs.size(); ++r) {
      const FrameRun& run = image.runs[r];
      // Only a kill in the middle of a write leaves a count ahead of the frames.
      if (!killed_ || r + 1 < image.runs.size()) {
        EXPECT_EQ(run.framesPresent, run.count) << "run " << r;
      }
      // 2.1 files carry no times: their frames follow each other from the first period.
      const uint64_t first = image.version == 21 ? image.period : Tick(run.time);
      for (uint32_t f = 0; f < run.framesPresent; ++f) {
        const uint64_t tick = first + uint64_t{f} * image.period;
        for (unsigned c = 0; c < image.channels; ++c)
          ASSERT_EQ(run.samples[size_t{f} * image.channels + c], Sample(tick, c)) << "tick " << tick;
        stream.ticks.push_back(tick);
      }
    }
  }

  const Scenario scenario_;
  const bool killed_;
  std::map<std::string, Stream> streams_;
  std::vector<std::string> dataFiles_;
};

// Every data file of a table-of-contents set is listed in its index.
void ExpectIndexed(const std::filesystem::path& folder, const std::vector<std::string>& dataFiles) {
  std::ifstream in(folder / "run.toc");
  const std::string toc((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(toc.empty()) << "no index";
  for (const std::string& file : dataFiles) EXPECT_NE(toc.find("./" + file + "<"), std::string::npos) << file;
  EXPECT_GT(std::filesystem::file_size(folder / "run.sif"), 0u);
}

void CheckSet(const std::filesystem::path& folder, const Scenario& s, Ending ending, uint64_t handedTicks) {
  SetReader reader(s, ending);
  reader.ReadFolder(folder);
  reader.CheckStreams(handedTicks);
  if (s.layout == FileLayout::TableOfContents) ExpectIndexed(folder, reader.DataFiles());
}

// ---------------------------------------------------------------------------------------
// A recording process killed with SIGKILL at a moment of chance, a few seconds in.

// Both ends of a pipe between the test and its child, closed with the test.
class ReportPipe {
 public:
  ReportPipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ReportPipe() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  bool Open() const { return fds_[0] >= 0; }
  // In the parent once the child runs, so that reading ends when the child does.
  void CloseWriteEnd() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  bool Write(uint64_t value) { return write(fds_[1], &value, sizeof value) == sizeof value; }
  bool Read(uint64_t& value) { return read(fds_[0], &value, sizeof value) == sizeof value; }

 private:
  int fds_[2];
};

class KilledRecording : public ::testing::TestWithParam<Scenario> {};

TEST_P(KilledRecording, LeavesWholeFilesWithAllButTheLastSecond) {
  TempFolder folder;
  ReportPipe report;
  ASSERT_TRUE(report.Open());
  instlib::testing::ChildProcess child([&] {
    Recording recording(GetParam(), folder / "run");
    if (!recording.Opened()) return 2;
    // Paced a few times faster than real time; the test ends it.
    for (;;) {
      recording.Pass();
      if (!report.Write(recording.Ticks())) return 3;
      usleep(1000);
    }
  });
  report.CloseWriteEnd();
  uint64_t handed = 0, value = 0;
  while (handed < 4 * kTicksPerSecond) {
    ASSERT_TRUE(report.Read(value)) << "the recording ended by itself: " << child.Wait();
    handed = value;
  }
  std::random_device entropy;
  usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(entropy));
  child.Kill(SIGKILL);
  ASSERT_EQ(child.Wait(), 128 + SIGKILL);
  // What the recording reported last before it died: at least that much was handed over.
  while (report.Read(value)) handed = value;
  CheckSet(folder.Path(), GetParam(), Ending::Killed, handed);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, KilledRecording,
    ::testing::Values(Scenario{"Plain21", FileLayout::Plain, 0},
                      Scenario{"Plain23TwoInstruments", FileLayout::Plain, 2, 2},
                      Scenario{"Toc20SplitEvery2500ms", FileLayout::TableOfContents, 0, 1, false,
                               5 * kTicksPerSecond / 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A small disk shared by every file of the set fills up; the recording stops as the
// recording program stops it on a write error.

using platform::testing::kNoPrivateMount;

class FullDisk : public ::testing::TestWithParam<Scenario> {};

TEST_P(FullDisk, EveryFileIsCutBackToWholeDataWithAllButTheLastSecond) {
  TempFolder folder;
  const std::filesystem::path disk = folder.Path() / "disk", copy = folder.Path() / "copy";
  std::filesystem::create_directory(disk);
  std::filesystem::create_directory(copy);
  ReportPipe result;
  ASSERT_TRUE(result.Open());
  instlib::testing::ChildProcess child([&] {
    std::string why;
    if (!platform::testing::MountPrivateDisk(disk.string(), std::to_string(3 << 20), &why)) return kNoPrivateMount;
    uint64_t handed = 0;
    {
      Recording recording(GetParam(), (disk / "run").string());
      if (!recording.Opened()) return 2;
      while (!recording.Writer().InError() && recording.Ticks() < 60 * kTicksPerSecond) recording.Pass();
      if (!recording.Writer().InError()) return 3;
      handed = recording.Ticks();
      recording.Stop();
    }
    // The disk lives only in this process's namespace: the files go where the test reads.
    std::error_code failed;
    std::filesystem::copy(disk, copy, failed);
    if (failed) return 4;
    return result.Write(handed) ? 0 : 5;
  });
  result.CloseWriteEnd();
  const int status = child.Wait();
  if (status == kNoPrivateMount) GTEST_SKIP() << "this system gives no private user and mount namespace for a small disk";
  ASSERT_EQ(status, 0);
  uint64_t handed = 0;
  ASSERT_TRUE(result.Read(handed));
  CheckSet(copy, GetParam(), Ending::Stopped, handed);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FullDisk,
    ::testing::Values(Scenario{"Plain23TwoInstruments", FileLayout::Plain, 2, 2},
                      Scenario{"Plain30MultiInstrument", FileLayout::Plain, 3, 2, true},
                      Scenario{"Toc30SplitEverySecond", FileLayout::TableOfContents, 1, 1, false, kTicksPerSecond}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace durability_test
}  // namespace filewriters::testing
