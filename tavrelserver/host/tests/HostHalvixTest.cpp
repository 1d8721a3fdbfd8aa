// The headstage link over the simulated USB FIFO device: the description rules, the set-up
// calls in order, a failed set-up closing the device, a ramp streamed into the ring through
// the acquisition thread, a ring overrun, a reset while acquiring, a failing device ending
// the thread and the processor, and the close order.

#include "tavrelserver/host/tests/HostLinkSupport.h"

#include <vector>

namespace {

using linktest::Count;
using linktest::Link;
using linktest::WaitUntil;

using linktest::QueueRamp;

class Halvix : public Link {
 protected:
  // The frames that whole 65,536-byte reads of `frames` frames complete.
  static uint32_t Frames(FtdiFrameKind kind, uint32_t frames) {
    return uint32_t(uint64_t(frames) * FtdiFrameBytes(kind) / 65536 * 65536 / FtdiFrameBytes(kind));
  }
};

TEST_F(Halvix, TheDescriptionChoosesTheDeviceTheFormatAndTheChannelCount) {
  struct Case {
    std::vector<std::string> descriptions;  // at locations 1, 2, ...
    int result;
    uint32_t openedLocation;  // 0: none opened
    int channels;
    bool format256;
    const char* printed;
  };
  const Case cases[] = {
      {{"Halvix Direct 256 A"}, 0, 1, 256, true, "Sucessfully opened Halvix Direct (FTDI)\n"},
      {{"Halvix Direct A"}, 0, 1, 96, false, "Sucessfully opened Halvix Direct (FTDI)\n"},
      {{"Halvix Direct 64 A"}, 0, 1, 64, true, ""},
      {{"Halvix Direct 999 A"}, 0, 1, 96, false, "is not 1 to 256: 96 channels are used\n"},
      {{"Halvix Direct 0 A"}, 0, 1, 96, false, "is not 1 to 256"},
      {{"Other device A", "Halvix Direct 128 A"}, 0, 2, 128, true, ""},
      {{"Halvix Direct 256 B"}, -1, 0, 96, false, "FTDI Halvix Direct device not found\n"},
      {{"My Halvix Direct 256 A"}, -1, 0, 96, false, "FTDI Halvix Direct device not found\n"},
      {{}, -1, 0, 96, false, "FTDI Halvix Direct device not found\n"},
  };
  for (const Case& c : cases) {
    ftd::FtdiSimReset();
    HalvixForgetHeadstage();
    for (size_t k = 0; k < c.descriptions.size(); ++k) ftd::FtdiSimAddDevice(c.descriptions[k].c_str(), uint32_t(k + 1));
    g_params.deviceType = NSP_DEVICE_HALVIX;
    int result = 99;
    const std::string printed = hosttest::Printed([&] { result = ConnectHalvixDirect(); });
    EXPECT_EQ(result, c.result) << c.descriptions.size() << printed;
    EXPECT_EQ(g_nHalvixDirectChans, c.channels) << printed;
    EXPECT_EQ(HalvixFtdi256(), c.format256) << printed;
    if (c.format256) {
      EXPECT_EQ(g_nFEChanCountMax, c.channels);  // the configuration was rebuilt
    }
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    const std::string calls = ftd::FtdiSimCallLog();
    if (c.openedLocation) EXPECT_EQ(calls.find("open " + std::to_string(c.openedLocation) + "\n"), 0u) << calls;
    else EXPECT_EQ(calls.find("open"), std::string::npos) << calls;
    ShutdownHalvix();
    EXPECT_FALSE(ftd::FtdiSimAnyOpen());
  }
}

TEST_F(Halvix, TheSetUpCallsRunInOrderAndAFailedSetUpClosesTheDeviceBeforeTheAdapterIsTried) {
  ftd::FtdiSimAddDevice("Halvix Direct A", 7);
  int result = 99;
  Open(NSP_DEVICE_HALVIX, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ftd::FtdiSimCallLog(),
            "open 7\nsetBitMode ff 0\nsetBitMode ff 40\nsetLatencyTimer 16\nsetUsbParameters 65536 65536\n"
            "setFlowControl 100\n");
  Stop();
  EXPECT_FALSE(ftd::FtdiSimAnyOpen());

  ftd::FtdiSimReset();
  ftd::FtdiSimAddDevice("Halvix Direct A", 7);
  ftd::FtdiSimFail("setLatencyTimer", ftd::FT_IO_ERROR);
  const std::string printed = Open(NSP_DEVICE_HALVIX, &result);
  EXPECT_EQ(result, 0);  // then the adapter library is missing
  EXPECT_FALSE(ftd::FtdiSimAnyOpen());
  EXPECT_EQ(Count(ftd::FtdiSimCallLog(), "close"), 1u);
  EXPECT_EQ(ftd::FtdiSimCallLog().find("setUsbParameters"), std::string::npos);
}

TEST_F(Halvix, TheThreadFillsTheRingWithEveryFrameOfEachFormatAcrossReadBoundaries) {
  for (const char* description : {"Halvix Direct A", "Halvix Direct 256 A"}) {
    ftd::FtdiSimReset();
    HalvixForgetHeadstage();
    ftd::FtdiSimAddDevice(description, 3);
    int result = 0;
    Open(NSP_DEVICE_HALVIX, &result);
    ASSERT_EQ(result, 1);
    const FtdiFrameKind kind = HalvixFtdi256() ? FTDI_FRAME_256 : FTDI_FRAME_128;
    StartAndWaitForPurge();
    QueueRamp(kind, 700);  // whole 65,536-byte reads only: the frames they hold complete
    const uint32_t expected = Frames(kind, 700);
    ASSERT_TRUE(WaitUntil([&] { return Written() == expected; })) << Written() << " of " << expected;
    const std::string stopped = Stop();
    for (uint32_t n = 0; n < expected; ++n) {
      const NspSampleRecord& record = nspmem->records[n];
      for (int c = 0; c < FtdiFrameChannels(kind); ++c)
        ASSERT_EQ(record.frontEnd[c / 32].chan[c % 32], FtdiRampWord(n, c)) << description << " frame " << n;
      ASSERT_EQ(record.dinp, uint16_t(n));
    }
    EXPECT_NE(stopped.find("Close acquisition\nQuitting\n"), std::string::npos) << stopped;
    EXPECT_EQ(Count(ftd::FtdiSimCallLog(), "close"), 1u);
    EXPECT_FALSE(ftd::FtdiSimAnyOpen());
    EXPECT_EQ(ftd::FtdiSimCallLog().find("purge 3\n"), ftd::FtdiSimCallLog().find("setFlowControl 100\n") + 19);
  }
}

TEST_F(Halvix, AFullRingDropsAndCountsFramesAndNeverOverwritesUnreleasedRecords) {
  AttachOpenAndStart(NSP_DEVICE_HALVIX, "Halvix Direct A");
  QueueRamp(FTDI_FRAME_128, 8400);  // more than the ring holds while nothing is released
  const uint32_t made = Frames(FTDI_FRAME_128, 8400);
  const uint32_t room = NSP_RING_RECORDS - 1 - LINK_RING_RESERVE;
  ASSERT_TRUE(WaitUntil([&] { return m_halvixRing.dropped.load() == made - room; })) << m_halvixRing.dropped.load();
  EXPECT_EQ(Written(), room);
  for (uint32_t n : {0u, 1u, room - 1})
    EXPECT_EQ(nspmem->records[n].dinp, uint16_t(n)) << n;  // the oldest records are still the first frames
  const std::string printed = Tick();
  EXPECT_EQ(g_nRingOverruns, made - room);
  EXPECT_NE(printed.find("Halvix: " + std::to_string(made - room) + " frames dropped"), std::string::npos) << printed;
  // Once records are released the frames go into the ring again.
  NspStoreOutputIndex(4000);
  QueueRamp(FTDI_FRAME_128, 300, made);
  ASSERT_TRUE(WaitUntil([&] { return Written() > room; }));
  Stop();
}

TEST_F(Halvix, AResetParksTheThreadUntilTheRingIsResetAndFramesStartAgainAtRecordZero) {
  AttachOpenAndStart(NSP_DEVICE_HALVIX, "Halvix Direct A");
  QueueRamp(FTDI_FRAME_128, 250);
  ASSERT_TRUE(WaitUntil([&] { return Written() > 0; }));
  DeviceRestart(true);  // returns once the thread has parked
  // What a hard reset does to the ring while the thread waits.
  nspmem->ring = NspRingHeader{};
  memset(static_cast<void*>(nspmem->records), 0, sizeof nspmem->records);
  QueueRamp(FTDI_FRAME_128, 250, 250);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Written(), 0u);  // parked: nothing written before the next tick
  const std::string printed = Tick();
  EXPECT_NE(printed.find("Hard Reset\n"), std::string::npos) << printed;
  ASSERT_TRUE(WaitUntil([&] { return Written() > 0; }));
  Stop();
  // The frame cut by the reset is dropped: the parser hunts for the next sync bytes.
  const uint16_t first = nspmem->records[0].dinp;
  EXPECT_GT(first, 0) << first;
  for (uint32_t n = 1; n < Written(); ++n) ASSERT_EQ(nspmem->records[n].dinp, uint16_t(first + n)) << n;
}

