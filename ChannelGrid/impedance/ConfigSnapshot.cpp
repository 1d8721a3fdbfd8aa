/*
 * Keeps one private copy of the configuration image and later replays it as set packets, one per
 * used channel record and then one per running instrument for the adaptive filter. Restore works
 * on copies of the stored records, so it can be called repeatedly.
 */
#include "ChannelGrid/impedance/ConfigSnapshot.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRings.h"

#include <cstring>

namespace impedance {

ConfigSnapshot::ConfigSnapshot(unsigned instance) : instance_(instance) {}

// Defined here because unique_ptr needs the complete qzCFGBUFF to delete it, and the header only
// declares the type.
ConfigSnapshot::~ConfigSnapshot() = default;

bool ConfigSnapshot::Take() {
  if (copy_) return true;
  const qzCFGBUFF* image = qzGetCfgBuffer(instance_);
  if (!image) return false;
  copy_ = std::make_unique<qzCFGBUFF>();
  std::memcpy(static_cast<void*>(copy_.get()), image, sizeof(qzCFGBUFF));
  return true;
}

bool ConfigSnapshot::Restore() const {
  if (!copy_) return false;
  for (const qzPKT_CHANINFO& stored : copy_->chaninfo) {
    // A record with channel 0 is an unused slot.
    if (stored.chan == 0) continue;
    qzPKT_CHANINFO record = stored;
    record.header.chid = qzCHID_CONFIG;
    record.header.type = qzTYPE_CHANINFO_SET;
    record.header.dlen = qzCHANSET_DLEN;
    // The label stays as it is now: renaming is not part of what a test undoes.
    const uint32_t system = qzGetSystemChan(uint32_t(record.header.instrument) + 1, record.chan);
    char label[sizeof record.label] = {};
    // If the lookup fails, the record goes out with the label from the copy.
    if (system != 0 && qzGetChanLabel(system, label, nullptr, nullptr, instance_) == 0)
      std::memcpy(record.label, label, sizeof record.label);
    qzSendPacket(&record.header, instance_);
  }
  for (uint32_t proc = 1; proc <= qzMAX_INSTRUMENTS; ++proc) {
    if (qzGetInstrumentState(proc) != qzINSTRUMENT_RUNNING) continue;
    qzPKT_ADAPTFILTINFO adaptive = copy_->adaptinfo[proc - 1];
    adaptive.header.type = qzTYPE_ADAPTFILTINFO_SET;
    qzSendPacket(&adaptive.header, instance_);
  }
  return true;
}

}  // namespace impedance
