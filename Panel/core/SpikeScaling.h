#pragma once
// How one spike is laid onto a cell of the panel: 16.16 fixed-point scaling with the x
// positions computed once per spike length, samples beyond the display maximum held on
// the top or bottom line, and only the samples a packet really carries. Each cell keeps
// two sets: its own window's and the 200 x 200 magnified picture's.

#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace panel {

struct PlotPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PlotPoint&) const = default;
};

// The vertical frame a spike is drawn in: the top line, the zero line, the bottom line.
struct PlotFrame {
  int32_t top = 2;
  int32_t zero = 0;
  int32_t bottom = 0;
};

// y of one sample: the top line above +D, the bottom line below -D, else
// zero - (s x scale) >> 16 (scale in 16.16, the shift arithmetic).
int32_t PlotY(int32_t sample, int32_t dispMax, int32_t scale, const PlotFrame& frame);
// x(i) = ((i x step) >> 16) + 3 for i = 0 .. length - 1.
std::vector<int32_t> XPositions(uint32_t length, int32_t step);

// Spike packets: the unit in the type, the waveform from byte 32 on.
constexpr std::size_t kSpikeSamplesOffset = 32;
constexpr uint32_t kHighestDrawnUnit = 5;
// The most samples a spike can have: what the longest spike packet holds.
constexpr uint32_t kMostSpikeSamples = (qzSPIKE_SLOT_BYTES - kSpikeSamplesOffset) / 2;
// The samples a spike packet of `size` bytes carries (what its header claims, never more
// than arrived), at most `length`.
uint32_t SamplesPresent(const void* packet, std::size_t size, uint32_t length);

// The geometry and scaling of one cell (or of the magnified popup).
class SpikeScaling {
 public:
  static constexpr int kMagnifiedSize = 200;

  // The window's client size changed (after default processing): geometry, then, with a
  // spike length set, step = ((W - 5) << 16) / (L - 1), so the last sample lands on W - 2.
  void Resize(int32_t width, int32_t height);
  // A new spike length and display maximum: step = (plot width << 16) / L. A length
  // outside 2 .. kMostSpikeSamples or a maximum below 1 keeps the previous scale; false then.
  bool SetSpikeScale(uint32_t length, int32_t dispMax);
  // The magnified picture's scale: the popup's half range and horizontal step.
  bool SetMagnifiedScale(int32_t dispMax, int32_t halfRange, int32_t xStep);
  // The popup's own length change: only its step.
  void SetSpikeLength(uint32_t length);

  // The polyline of a spike packet on this window, or on the magnified picture with the
  // popup's frame. Empty when the unit is not drawn, no scale is set or fewer than two
  // samples are present.
  const std::vector<PlotPoint>& Plot(const void* packet, std::size_t size);
  const std::vector<PlotPoint>& PlotMagnified(const void* packet, std::size_t size, const PlotFrame& popupFrame);
  // The samples of a spike packet that its polyline on this window is made of (0 when it
  // has none), first at `samples` (unaligned), so that they can be kept and plotted later
  // with PlotSamplesInto, or at the magnified scale with PlotMagnifiedSamples.
  uint32_t Samples(const void* packet, std::size_t size, const uint8_t*& samples) const;
  // The polyline of kept samples on this window, written straight into room for `count`
  // points of the caller's kind (made from x and y); the number written, 0 for none.
  template <class Point>
  uint32_t PlotSamplesInto(const int16_t* samples, uint32_t count, Point* points) const {
    count = std::min<uint32_t>(count, uint32_t(xs_.size()));
    if (count < 2 || dispMax_ < 1) return 0;
    for (uint32_t i = 0; i < count; ++i) points[i] = Point{xs_[i], PlotY(samples[i], dispMax_, scale_, frame_)};
    return count;
  }
  const std::vector<PlotPoint>& PlotMagnifiedSamples(const int16_t* samples, uint32_t count,
                                                     const PlotFrame& popupFrame);

  uint16_t unitMask = 0xFFFF;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t PlotWidth() const { return plotWidth_; }
  int32_t HalfRange() const { return halfRange_; }
  PlotFrame Frame() const { return frame_; }
  int32_t Step() const { return step_; }
  int32_t Scale() const { return scale_; }
  uint32_t Length() const { return length_; }
  int32_t DispMax() const { return dispMax_; }
  int32_t MagnifiedDispMax() const { return magDispMax_; }

 private:
  const std::vector<PlotPoint>& PlotInto(const void* packet, std::size_t size, const std::vector<int32_t>& xs,
                                          int32_t dispMax, int32_t scale, const PlotFrame& frame);
  // The samples of the packet to plot with `xs` (0 when none), first at `samples`.
  uint32_t SamplesToPlot(const void* packet, std::size_t size, const std::vector<int32_t>& xs, int32_t dispMax,
                         const uint8_t*& samples) const;
  const std::vector<PlotPoint>& PlotWith(const uint8_t* samples, uint32_t count, const std::vector<int32_t>& xs,
                                         int32_t dispMax, int32_t scale, const PlotFrame& frame);

  int32_t width_ = 0, height_ = 0, plotWidth_ = 0, halfRange_ = 0;
  PlotFrame frame_;
  uint32_t length_ = 0;
  int32_t dispMax_ = 0;
  int32_t step_ = 0, scale_ = 0;
  std::vector<int32_t> xs_;
  int32_t magDispMax_ = 0, magScale_ = 0, magStep_ = 0;
  std::vector<int32_t> magXs_;
  std::vector<PlotPoint> points_;
};

// The magnified popup's frame and step for its client size.
PlotFrame FrameFor(int32_t height);

}  // namespace panel
