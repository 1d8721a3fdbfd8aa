#pragma once
// Continuous-data files written byte by byte for the playback tests: a 2.2 ("NEURALCD") or
// 3.0 ("QVSMPGRP") file of any packets, 2.1 ("NEURALSG") files, and the signal recording the
// program tests play (a 10 Hz sine of 100 with a spike of about -400 every 0.1 s).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tavreltest {

class Bytes {
 public:
  Bytes& Put(uint64_t value, int width) {
    for (int k = 0; k < width; ++k) data_.push_back(uint8_t(value >> (8 * k)));
    return *this;
  }
  Bytes& Text(const std::string& text, size_t field) {
    for (size_t k = 0; k < field; ++k) data_.push_back(k < text.size() ? uint8_t(text[k]) : 0);
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
  }
  size_t Size() const { return data_.size(); }
  std::vector<uint8_t>& Data() { return data_; }
  void Save(const std::string& path) const {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
  }

 private:
  std::vector<uint8_t> data_;
};

struct NsxChannelSpec {
  uint16_t electrode;
  std::string units = "uV";
  int16_t maxDigital = 32764;
  int16_t maxAnalog = 8191;
  uint32_t highPass = 300, highPassOrder = 1, lowPass = 7500000, lowPassOrder = 3;
};

struct NsxPacketSpec {
  uint64_t time;
  uint32_t statedPoints;                   // the count the packet header claims
  std::vector<std::vector<int16_t>> points;  // what follows it
};

// The headers of a 2.2 or 3.0 file; `headerBytes` 0 gives the exact size.
inline Bytes NsxHeaders(bool v30, uint32_t period, const std::vector<NsxChannelSpec>& channels, uint32_t headerBytes = 0,
                        uint32_t countField = UINT32_MAX) {
  Bytes b;
  const uint32_t exact = 314 + 66 * uint32_t(channels.size());
  b.Text(v30 ? "QVSMPGRP" : "NEURALCD", 8).Put(v30 ? 3 : 2, 1).Put(v30 ? 0 : 3, 1);
  b.Put(headerBytes ? headerBytes : exact, 4).Text("test", 16).Text("", 256).Put(period, 4).Put(30000, 4);
  b.Text("", 16).Put(countField == UINT32_MAX ? channels.size() : countField, 4);
  for (const NsxChannelSpec& c : channels) {
    b.Text("CC", 2).Put(c.electrode, 2).Text("chan" + std::to_string(c.electrode), 16).Put(1, 1).Put(1, 1);
    b.Put(uint16_t(-c.maxDigital), 2).Put(uint16_t(c.maxDigital), 2).Put(uint16_t(-c.maxAnalog), 2);
    b.Put(uint16_t(c.maxAnalog), 2).Text(c.units, 16).Put(c.highPass, 4).Put(c.highPassOrder, 4).Put(1, 2);
    b.Put(c.lowPass, 4).Put(c.lowPassOrder, 4).Put(1, 2);
  }
  if (headerBytes > b.Size()) b.Text("", headerBytes - b.Size());
  return b;
}

inline void NsxPackets(Bytes& b, bool v30, const std::vector<NsxPacketSpec>& packets) {
  for (const NsxPacketSpec& p : packets) {
    b.Put(1, 1).Put(p.time, v30 ? 8 : 4).Put(p.statedPoints, 4);
    for (const auto& point : p.points)
      for (int16_t v : point) b.Put(uint16_t(v), 2);
  }
}

inline void WriteNsx(const std::string& path, bool v30, uint32_t period, const std::vector<NsxChannelSpec>& channels,
                     const std::vector<NsxPacketSpec>& packets) {
  Bytes b = NsxHeaders(v30, period, channels);
  NsxPackets(b, v30, packets);
  b.Save(path);
}

inline void WriteNsx21(const std::string& path, uint32_t period, const std::vector<uint32_t>& numbers,
                       const std::vector<std::vector<int16_t>>& points) {
  Bytes b;
  b.Text("NEURALSG", 8).Text("test", 16).Put(period, 4).Put(numbers.size(), 4);
  for (uint32_t n : numbers) b.Put(n, 4);
  for (const auto& point : points)
    for (int16_t v : point) b.Put(uint16_t(v), 2);
  b.Save(path);
}

// One packet of a 2.3 event file: a digital or serial input (id 0, the insertion reason and
// the value), a spike of channel `id` (its unit and 48-sample waveform) or a comment (id
// 0xFFFF, its character set, its colour and its text).
struct NevPacketSpec {
  uint32_t time;
  uint16_t id;
  uint8_t reasonOrUnit;
  uint16_t value = 0;
  std::vector<int16_t> waveform = {};
  std::string text = {};
};

constexpr uint16_t kNevCommentId = 0xFFFF;

inline NevPacketSpec NevComment(uint32_t time, const std::string& text) {
  return {time, kNevCommentId, 0, 0, {}, text};
}

constexpr uint32_t kNevSpikeSamples = 48;
constexpr uint32_t kNevPacketBytes = 8 + 2 * kNevSpikeSamples;

