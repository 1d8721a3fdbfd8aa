/*
 * Decides whether a run may start measuring, by asking on each Check both whether the marked
 * requests are answered and whether the kept settings match the configuration image.
 */
#include "Clarimeter/core/SettingsBack.h"

#include "ChannelGrid/core/ChannelRuns.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzInstance.h"
#include "instlib/qzKeptSettings.h"

namespace clarimeter {

SettingsBack::SettingsBack(unsigned instance) : instance_(instance) { Mark(); }

void SettingsBack::Mark() {
  qzMarkQueuedRequests(&mark_, instance_);
  heartbeats_ = 0;
}

SettingsBack::Look SettingsBack::Check() {
  std::vector<qzUserSettings> kept;
  // A new mark covers the requests just sent and zeroes the heartbeat count, so the 3000
  // heartbeats run from the last sending.
  if (qzGiveBackSettingsOfEndedTests(instance_, &kept) > 0) Mark();  // the instrument has these to take too
  const qzCFGBUFF* image = qzGetCfgBuffer(instance_);
  notBack_ = image ? qzChannelsNotBack(kept, *image) : std::vector<uint32_t>{};
  if (qzQueuedRequestsAnswered(&mark_, instance_) == qzRESULT_OK && notBack_.empty()) return Look::kBack;
  // Both conditions are tried first, so a late success still counts as back.
  return heartbeats_ < kHeartbeatLimit ? Look::kWaiting : Look::kNotBack;
}

std::string SettingsBack::NotBackText() const {
  if (notBack_.empty()) return "the instrument did not take the settings of the channels back";
  const std::size_t n = notBack_.size();
  return std::to_string(n) + (n == 1 ? " channel" : " channels") + " still had the settings of an electrode test that " +
         "ended: " + grid::ChannelRuns(notBack_);
}

}  // namespace clarimeter
