// Any datagram on the receive port: its packets are digested within its bounds.
#include "Plugrunner/sdk/UdpReports.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzsdk::DatagramReports reports;
  size_t texts = 0;
  reports.onLog = [&texts](const qzPKT_LOG& log) { texts += strnlen(log.desc, sizeof log.desc); };
  qzsdk::DigestDatagram(data, size, reports);
  return 0;
}
