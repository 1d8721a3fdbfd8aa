// The Skyvo link over the simulated USB FIFO device: the two search passes, the "A" rule,
// the start command written once per server run, frames split across 512-byte reads, the
// close order, and the error texts.

#include "tavrelserver/host/tests/HostLinkSupport.h"

#include <vector>

namespace {

using linktest::Count;
using linktest::Link;
using linktest::WaitUntil;

using Skyvo = Link;

// Each pass prints every description it looks at until one fits, so the expected text also shows
// how many passes ran. In the first case the Skyvo at location 2 wins in the first pass over a
// Halvix at 1; in the second "Skyvo 1 B" is refused, and all descriptions appear twice.
TEST_F(Skyvo, TheSkyvoPassComesFirstAndADescriptionMustEndInA) {
  struct Case {
    std::vector<std::string> descriptions;  // at locations 1, 2, ...
    int result;
    // The location that must be opened; 0 means no open call at all.
    uint32_t opened;
    const char* printed;
  };
  const Case cases[] = {
      {{"Halvix Direct 256 A", "Skyvo 1 A"}, 0, 2,
       "Description=Halvix Direct 256 A\nDescription=Skyvo 1 A\nSucessfully opened Skyvo\n"},
      {{"Skyvo 1 B", "Halvix Direct A"}, 0, 2,
       "Description=Skyvo 1 B\nDescription=Halvix Direct A\nDescription=Skyvo 1 B\nDescription=Halvix Direct A\n"
       "Sucessfully opened Skyvo\n"},
      {{"Skyvo 1 B"}, 2, 0, "Description=Skyvo 1 B\nDescription=Skyvo 1 B\nSkyvo device not found\n"},
      {{}, 2, 0, "Skyvo device not found\n"},
  };
  for (const Case& c : cases) {
    ftd::FtdiSimReset();
    for (size_t k = 0; k < c.descriptions.size(); ++k) ftd::FtdiSimAddDevice(c.descriptions[k].c_str(), uint32_t(k + 1));
    int result = 99;
    const std::string printed = hosttest::Printed([&] { result = ConnectSkyvo(); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, c.printed);
    const std::string calls = ftd::FtdiSimCallLog();
    // Position 0 means the open is the very first call logged, so no other device was tried before
    // it.
    if (c.opened) EXPECT_EQ(calls.find("open " + std::to_string(c.opened) + "\n"), 0u) << calls;
    else EXPECT_EQ(calls, "");
    ShutdownSkyvo();
    EXPECT_FALSE(ftd::FtdiSimAnyOpen());
  }
}

// The failure comes after the open, so the connect itself must close the device, exactly once, and
// pass on the driver's status rather than the 2 of a missing device.
TEST_F(Skyvo, AFailedSetUpClosesTheDeviceAndReturnsTheFailingStatus) {
  ftd::FtdiSimAddDevice("Skyvo 1 A", 1);
  ftd::FtdiSimFail("setUsbParameters", ftd::FT_INVALID_PARAMETER);
  int result = 99;
  hosttest::Printed([&] { result = ConnectSkyvo(); });
  EXPECT_EQ(result, int(ftd::FT_INVALID_PARAMETER));
  EXPECT_FALSE(ftd::FtdiSimAnyOpen());
  EXPECT_EQ(Count(ftd::FtdiSimCallLog(), "close"), 1u);
}

TEST_F(Skyvo, FramesSplitAcrossReadsFillTheRingAndTheStartCommandGoesOutOncePerRun) {
  ftd::FtdiSimAddDevice("Skyvo 1 A", 1);
  int result = 0;
  Open(NSP_DEVICE_SKYVO, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(g_nFEChanCountMax, 256);
  std::string printed;
  for (uint32_t run = 0; run < 2; ++run) {  // the second run is a restarted thread
    StartAndWaitForPurge();
    linktest::QueueRamp(FTDI_FRAME_SKYVO, 100, run * 100);  // 52,600 bytes: 102 whole reads, frames cut anywhere
    // A frame is 526 bytes. The 102 whole reads give 52,224 bytes: 99 frames (52,074) and 150
    // bytes of the last, whose other 376 stay behind, so waiting for 100 records would time out.
    ASSERT_TRUE(WaitUntil([&] { return Written() >= 99; })) << Written();  // the last tail waits
    printed += Tick();
    printed += Stop();
    for (uint32_t n = 0; n < 99; ++n) {
      // Both runs are checked from record 0; the ramp's shift by 100 keeps records left from the
      // first run from passing as the second's.
      const NspSampleRecord& record = nspmem->records[n];
      // Channels lie in banks of 32: channel 100 is bank 3, place 4.
      for (int c = 0; c < 256; ++c)
        ASSERT_EQ(record.frontEnd[c / 32].chan[c % 32], FtdiRampWord(run * 100 + n, c)) << n;
      ASSERT_EQ(record.dinp, uint16_t(run * 100 + n));
    }
    if (run == 0) Open(NSP_DEVICE_SKYVO, &result);  // a new connection, the same server run
  }
  // Compared after both runs, so a command repeated on the new connection would show as extra
  // bytes.
  const std::vector<uint8_t> command = {0x05, 0x05, 0x01, 0x01, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ftd::FtdiSimWritten(), command);
  EXPECT_EQ(Count(printed, "Sending first byte to get things rolling\n"), 1u) << printed;
}

TEST_F(Skyvo, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {1, "Skyvo: Invalid FTDI Handle.\n"},
      {2, "Skyvo: Could not detect presence of Skyvo.\n"},
      {4, "Skyvo: FTDI I/O Error.\n"},
      {13, "Skyvo: FTDI EEPROM Erast Failed.\n"},
      {18, "Skyvo: FTDI Other Error.\n"},
      {-204, "Skyvo: Invalid CRC received in data packet.\n"},
      {-201, "Skyvo: Could not create buffers for storing received data.\n"},
      {19, "Skyvo: Unknown Skyvo Error Occurred.\nCode:19\n"},
      {0, "Skyvo: Unknown Skyvo Error Occurred.\nCode:0\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    PrintSkyvoErrorString(c.code);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Only the start must match; more text may follow. Codes 19 and 0 take the fallback, which
    // adds the number.
    EXPECT_EQ(errors.find(c.text), 0u) << c.code << ": " << errors;
  }
}

}  // namespace
