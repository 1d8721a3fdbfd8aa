#pragma once
// The live links in the test process: the simulated USB FIFO device behind the driver seam,
// the SPI adapter stand-in library, and the device layer opening, starting and shutting the
// link down as the processing loop does.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/links.h"
#include "tavrelserver/host/links/ftdiSimulator.h"
#include "tavrelserver/host/links/halvixDirect.h"
#include "tavrelserver/host/links/skyvo.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// Waits up to `ms` (generous: a loaded machine) until `done`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 2) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

inline size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// How many texts of the acquisition thread the printed `text` says were lost.
inline size_t LostTexts(const std::string& text) {
  const std::string tail = " more messages of the acquisition thread were lost)";
  const size_t end = text.find(tail);
  const size_t start = end == std::string::npos ? end : text.rfind('(', end);
  return start == std::string::npos ? 0 : std::stoul(text.substr(start + 1, end - start - 1));
}

// Queues `frames` ramp frames of the kind, numbered from `first`, on the simulated device.
inline void QueueRamp(FtdiFrameKind kind, uint32_t frames, uint32_t first = 0) {
  std::vector<uint8_t> bytes;
  uint8_t frame[FTDI_FRAME_MAX_BYTES];
  for (uint32_t n = first; n < first + frames; ++n) {
    const uint32_t length = FtdiBuildRampFrame(kind, n, frame);
    bytes.insert(bytes.end(), frame, frame + length);
  }
  ftd::FtdiSimQueue(bytes.data(), bytes.size());
}

class Link : public hosttest::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    ASSERT_EQ(InitAudioOut("none"), 0);
    ftd::FtdiSimReset();
    ftd::FtdiUseBackend(ftd::FtdiSimulatorBackend());
    HalvixForgetHeadstage();
    SkyvoForgetStart();
    emptyFolder = env.folder() + "/no-library";
    std::filesystem::create_directories(emptyFolder);
    HalvixSetLibraryFolder(emptyFolder.c_str());
    g_PktQueueLen = 0;
    g_nRingOverruns = 0;
  }
  void TearDown() override {
    hosttest::Printed([] { DeviceShutdown(); });
    ftd::FtdiUseBackend(nullptr);
    HalvixSetLibraryFolder(nullptr);
    Host::TearDown();
  }

  // DeviceInit for the link `kind`, with the configuration it asks for: what it printed.
  std::string Open(uint16_t kind, int* result) {
    g_params.deviceType = kind;
    g_bSetFEChans = 1;
    init_nspconfig();
    nspmem->ring = NspRingHeader{};
    return hosttest::Printed([&] { *result = DeviceInit(nullptr); });
  }
  void Start() {
    nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
    DeviceStart();
  }
  // Starts the thread of a USB FIFO link and waits until it has purged the device, so
  // bytes queued next are read.
  void StartAndWaitForPurge() {
    const size_t purges = Count(ftd::FtdiSimCallLog(), "purge 3\n");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Count(ftd::FtdiSimCallLog(), "purge 3\n") > purges; }));
  }
  // DeviceShutdown: what it printed.
  std::string Stop() {
    return hosttest::Printed([] { DeviceShutdown(); });
  }
  // One pass of the device layer after a sample period of the hand-moved counter.
  std::string Tick() {
    Advance(40000);
    return hosttest::Printed([] { DeviceOnIdle(); });
  }
  // A simulated device with this description, opened and its thread started and purged.
  void AttachOpenAndStart(uint16_t kind, const char* description) {
    ftd::FtdiSimAddDevice(description, 1);
    int result = 0;
    const std::string printed = Open(kind, &result);
    ASSERT_EQ(result, 1) << printed;
    StartAndWaitForPurge();
  }
  uint32_t Written() { return NspLoadWriteIndex(); }

  std::string emptyFolder;
};

}  // namespace linktest
