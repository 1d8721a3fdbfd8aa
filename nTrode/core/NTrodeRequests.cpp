/*
 * Turns choices made in the window into calls on the instrument library, keeping no state between
 * calls. Threshold requests for channel 0 and n-trode requests below 1 are refused before the
 * library is asked. "Delete All" and the following outputs read the current values first, so that
 * what they don't change goes back as it was. Depending on the function, the caller gets a bool, a
 * count of accepted requests or the library's result code.
 */
#include "nTrode/core/NTrodeRequests.h"

#include "instlib/qzLauncher.h"
#include "instlib/qzLib.h"

namespace ntrode {
namespace {

constexpr int kLauncherSingle = 3;
constexpr uint32_t kFirstFollowingOutput = 144;
constexpr uint32_t kLastFollowingOutput = 150;
constexpr uint32_t kFollowsSelection = 0x4;

}  // namespace

int32_t ThresholdAtRow(const display::ScalingGeometry& window, int row) { return window.ClampedDataAt(row); }

bool SendThresholdAtRow(uint32_t channel, const display::ScalingGeometry& window, int row, unsigned instance) {
  if (channel == 0) return false;
  return qzSetAinpSpikeThreshold(channel, ThresholdAtRow(window, row), instance) == qzRESULT_OK;
}

int SendScopeThresholds(const std::array<ThresholdTarget, 4>& windows, int markerTop, int markerHeight,
                        unsigned instance) {
  // One shared row, but each window converts it with its own geometry, so the thresholds sent may
  // differ. Integer division rounds the half down: top 10 and height 7 give row 13.
  const int row = markerTop + markerHeight / 2;
  int sent = 0;
  for (const ThresholdTarget& window : windows)
    if (window.geometry && SendThresholdAtRow(window.channel, *window.geometry, row, instance)) ++sent;
  return sent;
}

int SendFeatureChoice(int ntrode, int feature, unsigned instance) {
  // Tested while still signed: the casts below would turn -1 into 4294967295.
  if (ntrode < 1 || feature < 0) return qzRESULT_BAD_INDEX;
  return qzSetNTrodeFeatureSpace(uint32_t(ntrode), uint32_t(feature), instance);
}

int SendPlotEllipses(int ntrode, int plot, const qzMANUALUNITMAPPING ellipses[5], int feature, unsigned instance) {
  if (ntrode < 1 || plot < 0) return qzRESULT_BAD_INDEX;
  return qzSetNTrodeEllipses(uint32_t(ntrode), uint32_t(plot), ellipses, feature, instance);
}

int SendDeleteAllEllipses(int ntrode, unsigned instance) {
  if (ntrode < 1) return qzRESULT_BAD_INDEX;
  qzMANUALUNITMAPPING ellipses[qzMAX_FEATURE_SPACES][qzMAX_UNITS];
  uint16_t featureSpace = 0;
  // A failed read must end here, since the array would otherwise go back to the record unfilled.
  if (int rc = qzGetNTrodeInfo(uint32_t(ntrode), nullptr, ellipses, nullptr, nullptr, &featureSpace, instance)) return rc;
  for (auto& plot : ellipses)
    for (qzMANUALUNITMAPPING& ellipse : plot) ellipse.valid = 0;
  // A null label keeps the stored one; the library keeps the sites of the stored record.
  return qzSetNTrodeInfo(uint32_t(ntrode), nullptr, ellipses, featureSpace, instance);
}

bool BuildChannelSelection(uint32_t channel, qzPKT_CHAN_SELECTION& packet, unsigned instance) {
  const uint32_t proc = qzGetChanProc(channel, instance);
  const uint32_t local = qzGetLocalChan(channel, instance);
  // Local numbers start at 1 and flags at 0, so local channel 5 sets selected[4]; the upper bound
  // guards that index.
  if (proc == 0 || local == 0 || local > qzMAX_SELECTION_CHANS) return false;
  qzInitChanSelectionPacket(&packet, proc, local);
  packet.selected[local - 1] = qzCHAN_SELECTED;
  return true;
}

bool SendChannelSelection(uint32_t channel, unsigned instance) {
  // The build leaves the packet unfilled when it returns false, so the send has to stay behind the
  // &&.
  qzPKT_CHAN_SELECTION packet;
  return BuildChannelSelection(channel, packet, instance) && qzSendLocalPacket(&packet.header, instance) == qzRESULT_OK;
}

int PointFollowingOutputs(uint32_t channel, unsigned instance) {
  int pointed = 0;
  for (uint32_t output = kFirstFollowingOutput; output <= kLastFollowingOutput; ++output) {
    uint32_t options = 0, monitor = 0, trigger = 0;
    int32_t value = 0;
    // An output that can't be read is skipped and the rest are still tried. The options, trigger
    // and value read here are written back below; only the monitored channel is replaced.
    if (qzGetAoutOptions(output, &options, &monitor, &trigger, &value, instance) != qzRESULT_OK) continue;
    if (!(options & kFollowsSelection)) continue;
    if (qzSetAoutOptions(output, options, channel, trigger, value, instance) == qzRESULT_OK) ++pointed;
  }
  return pointed;
}

std::vector<std::string> SingleArguments(uint32_t channel, unsigned instance) {
  return qzBuildLaunchArguments(kLauncherSingle, channel, qzLAUNCH_NORMAL, int(instance));
}

}  // namespace ntrode
