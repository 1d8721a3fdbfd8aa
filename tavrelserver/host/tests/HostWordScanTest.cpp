// The digital input's word at a seek beyond what the event reader has read, learned on the
// scan thread while the processing loop goes on: an event file alone of 200,000 spikes with a
// digital word every 10,000 packets, sought far ahead, sought again while the scan runs
// (further and nearer), and closed while it runs. Run under ThreadSanitizer.

#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/playback/nevFile.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/host/tests/HostTestSupport.h"
#include "tavrelserver/tests/RecordingWriter.h"

#include <chrono>
#include <fstream>

namespace {

constexpr uint32_t kPackets = 200000, kWordEvery = 10000, kApart = 3;  // a packet every 3 samples
constexpr uint32_t kFirst = 1000;                                      // the file's first time stamp

// The word of the digital event at packet k (one every kWordEvery packets), in the file's time.
uint16_t WordAt(uint32_t k) { return uint16_t(0x100 + k / kWordEvery); }

// The word the digital input holds at processor time `time`: the one the file set last up to it.
uint16_t WordHeldAt(uint64_t time) {
  uint16_t word = 0;
  for (uint32_t k = 0; k < kPackets && uint64_t(k) * kApart <= time; k += kWordEvery) word = WordAt(k);
  return word;
}

class WordScan : public hosttest::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    path = env.folder() + "/long.nev";
    std::ofstream file(path, std::ios::binary);
    tavreltest::Bytes bytes = tavreltest::NevHeaders({1, 2});
    const std::vector<int16_t> waveform(tavreltest::kNevSpikeSamples, -100);
    std::vector<tavreltest::NevPacketSpec> packets;
    for (uint32_t k = 0; k < kPackets; ++k) {
      if (k % kWordEvery == 0)
        packets.push_back({kFirst + k * kApart, 0, 1, WordAt(k)});
      else
        packets.push_back({kFirst + k * kApart, uint16_t(1 + k % 2), 1, 0, waveform});
      if (packets.size() < 20000 && k + 1 < kPackets) continue;
      tavreltest::NevPackets(bytes, packets);
      file.write(reinterpret_cast<const char*>(bytes.Data().data()), std::streamsize(bytes.Size()));
      bytes.Data().clear();
      packets.clear();
    }
  }
  void TearDown() override {
    FileShutdown();
    g_playback.paused = true;
    Host::TearDown();
  }

  void Open() {
    hosttest::Printed([&] { ASSERT_EQ(FileInit(path.c_str()), 1); });
    nspmem->ring = NspRingHeader{};
    g_PktQueueLen = 0;
    g_playback.paused = false;
  }
  // Plays samples until one is written (the scan may hold the first one a while): the record.
  const NspSampleRecord* FirstSample() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const uint32_t write = nspmem->ring.write;
    while (nspmem->ring.write == write && std::chrono::steady_clock::now() < deadline) {
      nspmem->clock = g_playback.sampleNumber;
      FileSample();
    }
    NspStoreOutputIndex(nspmem->ring.write);
    return nspmem->ring.write == write ? nullptr : &nspmem->records[write];
  }

  std::string path;
};

// The times sought lie between two words, or on one.
TEST_F(WordScan, ASeekFarAheadHoldsTheWordTheFileSetLastBeforeIt) {
  Open();
  for (const uint64_t time : {uint64_t(450000), uint64_t(150001), uint64_t(599990)}) {
    SCOPED_TRACE(time);
    TavrelSeek(time);
    const NspSampleRecord* record = FirstSample();
    ASSERT_NE(record, nullptr) << "no sample after the seek";
    EXPECT_EQ(NspRecordTime(*record), time);
    EXPECT_EQ(record->dinp, WordHeldAt(time));
  }
}

TEST_F(WordScan, ASeekWhileTheScanRunsHoldsTheWordOfItsOwnTime) {
  for (const uint64_t second : {uint64_t(590000), uint64_t(30001), uint64_t(300000)}) {
    SCOPED_TRACE(second);
    Open();
    TavrelSeek(400000);
    nspmem->clock = g_playback.sampleNumber;
    FileSample();  // starts the scan
    TavrelSeek(second);
    const NspSampleRecord* record = FirstSample();
    ASSERT_NE(record, nullptr) << "no sample after the seek";
    EXPECT_EQ(NspRecordTime(*record), second);
    EXPECT_EQ(record->dinp, WordHeldAt(second));
  }
}

TEST_F(WordScan, ClosingTheSetWhileTheScanRunsEndsIt) {
  for (int round = 0; round < 3; ++round) {
    Open();
    TavrelSeek(590000);
    nspmem->clock = g_playback.sampleNumber;
    FileSample();  // starts the scan
    FileCloseAll();
  }
  Open();  // and the next set plays
  TavrelSeek(590000);
  const NspSampleRecord* record = FirstSample();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->dinp, WordHeldAt(590000));
}

}  // namespace
