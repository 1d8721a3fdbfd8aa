#pragma once
// What NTrode asks of the instrument and of the suite: thresholds from a dragged row
// (one window, or all four from the scope slider), the feature choice, the pair plots'
// ellipses, "Delete All", the channel-selection broadcast, the outputs that follow the
// first channel and the start of Single for it.

#include "Single/display/core/ScalingGeometry.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzMessageRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ntrode {

// The threshold of a row of a spike window, held to +-the window's data range.
int32_t ThresholdAtRow(const display::ScalingGeometry& window, int row);
// Sends one threshold request; false when the channel is 0 or the library refuses.
bool SendThresholdAtRow(uint32_t channel, const display::ScalingGeometry& window, int row, unsigned instance);

// A spike window as the scope slider sees it: its channel (0 none) and its geometry.
struct ThresholdTarget {
  uint32_t channel = 0;
  const display::ScalingGeometry* geometry = nullptr;
};
// The scope slider's marker centre sets the threshold of every window with a channel;
// the number of requests sent.
int SendScopeThresholds(const std::array<ThresholdTarget, 4>& windows, int markerTop, int markerHeight,
                        unsigned instance);

// The feature choice of n-trode n (0 Peak, 1 Valley (ABS), 2 Amplitude).
int SendFeatureChoice(int ntrode, int feature, unsigned instance);
// One plot's five ellipses into n-trode n's record, with the feature choice. The caller
// gives the n-trode it showed when the edit began, so an edit that ends after a switch
// never lands in another n-trode.
int SendPlotEllipses(int ntrode, int plot, const qzMANUALUNITMAPPING ellipses[5], int feature, unsigned instance);
// Every ellipse of n-trode n made invalid; the label, sites and feature choice stay.
int SendDeleteAllEllipses(int ntrode, unsigned instance);

// The selection broadcast of a system-wide channel: its instrument, its local number as
// the focus, and its flag at local number - 1 (one flag per channel of that instrument).
bool BuildChannelSelection(uint32_t channel, qzPKT_CHAN_SELECTION& packet, unsigned instance);
bool SendChannelSelection(uint32_t channel, unsigned instance);

// The analog outputs (channels 144..150) whose options follow the selection (bit 0x4)
// are pointed at the channel; the number pointed.
int PointFollowingOutputs(uint32_t channel, unsigned instance);

// The argument vector that starts Single for a channel: "Single", the channel, then
// "--instance", the instance for an instance above 0.
std::vector<std::string> SingleArguments(uint32_t channel, unsigned instance);

}  // namespace ntrode