// The basic header of a 2.3 event file and one spike-waveform header (a front-end channel,
// 250 nV a bit, 48 samples) per channel of `spikeChannels`. `claimedHeaders` replaces the
// extended-header count and the data start it gives (the headers themselves are not written).
inline Bytes NevHeaders(const std::vector<uint16_t>& spikeChannels, uint32_t claimedHeaders = UINT32_MAX) {
  const uint32_t count = claimedHeaders == UINT32_MAX ? uint32_t(spikeChannels.size()) : claimedHeaders;
  Bytes b;
  b.Text("NEURALEV", 8).Put(2, 1).Put(3, 1).Put(0, 2).Put(336 + 32ull * count, 4).Put(kNevPacketBytes, 4);
  b.Put(30000, 4).Put(30000, 4).Text("", 16).Text("test", 32).Text("", 256).Put(count, 4);
  for (uint16_t chan : spikeChannels) {
    b.Text("NEUEVWAV", 8).Put(chan, 2).Put(1, 1).Put(chan, 1).Put(250, 2).Put(0, 2).Put(0, 2).Put(0, 2);
    b.Put(0, 1).Put(2, 1).Put(kNevSpikeSamples, 2).Text("", 8);
  }
  return b;
}

inline void NevPackets(Bytes& b, const std::vector<NevPacketSpec>& packets) {
  for (const NevPacketSpec& p : packets) {
    b.Put(p.time, 4).Put(p.id, 2).Put(p.reasonOrUnit, 1).Put(0, 1);
    if (p.id == 0) {
      b.Put(p.value, 2).Text("", kNevPacketBytes - 10);
    } else if (p.id == kNevCommentId) {
      b.Put(0xFF00FF00, 4).Text(p.text, kNevPacketBytes - 12);
    } else {
      for (uint32_t k = 0; k < kNevSpikeSamples; ++k) b.Put(uint16_t(k < p.waveform.size() ? p.waveform[k] : 0), 2);
    }
  }
}

inline void WriteNev(const std::string& path, const std::vector<uint16_t>& spikeChannels,
                     const std::vector<NevPacketSpec>& packets) {
  Bytes b = NevHeaders(spikeChannels);
  NevPackets(b, packets);
  b.Save(path);
}

// The high-band spike template of detection (its 24 coefficients at 15 kHz).
constexpr float kSpikeTemplate[24] = {-0.108473f, -0.157608f, -0.276731f, -0.667796f, -1.545243f, -2.138218f,
                                      -1.407728f, 0.534487f,  2.953867f,  4.505465f,  2.980358f,  1.324002f,
                                      0.364082f,  -0.393661f, -0.855744f, -1.097973f, -1.23513f,  -1.260324f,
                                      -1.196958f, -1.05282f,  -0.817752f, -0.554267f, -0.339783f, -0.180654f};

// Sample k (0..47) of a spike of the template's shape at 30 kHz, `scale` times the template.
// With scale -100 its trough is -451 at sample 18, its peak 214 at sample 10.
inline int16_t TemplateSpikeSample(uint32_t k, float scale) {
  if (k >= 48) return 0;
  const float a = kSpikeTemplate[k / 2], b = k / 2 + 1 < 24 ? kSpikeTemplate[k / 2 + 1] : 0.0f;
  return int16_t(std::lround(scale * (k % 2 ? (a + b) / 2 : a)));
}

// The signal of a front-end channel at a sample: a 10 Hz sine of 100 with a spike of about
// -400 every 0.1 s at the channel's own offset.
inline int16_t SignalValue(int lane, uint64_t sample) {
  constexpr int kPeriod = 3000;
  const int phase = int(sample % kPeriod);
  const double sine = 100.0 * std::sin(2.0 * M_PI * ((phase + lane * 7) % kPeriod) / kPeriod);
  const int into = (phase - (lane * 23) % kPeriod + kPeriod) % kPeriod;
  double spike = 0;
  if (into < 32) {
    const double t = into / 32.0;
    spike = -400.0 * std::exp(-std::pow((t - 0.3) / 0.08, 2)) + 150.0 * std::exp(-std::pow((t - 0.55) / 0.12, 2));
  }
  return int16_t(std::lround(sine + spike));
}

// `seconds` of the signal on `channels` front-end channels at 30 kS/s, as one 2.2 file
// "<folder>/signal.ns5"; the path to play. The last channel is electrode 256, so the
// processor keeps its full front end (and its channel numbers).
inline std::string WriteSignalRecording(const std::string& folder, int channels = 16, int seconds = 10) {
  std::vector<NsxChannelSpec> specs;
  for (int c = 1; c < channels; ++c) specs.push_back({uint16_t(c)});
  specs.push_back({256});
  const uint32_t samples = uint32_t(30000 * seconds);
  Bytes b = NsxHeaders(false, 1, specs);
  b.Put(1, 1).Put(0, 4).Put(samples, 4);
  for (uint32_t s = 0; s < samples; ++s)
    for (int c = 0; c < channels; ++c) b.Put(uint16_t(SignalValue(c, s)), 2);
  const std::string path = folder + "/signal.ns5";
  b.Save(path);
  return path;
}

// A 3.0 file of one channel in `packets` data packets of two points each, back to back in
// time: measuring its length means walking every one of them.
inline void WriteManySections(const std::string& path, uint32_t packets) {
  Bytes b = NsxHeaders(true, 1, {{1}});
  b.Data().reserve(b.Size() + size_t(packets) * 17);
  for (uint32_t k = 0; k < packets; ++k) b.Put(1, 1).Put(1000 + 2ull * k, 8).Put(2, 4).Put(k, 2).Put(k, 2);
  b.Save(path);
}

}  // namespace tavreltest
