#include "ChannelGrid/core/ConfigSnapshot.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRings.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace grid {
namespace {

constexpr int kRingFull = 4;

bool SendChecked(const ConfigSnapshot::Send& send, qzPKT_HEADER& packet) {
  for (int attempt = 0; attempt < ConfigSnapshot::kSendAttempts; ++attempt) {
    const int result = send(packet);
    if (result == 0) return true;
    if (result != kRingFull) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

bool ConfigSnapshot::Take(const qzCFGBUFF& image) {
  if (copy_) return true;
  copy_ = std::make_unique<qzCFGBUFF>();
  std::memcpy(copy_.get(), &image, sizeof(qzCFGBUFF));
  return true;
}

bool ConfigSnapshot::Take(unsigned instance) {
  if (copy_) return true;
  // Whatever the wait gives (the main program gone, the deadline), the image as it is
  // now is the best copy there is.
  qzWaitForQueuedRequests(kQueuedRequestsWaitMs, instance);
  const qzCFGBUFF* image = qzGetCfgBuffer(instance);
  if (!image) return false;
  return Take(*image);
}

bool ConfigSnapshot::Restore(unsigned instance) {
  const Send send = [instance](qzPKT_HEADER& packet) { return qzSendPacket(&packet, instance); };
  const CurrentLabel label = [instance](uint32_t instrument, uint32_t localChan, char field[16]) {
    qzPKT_CHANINFO current;
    if (qzGetChanInfo(qzGetSystemChan(instrument, localChan), &current, instance) != 0) return false;
    std::memcpy(field, current.label, sizeof current.label);
    return true;
  };
  const IsRunning running = [](uint32_t instrument) {
    return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING;
  };
  return Restore(send, label, running);
}

bool ConfigSnapshot::Restore(const Send& send, const CurrentLabel& label, const IsRunning& running) const {
  if (!copy_) return false;
  bool allSent = true;
  for (const qzPKT_CHANINFO& stored : copy_->chaninfo) {
    if (stored.chan == 0) continue;
    qzPKT_CHANINFO record = stored;
    record.header.chid = qzCHID_CONFIG;
    record.header.type = qzTYPE_CHANINFO_SET;
    record.header.dlen = qzCHANSET_DLEN;
    char current[sizeof record.label] = {};
    if (label(uint32_t(record.header.instrument) + 1, record.chan, current))
      std::memcpy(record.label, current, sizeof record.label);
    allSent = SendChecked(send, record.header) && allSent;
  }
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (!running(instrument)) continue;
    qzPKT_ADAPTFILTINFO record = copy_->adaptinfo[instrument - 1];
    record.header.type = uint16_t(record.header.type | 0x80);
    allSent = SendChecked(send, record.header) && allSent;
  }
  return allSent;
}

}  // namespace grid
