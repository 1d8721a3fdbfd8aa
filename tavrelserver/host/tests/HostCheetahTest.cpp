// The headstage link over the SPI adapter stand-in library, loaded at run time: a missing
// library or adapter, the connection and its shutdown, good frames into the ring with
// duplicates skipped, discrepancies answered in the next batch and logged from the main
// thread, the data-loss text, the video synchronisation packet, a reset, and a failing
// collect ending the thread and the processor.

#include "tavrelserver/host/tests/HostLinkSupport.h"

#include <dlfcn.h>

namespace {

using linktest::Count;
using linktest::Link;
using linktest::LostTexts;
using linktest::WaitUntil;

const char* const kStandInFolder = VELTRANE_TEST_DIR "/cheetah";

class Cheetah : public Link {
 protected:
  void SetUp() override {
    Link::SetUp();
    // The same file the link loads: dlopen hands back the one instance.
    standIn = dlopen((std::string(kStandInFolder) + "/" + CHEETAH_LIBRARY_FILE).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(standIn, nullptr) << dlerror();
    control = reinterpret_cast<int (*)(const char*, long long, int)>(dlsym(standIn, "cheetah_standin_control"));
    query = reinterpret_cast<long long (*)(const char*, long long)>(dlsym(standIn, "cheetah_standin_query"));
    ASSERT_TRUE(control && query);
    control("reset", 0, 0);
    HalvixSetLibraryFolder(kStandInFolder);
  }
  void TearDown() override {
    Link::TearDown();
    if (standIn) dlclose(standIn);
  }
  void OpenAndStart() {
    int result = 0;
    const std::string printed = Open(NSP_DEVICE_HALVIX, &result);
    ASSERT_EQ(result, 1) << printed;
    Start();
  }
  bool WaitForBatches(long long collected) {
    return WaitUntil([&] { return query("collected", 0) >= collected; });
  }
  // The log packets queued for the datagram from source "Halvix Direct".
  int DiscrepancyLogs() {
    int found = 0;
    for (uint32_t at = 0; at + sizeof(qzPKT_HEADER) <= g_PktQueueLen;) {
      const qzPKT_HEADER* header = reinterpret_cast<const qzPKT_HEADER*>(g_PktQueue + at);
      if (header->type == qzTYPE_LOG_REPORT) {
        const qzPKT_LOG* log = reinterpret_cast<const qzPKT_LOG*>(header);
        if (std::string(log->name) == "Halvix Direct" &&
            std::string(log->desc) == "Halvix Direct has experienced a packet discrepancy" && log->mode == 1)
          ++found;
      }
      at += sizeof(qzPKT_HEADER) + 4u * header->dlen;
    }
    return found;
  }

  void* standIn = nullptr;
  int (*control)(const char*, long long, int) = nullptr;
  long long (*query)(const char*, long long) = nullptr;
};

TEST_F(Cheetah, AMissingLibraryOrAdapterGivesItsText) {
  struct Case {
    const char* folder;
    int adapters;
    int result;
    const char* text;
  };
  const std::string empty = emptyFolder;
  const Case cases[] = {
      {empty.c_str(), 1, -1, "Halvix: Could not load the Cheetah.dll.\n"},
      {kStandInFolder, 0, -205, "Halvix: Could not detect presence of Halvix Direct.\n"},
  };
  for (const Case& c : cases) {
    HalvixSetLibraryFolder(c.folder);
    control("devices", c.adapters, 0);
    int result = 99;
    const std::string printed = hosttest::Printed([&] { result = ConnectHalvixDirect(); });
    EXPECT_EQ(result, c.result);
    EXPECT_NE(printed.find("FTDI Halvix Direct device not found\n"), std::string::npos);
    ::testing::internal::CaptureStderr();
    PrintHalvixErrorString(result);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(c.text), 0u) << errors;
    ShutdownHalvix();
  }
  // The adapter library's own text for its other statuses, on the standard output.
  HalvixSetLibraryFolder(kStandInFolder);
  control("devices", 1, 0);
  hosttest::Printed([] { ConnectHalvixDirect(); });
  EXPECT_EQ(hosttest::Printed([] { PrintHalvixErrorString(-6); }), "Halvix: Cheetah Error: the adapter is not open\n");
  ShutdownHalvix();
}

TEST_F(Cheetah, GoodFramesFillTheRingOnceEachAndShutdownPowersTheTargetOffAndCloses) {
  OpenAndStart();
  EXPECT_EQ(query("open", 0), 1);
  EXPECT_EQ(query("powered", 0), 1);
  ASSERT_TRUE(WaitForBatches(4));  // the third is parsed whole once the fourth is collected
  Stop();
  EXPECT_EQ(query("open", 0), 0);
  EXPECT_EQ(query("powered", 0), 0);
  // The stand-in repeats every eighth frame: 7 new frames in 8, each written once.
  const uint32_t written = Written();
  ASSERT_GE(written, 3u * 250 * 7 / 8);
  for (uint32_t n = 0; n < written; ++n) {
    ASSERT_EQ(nspmem->records[n].frontEnd[0].chan[0], uint16_t(n + 1)) << n;
    ASSERT_EQ(nspmem->records[n].ainp[0], uint16_t(n + 1 + 96)) << n;
    ASSERT_EQ(nspmem->records[n].dinp, uint16_t(n + 1)) << n;
  }
  EXPECT_EQ(query("repeats", 5), 0);  // nothing to answer
  EXPECT_EQ(Count(Tick(), "possible data loss"), 0u);
}

TEST_F(Cheetah, BadFramesAreAnsweredInTheNextBatchAndLoggedOnceEachFromTheMainThread) {
  control("bad-crc", 3, 0);
  control("header-zero", 10, 0);  // with a good CRC
  control("bad-crc", 260, 0);      // in the second batch
  OpenAndStart();
  ASSERT_TRUE(WaitForBatches(2));
  ASSERT_TRUE(WaitUntil([&] { return query("submitted", 0) >= 8; }));
  EXPECT_EQ(DiscrepancyLogs(), 0);  // the thread never touches the datagram
  Tick();
  EXPECT_EQ(DiscrepancyLogs(), 3);
  Tick();
  EXPECT_EQ(DiscrepancyLogs(), 3);
  Stop();
  // Five batches go out first; the sixth answers the first batch, the seventh the second.
  EXPECT_EQ(query("repeats", 5), 2);
  EXPECT_EQ(query("repeats", 6), 1);
  EXPECT_EQ(query("repeats", 7), 0);
}

TEST_F(Cheetah, FiveBatchesWithoutARepeatedFrameSayDataMayBeLostUntilOneComes) {
  control("no-duplicates", 0, 0);
  OpenAndStart();
  ASSERT_TRUE(WaitForBatches(7));
  const std::string stopped = Stop();  // the texts posted last are printed at shutdown
  // Texts beyond what the thread may post between the main thread's turns are counted, not
  // kept: a loaded machine collects more batches before the stop than that.
  const size_t losses = Count(stopped,
                              "\nHalvix: possible data loss from hardware!\nIt is recommended to decrease "
                              "the load and restart the application.\n") +
                        LostTexts(stopped);
  const long long collected = query("collected", 0);
  // Batches 5, 6, ... each end with the text (the last collected may end early at the quit).
  EXPECT_GE(losses, size_t(collected - 5)) << stopped;
  EXPECT_LE(losses, size_t(collected - 4)) << stopped;
}

TEST_F(Cheetah, AVideoSynchronisationWordSendsTheClockOnceFromTheMainThread) {
  control("video-sync", 20, 0);
  int result = 0;
  Open(NSP_DEVICE_HALVIX, &result);
  ASSERT_EQ(result, 1);
  nspmem->clock = 0x1234567890ull;
  HalvixAsynchOps();  // publishes the clock for the thread
  Start();
  ASSERT_TRUE(WaitForBatches(1));
  ASSERT_TRUE(WaitUntil([&] { return g_nVideoSynchTime.load() != 0; }));
  g_PktQueueLen = 0;
  Tick();
  Tick();
  Stop();
  int synchs = 0;
  for (uint32_t at = 0; at + sizeof(qzPKT_HEADER) <= g_PktQueueLen;) {
    const qzPKT_HEADER* header = reinterpret_cast<const qzPKT_HEADER*>(g_PktQueue + at);
    if (header->type == qzTYPE_KINETRA_REPORT) {
      const qzPKT_KINETRA* packet = reinterpret_cast<const qzPKT_KINETRA*>(header);
      EXPECT_EQ(packet->mode, qzKINETRA_SYNCH_MARKER);
      EXPECT_EQ(packet->value, 0x34567890u);
      EXPECT_EQ(header->dlen, 7);
      ++synchs;
    }
    at += sizeof(qzPKT_HEADER) + 4u * header->dlen;
  }
  EXPECT_EQ(synchs, 1);
}

TEST_F(Cheetah, AResetRestartsTheTransferWithRepeatRequests) {
  OpenAndStart();
  ASSERT_TRUE(WaitForBatches(1));
  DeviceRestart(true);
  nspmem->ring = NspRingHeader{};
  const long long submittedAtReset = query("submitted", 0);
  Tick();  // releases the parked thread
  ASSERT_TRUE(WaitUntil([&] { return query("submitted", 0) > submittedAtReset; }));
  Stop();
  EXPECT_EQ(query("repeats", submittedAtReset), 250);
}

TEST_F(Cheetah, AFailingCollectEndsTheThreadWithItsStatusAndTheDeviceLayerStopsTheProcessor) {
  control("collect-fails", 2, -6);
  OpenAndStart();
  std::string printed;
  ASSERT_TRUE(WaitUntil([&] {
    printed += Tick();
    return nspmem->sysinfo.runlevel == 80;
  })) << printed;
  EXPECT_NE(printed.find("Halvix: Cheetah Error: the adapter is not open\n"), std::string::npos) << printed;
  EXPECT_EQ(query("collected", 0), 2);  // no spinning on the failed call
  Stop();
  EXPECT_EQ(query("open", 0), 0);
}

}  // namespace