TEST_F(Halvix, AFailingDeviceEndsTheThreadWithItsStatusAndTheDeviceLayerStopsTheProcessor) {
  AttachOpenAndStart(NSP_DEVICE_HALVIX, "Halvix Direct A");
  ftd::FtdiSimFail("getStatus", ftd::FT_IO_ERROR);  // a pulled cable
  ::testing::internal::CaptureStderr();
  std::string printed;
  const bool ended = WaitUntil([&] {
    printed += Tick();
    return nspmem->sysinfo.runlevel == 80;
  });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended) << printed;
  EXPECT_NE(errors.find("Halvix: FTDI I/O Error.\n"), std::string::npos) << errors;
  Stop();
  EXPECT_FALSE(ftd::FtdiSimAnyOpen());
}

TEST_F(Halvix, AStreamAtTheDevicesRateArrivesWithoutAGap) {
  ftd::FtdiSimStream(FTDI_FRAME_128, 30000);
  AttachOpenAndStart(NSP_DEVICE_HALVIX, "Halvix Direct A");
  ASSERT_TRUE(WaitUntil([&] { return Written() >= 3000; }));
  Stop();
  const uint16_t first = nspmem->records[0].dinp;
  for (uint32_t n = 1; n < 3000; ++n) ASSERT_EQ(nspmem->records[n].dinp, uint16_t(first + n)) << n;
}

}  // namespace
