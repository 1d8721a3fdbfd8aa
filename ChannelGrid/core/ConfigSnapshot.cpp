#include "ChannelGrid/core/ConfigSnapshot.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzRings.h"

#include <cstring>
#include <vector>

namespace grid {

bool ConfigSnapshot::Take(const qzCFGBUFF& image) {
  if (copy_) return true;
  copy_ = std::make_unique<qzCFGBUFF>();
  std::memcpy(copy_.get(), &image, sizeof(qzCFGBUFF));
  return true;
}

bool ConfigSnapshot::Take(unsigned instance) {
  if (copy_) return true;
  // Read before the wait: a test whose record goes meanwhile has queued its settings
  // before it let go of them, so the wait covers them.
  std::vector<qzUserSettings> kept;
  qzGiveBackSettingsOfEndedTests(instance, &kept);
  // Whatever the wait gives (the main program gone, the deadline), the image as it is
  // now is the best copy there is.
  qzWaitForQueuedRequests(kQueuedRequestsWaitMs, instance);
  const qzCFGBUFF* image = qzGetCfgBuffer(instance);
  if (!image) return false;
  Take(*image);
  qzPutKeptSettingsInto(kept, *copy_);
  return true;
}

bool ConfigSnapshot::Restore(unsigned instance) {
  return copy_ && qzSendSettingsBack(copy_->chaninfo, copy_->adaptinfo, instance);
}

bool ConfigSnapshot::Restore(const Send& send, const CurrentLabel& label, const IsRunning& running) const {
  return copy_ && qzSendSettingsBack(copy_->chaninfo, copy_->adaptinfo, send, label, running);
}

}  // namespace grid
