/*
 * Lets a test drive the raster model with hand-built packets and read back what it told its host,
 * with no window or instrument. A packet's header goes by reference into OnPacket, and the model's
 * calls land in the recording host, which stores them for the test to inspect. The fixture ties
 * the two together around one set of fake channels. Restarting it replaces the model but keeps
 * channels and host, so earlier recordings stay.
 */
#pragma once
// Packets and a recording host for the raster's tests.

#include "Raster/core/RasterModel.h"
#include "Raster/core/tests/FakeChannels.h"

#include <cstring>
#include <vector>

namespace raster::testing {

// A packet of `words` payload words in 4-byte-aligned storage.
class Packet {
 public:
  // Four header words precede the payload, so payload offsets start at byte 16, and a one-word
  // packet takes 20 bytes. The payload is zero until Put or PutText writes to it.
  Packet(uint16_t chid, uint16_t type, uint16_t words, uint8_t instrument = 0) : data_(4 + words, 0) {
    Header().chid = chid;
    Header().type = type;
    Header().dlen = words;
    Header().instrument = instrument;
  }
  qzPKT_HEADER& Header() { return *reinterpret_cast<qzPKT_HEADER*>(data_.data()); }
  // The offset counts from the start of the header, and the caller must give the packet enough
  // words to hold offset + sizeof value. Returning the packet lets calls be chained.
  template <typename T>
  Packet& Put(size_t offset, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(data_.data()) + offset, &value, sizeof value);
    return *this;
  }
  // A terminating zero is copied only if length includes it.
  Packet& PutText(size_t offset, const char* text, size_t length) {
    std::memcpy(reinterpret_cast<uint8_t*>(data_.data()) + offset, text, length);
    return *this;
  }

 private:
  std::vector<uint32_t> data_;
};

inline Packet Heartbeat(uint8_t instrument = 0) { return Packet(0x8000, 0, 0, instrument); }
// The unit number travels in the header's type field.
inline Packet Spike(uint16_t channel, uint16_t unit) { return Packet(channel, unit, 4); }

// Lists keep each call in order, while labels, toggles, line mode and scale keep only the latest
// report.
struct RecordingHost : IRasterHost {
  void ColumnAdvanced(int closed, Advance how) override { advances.push_back({closed, how}); }
  void StatusStep(unsigned level) override { statusLevels.push_back(level); }
  void LogCriticalLoad() override { ++logLines; }
  void LabelsChanged(const std::string& text) override { selectedText = text; }
  void TogglesChanged(const ToggleStates& t) override { toggles = t; }
  void LineModeChanged(int mode) override { lineMode = mode; }
  void ContinuousScaleChanged(const ContinuousScale& s) override { scale = s; }
  void SendSelection(qzPKT_CHAN_SELECTION& packet, bool toInstrument) override {
    // Both lists grow together, so entry i of each describes the same call.
    sent.push_back(packet);
    sentToInstrument.push_back(toInstrument);
  }
  void SetDisplayRange(uint32_t c, int32_t cont, int32_t spike, int32_t lnc) override {
    ranges.push_back({int32_t(c), cont, spike, lnc});
  }
  void LineRescaled(uint32_t c) override { rescaled.push_back(c); }

  std::vector<std::pair<int, Advance>> advances;
  std::vector<unsigned> statusLevels;
  int logLines = 0;
  std::string selectedText;
  ToggleStates toggles;
  // Stays at -1 until a mode is reported.
  int lineMode = -1;
  ContinuousScale scale;
  std::vector<qzPKT_CHAN_SELECTION> sent;
  std::vector<bool> sentToInstrument;
  std::vector<std::array<int32_t, 4>> ranges;
  std::vector<uint32_t> rescaled;
};

// A started model on the fake instrument with `columns` data columns.
struct RasterFixture {
  explicit RasterFixture(int columns = 10) { Restart(columns); }
  void Restart(int columns = 10) {
    model.emplace(channels, host);
    model->Start();
    model->SetDataColumns(columns);
  }
  RasterModel& M() { return *model; }
  void Feed(Packet p) { model->OnPacket(p.Header()); }
  void Beats(int count, uint8_t instrument = 0) {
    for (int i = 0; i < count; ++i) Feed(Heartbeat(instrument));
  }
  FakeChannels channels;
  RecordingHost host;
  std::optional<RasterModel> model;
};

}  // namespace raster::testing
