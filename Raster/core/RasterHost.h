#pragma once
// What the raster's model asks of its window: drawing the column the clock closed,
// telling the frame's tool bars, and sending packets. Every call comes on the window
// thread, from a packet, a command or the clock.

#include "Raster/core/RasterTypes.h"
#include "instlib/qzMessageRecords.h"

#include <cstdint>
#include <string>

namespace raster {

// How the clock moved on from a closed column.
enum class Advance { Next, Wrapped, Scrolled };

struct ToggleStates {
  TriState events = TriState::None;
  TriState continuous = TriState::None;
  TriState raw = TriState::None;
  bool eventsEnabled = false;
  bool continuousEnabled = false;
};

// What the frame's continuous-scale controls show (kind 0..5 and value).
struct ContinuousScale {
  int kind = 2;
  int32_t value = 0;
  bool operator==(const ContinuousScale&) const = default;
};

class IRasterHost {
 public:
  virtual ~IRasterHost() = default;
  // The clock: column j is about to close (drawn as closed), then the index moved on.
  virtual void ColumnClosing(int /*column*/) {}
  virtual void ColumnAdvanced(int /*closed*/, Advance /*how*/) {}
  // Every heartbeat of the reference instrument (the view applies a pending thumb).
  virtual void Heartbeat() {}
  // Every 100 heartbeats: the highest ring level since the last step.
  virtual void StatusStep(unsigned /*highestLevel*/) {}
  virtual void LogCriticalLoad() {}
  // A channel report arrived: the view restarts its 200 ms redraw timer.
  virtual void ChannelReported() {}
  virtual void LineRescaled(uint32_t /*channel*/) {}
  // The line set, order, sizes or mode changed: lay out and draw everything.
  virtual void LinesChanged() {}
  // The selection changed: labels and the selected-line text.
  virtual void LabelsChanged(const std::string& /*selectedLineText*/) {}
  virtual void TogglesChanged(const ToggleStates& /*states*/) {}
  virtual void LineModeChanged(int /*mode*/) {}
  virtual void ContinuousScaleChanged(const ContinuousScale& /*scale*/) {}
  virtual void MainProgramGone() {}
  // Packets out.
  virtual void SendSelection(qzPKT_CHAN_SELECTION& /*packet*/, bool /*toInstrument*/) {}
  virtual void SetMonitorChannel(uint32_t /*channel*/) {}
  virtual void SetDisplayRange(uint32_t /*channel*/, int32_t /*cont*/, int32_t /*spike*/, int32_t /*lnc*/) {}
};

}  // namespace raster
