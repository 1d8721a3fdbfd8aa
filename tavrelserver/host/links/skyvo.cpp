// The Skyvo link over the USB FIFO chip: the device search in two passes, the set-up, the
// start command sent once per server run, and the acquisition thread's 526-byte frames.

#include "tavrelserver/host/links/skyvo.h"

#include "tavrelserver/host/links.h"
#include "tavrelserver/host/links/linkCommon.h"
#include "tavrelserver/host/nspHost.h"

#include <cstdio>

using namespace ftd;

int32_t g_nSkyvoChans = 256;

namespace {

constexpr int kNotFound = 2;
constexpr uint32_t kReadBlockBytes = 512;
constexpr uint8_t kStartCommand[10] = {0x05, 0x05, 0x01, 0x01, 0, 0, 0, 0, 0, 0};

// Each module keeps its own device and flags.
FT_HANDLE m_hFtdiDevice = nullptr;
std::atomic<bool> m_bQuitAcquisition{false};
LinkPark m_bHardReset{};
LinkRing m_skyvoRing;
LinkTexts m_skyvoTexts;
FtdiParser m_parser;
bool bFirstTime = true;  // acquisition thread only (and tests between runs)

// Before each poll: the start command, once per server run. A failed write is reported.
void SendStartCommandOnce() {
  if (!bFirstTime) return;
  uint32_t done = 0;
  const FT_STATUS status = FT_Write(m_hFtdiDevice, kStartCommand, sizeof kStartCommand, &done);
  LinkPost(&m_skyvoTexts, "Sending first byte to get things rolling\n");
  if (status != FT_OK || done != sizeof kStartCommand) {
    char text[LINK_TEXT_CHARS];
    const char* described = LinkFtdiStatusText(int(status));
    snprintf(text, sizeof text, "Skyvo: the start command was not written: %s",
             described ? described : "FTDI Failed to Write Device.\n");
    LinkPost(&m_skyvoTexts, text);
  }
  bFirstTime = false;
}

}  // namespace

void SkyvoForgetStart() { bFirstTime = true; }

int ConnectSkyvo() {
  m_hFtdiDevice = nullptr;
  LinkRingInit(&m_skyvoRing);
  m_bQuitAcquisition.store(false);
  m_bHardReset.state.store(0);
  FT_DEVICE_LIST_INFO_NODE list[FT_MAX_DEVICES];
  const uint32_t count = LinkReadFtdiList(list);
  int chosen = -1;
  for (const char* name : {"Skyvo ", "Halvix Direct "})
    if (chosen < 0 && count > 0) chosen = LinkFindFtdi(list, count, name, true);
  if (chosen < 0) {
    printf("Skyvo device not found\n");
    return kNotFound;
  }
  return int(LinkOpenFtdi(list[chosen], "Error opening Skyvo\n", "Sucessfully opened Skyvo\n", &m_hFtdiDevice));
}

uint32_t SkyvoProcessingLoop(void*) {
  if (!m_hFtdiDevice) return 0;
  FtdiParserInit(&m_parser, FTDI_FRAME_SKYVO, LinkRingSink(&m_skyvoRing));
  LinkPoll poll{m_hFtdiDevice, kReadBlockBytes, &m_parser, &m_bQuitAcquisition, &m_bHardReset, &m_skyvoTexts,
                SendStartCommandOnce};
  return LinkPollFtdi(poll);
}

void SkyvoReset() { LinkRequestReset(&m_bHardReset); }

void CloseSkyvoAcquisition() { m_bQuitAcquisition.store(true); }

void ShutdownSkyvo() {
  LinkCloseFtdi(&m_hFtdiDevice);
  LinkPrintPosted(&m_skyvoTexts);
  m_bQuitAcquisition.store(false);
}

void SkyvoAsynchOps() {
  LinkReleaseParked(&m_bHardReset);
  LinkPrintPosted(&m_skyvoTexts);
  LinkRingReport(&m_skyvoRing, "Skyvo");
}

void PrintSkyvoErrorString(int code) {
  char text[160];
  const char* status = LinkFtdiStatusText(code);
  if (code == kNotFound) snprintf(text, sizeof text, "Skyvo: Could not detect presence of Skyvo.\n");
  else if (code == -204) snprintf(text, sizeof text, "Skyvo: Invalid CRC received in data packet.\n");
  else if (code == -203) snprintf(text, sizeof text, "Skyvo: Invalid header received in data packet.\n");
  else if (code == -202) snprintf(text, sizeof text, "Skyvo: Duplicate data packet received.\n");
  else if (code == -201) snprintf(text, sizeof text, "Skyvo: Could not create buffers for storing received data.\n");
  else if (status) snprintf(text, sizeof text, "Skyvo: %s", status);
  else snprintf(text, sizeof text, "%s%sCode:%d\n", "Skyvo: ", "Unknown Skyvo Error Occurred.\n", code);
  perror(text);
}
