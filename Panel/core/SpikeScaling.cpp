/*
 * Maps spike samples to pixel positions for a cell and its magnified picture. The setters turn
 * sizes, spike length and display maximum into 16.16 factors and a table of x positions; the
 * plotting calls then need only a lookup and one multiplication per sample. Packet plots pass
 * through SamplesToPlot, which picks the samples, and PlotWith, which builds the points. Plots
 * returned by reference share one buffer, so the next such call overwrites the last result.
 */
#include "Panel/core/SpikeScaling.h"

#include <algorithm>
#include <cstring>

namespace panel {

int32_t PlotY(int32_t sample, int32_t dispMax, int32_t scale, const PlotFrame& frame) {
  if (sample > dispMax) return frame.top;
  if (sample < -dispMax) return frame.bottom;
  return frame.zero - int32_t((int64_t(sample) * scale) >> 16);
}

std::vector<int32_t> XPositions(uint32_t length, int32_t step) {
  std::vector<int32_t> xs(length);
  for (uint32_t i = 0; i < length; ++i) xs[i] = int32_t((int64_t(i) * step) >> 16) + 3;
  return xs;
}

uint32_t SamplesPresent(const void* packet, std::size_t size, uint32_t length) {
  if (size < qzPKT_HEADER_SIZE) return 0;
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  const std::size_t bytes = std::min<std::size_t>(size, qzPacketBytes(header));
  // Without this test the unsigned subtraction below would wrap for a packet that ends before its
  // waveform. A packet of 128 bytes holds (128 - 32) / 2 = 48 samples; an odd last byte is
  // dropped.
  if (bytes <= kSpikeSamplesOffset) return 0;
  return uint32_t(std::min<std::size_t>(length, (bytes - kSpikeSamplesOffset) / 2));
}

// Height is halved first, so 30 and 31 both give top 2, zero 15 and bottom 28.
PlotFrame FrameFor(int32_t height) { return PlotFrame{2, height / 2, 2 * (height / 2) - 2}; }

void SpikeScaling::Resize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  plotWidth_ = width - 5;
  halfRange_ = height / 2 - 2;
  frame_ = FrameFor(height);
  // The geometry above is kept even without a scale, ready for a later SetSpikeScale.
  if (length_ < 2 || dispMax_ < 1) return;
  // Width 40 and length 36 give 35 x 65536 / 35 = 65536, so the last x is 35 + 3 = 38.
  // SetSpikeScale divides by 36 instead, giving 63715 and a last x of 37.
  step_ = int32_t((int64_t(plotWidth_) << 16) / (length_ - 1));
  scale_ = int32_t((int64_t(halfRange_) << 16) / dispMax_);
  xs_ = XPositions(length_, step_);
}

bool SpikeScaling::SetSpikeScale(uint32_t length, int32_t dispMax) {
  if (length < 2 || length > kMostSpikeSamples || dispMax < 1) return false;
  length_ = length;
  dispMax_ = dispMax;
  if (plotWidth_ == 0) plotWidth_ = 1;
  step_ = int32_t((int64_t(plotWidth_) << 16) / length_);
  scale_ = int32_t((int64_t(halfRange_) << 16) / dispMax_);
  xs_ = XPositions(length_, step_);
  // A step of 0 means no magnified scale is set yet. Otherwise its positions must follow the new
  // length too.
  if (magStep_ != 0) magXs_ = XPositions(length_, magStep_);
  return true;
}

bool SpikeScaling::SetMagnifiedScale(int32_t dispMax, int32_t halfRange, int32_t xStep) {
  if (dispMax < 1) return false;
  magDispMax_ = dispMax;
  magScale_ = int32_t((int64_t(halfRange) << 16) / dispMax);
  magStep_ = xStep;
  // If no length is set yet this table is empty, and a later SetSpikeScale fills it.
  magXs_ = XPositions(length_, magStep_);
  return true;
}

void SpikeScaling::SetSpikeLength(uint32_t length) {
  if (length < 2 || length > kMostSpikeSamples) return;
  length_ = length;
  step_ = int32_t((int64_t(plotWidth_) << 16) / length_);
  if (dispMax_ >= 1) xs_ = XPositions(length_, step_);
}

const std::vector<PlotPoint>& SpikeScaling::Plot(const void* packet, std::size_t size) {
  return PlotInto(packet, size, xs_, dispMax_, scale_, frame_);
}

const std::vector<PlotPoint>& SpikeScaling::PlotMagnified(const void* packet, std::size_t size,
                                                          const PlotFrame& popupFrame) {
  return PlotInto(packet, size, magXs_, magDispMax_, magScale_, popupFrame);
}

uint32_t SpikeScaling::Samples(const void* packet, std::size_t size, const uint8_t*& samples) const {
  return SamplesToPlot(packet, size, xs_, dispMax_, samples);
}

const std::vector<PlotPoint>& SpikeScaling::PlotMagnifiedSamples(const int16_t* samples, uint32_t count,
                                                                 const PlotFrame& popupFrame) {
  return PlotWith(reinterpret_cast<const uint8_t*>(samples), count, magXs_, magDispMax_, magScale_, popupFrame);
}

uint32_t SpikeScaling::SamplesToPlot(const void* packet, std::size_t size, const std::vector<int32_t>& xs,
                                     int32_t dispMax, const uint8_t*& samples) const {
  if (size < qzPKT_HEADER_SIZE || dispMax < 1) return 0;
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  // The limit is tested first, which also keeps the shift within the width of the mask.
  if (header.type > kHighestDrawnUnit || (unitMask & (1u << header.type)) == 0) return 0;
  const uint32_t count = SamplesPresent(packet, size, uint32_t(std::min<std::size_t>(length_, xs.size())));
  if (count < 2) return 0;
  samples = static_cast<const uint8_t*>(packet) + kSpikeSamplesOffset;
  return count;
}

const std::vector<PlotPoint>& SpikeScaling::PlotInto(const void* packet, std::size_t size,
                                                     const std::vector<int32_t>& xs, int32_t dispMax, int32_t scale,
                                                     const PlotFrame& frame) {
  const uint8_t* samples = nullptr;
  const uint32_t count = SamplesToPlot(packet, size, xs, dispMax, samples);
  // When nothing is to be plotted `samples` is still null, but the count is then 0 and PlotWith
  // returns before reading.
  return PlotWith(samples, count, xs, dispMax, scale, frame);
}

const std::vector<PlotPoint>& SpikeScaling::PlotWith(const uint8_t* samples, uint32_t count,
                                                     const std::vector<int32_t>& xs, int32_t dispMax, int32_t scale,
                                                     const PlotFrame& frame) {
  points_.clear();
  // Kept samples outlive a change of length: never more than there are positions.
  count = std::min<uint32_t>(count, uint32_t(xs.size()));
  if (count < 2 || dispMax < 1) return points_;
  points_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int16_t s;
    // Copied bytewise because samples inside a packet may be unaligned.
    std::memcpy(&s, samples + 2 * i, sizeof s);
    points_.push_back({xs[i], PlotY(s, dispMax, scale, frame)});
  }
  return points_;
}

}  // namespace panel
