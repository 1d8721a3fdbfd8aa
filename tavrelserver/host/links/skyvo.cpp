// The Skyvo link over the USB FIFO chip: the device search in two passes, the set-up, the
// start command sent once per server run, and the acquisition thread's 526-byte frames.

#include "tavrelserver/host/links/skyvo.h"

#include "tavrelserver/host/links.h"
#include "tavrelserver/host/links/linkCommon.h"
#include "tavrelserver/host/nspHost.h"

#include <cstdio>

using namespace ftd;

// Runs one live USB link from device search to shutdown, split between the main thread and an
// acquisition thread. ConnectSkyvo opens the device and clears the shared flags, and
// SkyvoProcessingLoop then polls it and parses frames into the record ring. The main thread's
// tick, SkyvoAsynchOps, releases a parked loop, prints its posted texts and reports dropped
// frames. The loop must have ended, after CloseSkyvoAcquisition, before ShutdownSkyvo clears the
// handle that the start command uses.
int32_t g_nSkyvoChans = 256;

namespace {

// Lies within the driver status range 1..18, so PrintSkyvoErrorString tests it before the driver's
// own text.
constexpr int kSkyvoNotFound = 2;
// Smaller than a 526-byte frame, so a frame spans at least two blocks and the parser must keep its
// state between reads.
constexpr uint32_t kSkyvoReadBytes = 512;
constexpr uint8_t kStartCommand[10] = {0x05, 0x05, 0x01, 0x01, 0, 0, 0, 0, 0, 0};

// Each module keeps its own device and flags.
FT_HANDLE m_hSkyvoDevice = nullptr;
std::atomic<bool> m_bQuitSkyvo{false};
LinkPark m_skyvoReset{};
LinkRing m_skyvoRing;
LinkTexts m_skyvoTexts;
FtdiParser m_parser;
bool bFirstTime = true;  // acquisition thread only (and tests between runs)

// Before each poll: the start command, once per server run. A failed write is reported.
void SendStartCommandOnce() {
  if (!bFirstTime) return;
  uint32_t done = 0;
  const FT_STATUS status = FT_Write(m_hSkyvoDevice, kStartCommand, sizeof kStartCommand, &done);
  LinkPost(&m_skyvoTexts, "Sending first byte to get things rolling\n");
  // A short write can come with FT_OK, which has no status text; the fallback text covers it.
  if (status != FT_OK || done != sizeof kStartCommand) {
    char text[LINK_TEXT_CHARS];
    const char* described = LinkFtdiStatusText(int(status));
    snprintf(text, sizeof text, "Skyvo: the start command was not written: %s",
             described ? described : "FTDI Failed to Write Device.\n");
    LinkPost(&m_skyvoTexts, text);
  }
  // Set after a failed write too, so the command is not repeated on every poll.
  bFirstTime = false;
}

}  // namespace

void SkyvoForgetStart() { bFirstTime = true; }

int ConnectSkyvo() {
  m_hSkyvoDevice = nullptr;
  LinkRingInit(&m_skyvoRing);
  // A quit flag left set would end the new loop at once.
  m_bQuitSkyvo.store(false);
  m_skyvoReset.state.store(0);
  FT_DEVICE_LIST_INFO_NODE list[FT_MAX_DEVICES];
  const uint32_t count = LinkReadFtdiList(list);
  int chosen = -1;
  // The first name is tried on the whole list before the second: with "Halvix Direct 256 A" at
  // index 0 and "Skyvo A" at 1, index 1 is chosen.
  for (const char* name : {"Skyvo ", "Halvix Direct "})
    if (chosen < 0 && count > 0) chosen = LinkFindFtdi(list, count, name, true);
  if (chosen < 0) {
    printf("Skyvo device not found\n");
    return kSkyvoNotFound;
  }
  return int(LinkOpenFtdi(list[chosen], "Error opening Skyvo\n", "Sucessfully opened Skyvo\n", &m_hSkyvoDevice));
}

uint32_t SkyvoProcessingLoop(void*) {
  if (!m_hSkyvoDevice) return 0;
  FtdiParserInit(&m_parser, FTDI_FRAME_SKYVO, LinkRingSink(&m_skyvoRing));
  LinkPoll poll{m_hSkyvoDevice, kSkyvoReadBytes, &m_parser,           &m_bQuitSkyvo,
                &m_skyvoReset,  &m_skyvoTexts,   SendStartCommandOnce};
  return LinkPollFtdi(poll);
}

void SkyvoReset() { LinkRequestReset(&m_skyvoReset); }

void CloseSkyvoAcquisition() { m_bQuitSkyvo.store(true); }

void ShutdownSkyvo() {
  LinkCloseFtdi(&m_hSkyvoDevice);
  LinkPrintPosted(&m_skyvoTexts);
  m_bQuitSkyvo.store(false);
}

void SkyvoAsynchOps() {
  LinkReleaseParked(&m_skyvoReset);
  LinkPrintPosted(&m_skyvoTexts);
  LinkRingReport(&m_skyvoRing, "Skyvo");
}

void PrintSkyvoErrorString(int code) {
  char text[160];
  const char* status = LinkFtdiStatusText(code);
  if (code == kSkyvoNotFound) snprintf(text, sizeof text, "Skyvo: Could not detect presence of Skyvo.\n");
  else if (code == -204) snprintf(text, sizeof text, "Skyvo: Invalid CRC received in data packet.\n");
  else if (code == -203) snprintf(text, sizeof text, "Skyvo: Invalid header received in data packet.\n");
  else if (code == -202) snprintf(text, sizeof text, "Skyvo: Duplicate data packet received.\n");
  else if (code == -201) snprintf(text, sizeof text, "Skyvo: Could not create buffers for storing received data.\n");
  else if (status) snprintf(text, sizeof text, "Skyvo: %s", status);
  else snprintf(text, sizeof text, "%s%sCode:%d\n", "Skyvo: ", "Unknown Skyvo Error Occurred.\n", code);
  perror(text);
}
