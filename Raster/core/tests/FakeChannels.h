/*
 * Answers the raster's channel questions from plain records instead of an instrument. The
 * constructor fills one record per channel, and the per-channel lookups pass through Valid, giving
 * false, 0 or an empty text for a number out of range. Tests alter the records, lists and states
 * directly and then restart the model, so that it reads them anew.
 */
#pragma once
// A small instrument for the raster's tests: channels 1-4 front end (spikes on, sample
// group 5, scaled +-8191 digital to +-8191 uV at gain 1), 5 an analog-input module,
// 6 a per-bit digital input, 7 a serial input, 8 an output without input capability.
// Everything is a public field a test may change.

#include "Raster/core/RasterChannels.h"
#include "Raster/core/RasterTypes.h"

#include <cstring>
#include <map>
#include <set>

namespace raster::testing {

// The defaults describe a channel without any capability, which is how channels from 8 upwards
// stay.
struct FakeChannel {
  uint32_t caps = 0;
  bool frontEnd = false, analogIn = false, digital = false, serial = false;
  bool continuous = false, raw = false, cont = false;
  uint32_t group = 0, spikeOptions = 0, dinpOptions = 0, dinpCaps = 0;
  int32_t contMax = 0, spikeMax = 0, lncMax = 0;
  qzSCALING scaling{};
  std::string label;
};

class FakeChannels : public IRasterChannels {
 public:
  explicit FakeChannels(uint32_t count = 8) {
    // Channel numbers start at 1, so slot 0 exists but is never a valid channel.
    channels.resize(count + 1);
    for (uint32_t c = 1; c <= count; ++c) {
      FakeChannel& ch = channels[c];
      ch.label = "chan" + std::to_string(c);
      ch.scaling = {-8191, 8191, -8191, 8191, 1, "uV"};
      if (c <= 4 || c == 5) {
        ch.caps = kCapAnalogInput;
        ch.frontEnd = c <= 4;
        ch.analogIn = c == 5;
        ch.continuous = ch.cont = true;
        ch.group = 5;
        // The analog-input module has no spike options, so it differs from the front-end channels
        // in more than its scaling.
        ch.spikeOptions = c <= 4 ? 1 : 0;
        ch.contMax = 8191;
        ch.spikeMax = 250;
        ch.lncMax = 100;
        // Here 32767 digital stands for 5000 mV, so the maximum of 8191 converts to 5000 * 8191 /
        // 32767 = 1249 mV, whereas front-end values convert one to one.
        if (c == 5) ch.scaling = {-32767, 32767, -5000, 5000, 1, "mV"};
      } else if (c == 6 || c == 7) {
        ch.caps = kCapDigitalInput;
        ch.digital = c == 6;
        ch.serial = c == 7;
        ch.dinpOptions = 0x1;
        ch.dinpCaps = c == 6 ? 0xF00 : 0;
        ch.label = c == 6 ? "digin" : "serial";
      }
    }
    // The first instrument owns all the channels and is the only one running; a test with more
    // instruments must set both arrays.
    counts = {count, 0, 0};
    states = {kInstrumentRunning, 0, 0};
  }

  uint32_t TotalChannels() const override { return uint32_t(channels.size() - 1); }
  // On false the caller's variable is left untouched, as in the other lookups that answer through
  // a pointer.
  bool ChannelCaps(uint32_t c, uint32_t* caps) const override {
    if (!Valid(c)) return false;
    *caps = channels[c].caps;
    return true;
  }
  bool IsAnalogInput(uint32_t c) const override { return Valid(c) && (channels[c].caps & kCapAnalogInput); }
  bool IsFrontEnd(uint32_t c) const override { return Valid(c) && channels[c].frontEnd; }
  bool IsAnalogInModule(uint32_t c) const override { return Valid(c) && channels[c].analogIn; }
  bool IsDigitalIn(uint32_t c) const override { return Valid(c) && channels[c].digital; }
  bool IsSerial(uint32_t c) const override { return Valid(c) && channels[c].serial; }
  bool IsContinuous(uint32_t c) const override { return Valid(c) && channels[c].continuous; }
  bool RawStreamEnabled(uint32_t c) const override { return Valid(c) && channels[c].raw; }
  bool ContStreamEnabled(uint32_t c) const override { return Valid(c) && channels[c].cont; }
  uint32_t SampleGroup(uint32_t c) const override { return Valid(c) ? channels[c].group : 0; }
  uint32_t SpikeOptions(uint32_t c) const override { return Valid(c) ? channels[c].spikeOptions : 0; }
  bool DisplayMaxima(uint32_t c, int32_t* cont, int32_t* spike, int32_t* lnc) const override {
    if (!Valid(c)) return false;
    *cont = channels[c].contMax;
    *spike = channels[c].spikeMax;
    *lnc = channels[c].lncMax;
    return true;
  }
  uint32_t DinpOptions(uint32_t c) const override { return Valid(c) ? channels[c].dinpOptions : 0; }
  uint32_t DinpCaps(uint32_t c) const override { return Valid(c) ? channels[c].dinpCaps : 0; }
  bool Scaling(uint32_t c, qzSCALING* scaling) const override {
    if (!Valid(c)) return false;
    *scaling = channels[c].scaling;
    return true;
  }
  // The channel is not checked, because a pair missing from the set is simply undefined.
  bool UnitDefined(uint32_t c, uint32_t unit) const override { return definedUnits.count({c, unit}) != 0; }
  std::string Label(uint32_t c) const override { return Valid(c) ? channels[c].label : std::string(); }
  // Instruments are numbered 1 to 3 here, one more than the index into the arrays.
  uint32_t InstrumentState(uint32_t i) const override { return i >= 1 && i <= 3 ? states[i - 1] : 0; }
  uint32_t InstrumentChannelCount(uint32_t i) const override { return i >= 1 && i <= 3 ? counts[i - 1] : 0; }
  // A list that was not set up comes back empty, so its group has no channels.
  std::vector<uint16_t> SampleGroupList(uint32_t i, uint32_t g) const override {
    auto it = groupLists.find({i, g});
    return it == groupLists.end() ? std::vector<uint16_t>{} : it->second;
  }
  bool StoredSelection(uint32_t i, qzPKT_CHAN_SELECTION* packet) const override {
    auto it = storedSelections.find(i);
    if (it == storedSelections.end()) return false;
    std::memcpy(packet, &it->second, sizeof *packet);
    return true;
  }
  // Fixed to the module's number; it does not follow a test that rearranges the channels.
  uint32_t FirstAnalogInChannel() const override { return 5; }

  // The comment line's channel, one past the last, is not valid here: with 8 channels that is
  // number 9.
  bool Valid(uint32_t c) const { return c >= 1 && c < channels.size(); }

  std::vector<FakeChannel> channels;
  std::array<uint32_t, 3> counts{};
  std::array<uint32_t, 3> states{};
  // Keyed by instrument, counted from 1, and sample group. The order of the members gives the
  // position of each channel's sample in a group packet.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint16_t>> groupLists{{{1, 5}, {1, 2, 3, 4, 5}}};
  // Pairs of channel and unit; none are defined until a test adds them.
  std::set<std::pair<uint32_t, uint32_t>> definedUnits;
  std::map<uint32_t, qzPKT_CHAN_SELECTION> storedSelections;
};

}  // namespace raster::testing
