/*
 * Turns the records of an instance into what a trace needs: a channel list, the group and position
 * that carry a channel's samples, group rates, and conversions between digital and analog units.
 * GetTraceGroup picks a group and LookupTracePlace then finds the channel in it; the lookup's
 * range check also turns away kNoGroup and group 0, so the result can be passed on as it is.
 * Nothing is cached here: the queries read the instance again at each call, and the conversions
 * are plain arithmetic on the scaling they are given.
 */
#include "Oscilloscope/traces/TraceChannels.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzSystemRecords.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace scope {

namespace {

constexpr uint32_t kInstruments = 3;
constexpr uint32_t kGroups = 8;

bool Running(uint32_t instrument) { return qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING; }

// Returns 0 when the information cannot be read, so that instrument then adds nothing to the
// channel offset in LookupTracePlace.
uint32_t ProcessorChannelCount(uint32_t instrument, unsigned instance) {
  qzPKT_PROCINFO record{};
  // The getter is handed the address of idcode, not the start of the record; the fields before it
  // stay zero.
  constexpr size_t kSkipped = offsetof(qzPKT_PROCINFO, idcode);
  if (qzGetProcInfo(instrument, reinterpret_cast<uint8_t*>(&record) + kSkipped, instance) != qzRESULT_OK) return 0;
  return record.chancount;
}

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. NaN and both infinities give 0, not a limit; other values lose their fraction toward
// zero.
int32_t Saturate(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// anamax / anagain in whole numbers, in 64 bits: the lowest anamax over a gain of -1 does
// not fit 32. The gain must not be 0.
int64_t AnalogQuotient(const qzSCALING& scaling) { return int64_t(scaling.anamax) / scaling.anagain; }

ChannelStreams StreamsOf(const qzPKT_CHANINFO& record) {
  ChannelStreams streams;
  streams.raw = (record.ainpcaps & qzAINP_OPTIONS) && (record.ainpopts & qzAINPOPT_RAWSTREAM);
  streams.continuous = (record.ainpcaps & qzAINP_SAMPLING) && record.smpgroup != 0;
  return streams;
}

}  // namespace

std::vector<ChannelEntry> ListTraceChannels(unsigned instance) {
  std::vector<ChannelEntry> frontEnds, analogIns;
  const uint32_t total = qzGetTotalChanCount(instance);
  for (uint32_t channel = 1; channel <= total; ++channel) {
    qzPKT_CHANINFO record{};
    if (qzGetChanInfo(channel, &record, instance) != qzRESULT_OK) continue;
    // The capabilities are compared as whole values, not bit by bit, so a record with one bit more
    // or less is in neither list.
    std::vector<ChannelEntry>* list = record.chancaps == kFrontEndCaps   ? &frontEnds
                                      : record.chancaps == kAnalogInCaps ? &analogIns
                                                                         : nullptr;
    if (!list) continue;
    const ChannelStreams streams = StreamsOf(record);
    // strnlen stops at the end of the array, so a label that fills it without a terminator is
    // still read within bounds.
    list->push_back({channel, std::string(record.label, strnlen(record.label, sizeof record.label)),
                     streams.continuous || streams.raw});
  }
  frontEnds.insert(frontEnds.end(), analogIns.begin(), analogIns.end());
  return frontEnds;
}

std::string ChannelListText(const ChannelEntry& entry) {
  return entry.samples ? entry.label : entry.label + " (not sampled)";
}

void LoadChannelScalings(ChannelScalings& scalings, unsigned instance) {
  qzSCALING scaling{};
  // A channel number of 0 means there is none of this kind; the scaling is then not requested and
  // the fields keep their values.
  if (const uint32_t fe = qzGetNthFrontEndChan(1, instance); fe && qzGetAinpScaling(fe, &scaling, instance) == qzRESULT_OK) {
    scalings.feDigMax = scaling.digmax;
    scalings.feAnaMax = scaling.anamax;
    scalings.feUnit.assign(scaling.anaunit, strnlen(scaling.anaunit, sizeof scaling.anaunit));
  }
  if (const uint32_t ai = qzGetNthAnalogInChan(1, instance); ai && qzGetAinpScaling(ai, &scaling, instance) == qzRESULT_OK) {
    scalings.aiDigMax = scaling.digmax;
    scalings.aiAnaMax = scaling.anamax;
    scalings.aiUnit.assign(scaling.anaunit, strnlen(scaling.anaunit, sizeof scaling.anaunit));
  }
}

bool LoadGroupTables(GroupTables& tables, unsigned instance) {
  uint32_t instrument = 1;
  while (instrument <= kInstruments && !Running(instrument)) ++instrument;
  if (instrument > kInstruments) return false;
  for (uint32_t g = 0; g < kGroups; ++g) {
    uint32_t period = 0;
    const bool used = g != 0 && qzGetSampleGroupInfo(instrument, g, nullptr, &period, nullptr, instance) == qzRESULT_OK;
    tables.tickWeight[g] = used && period != 0 ? period : 0;
    // Whole-number division: a period of 30 ticks gives 1000 samples per second, a period of 7
    // gives 4285.
    tables.groupRate[g] = used && period != 0 ? 30000 / period : 0;
  }
  return true;
}

ChannelStreams ReadChannelStreams(uint32_t channel, unsigned instance) {
  qzPKT_CHANINFO record{};
  if (channel < 1 || channel > qzMAX_CHANS || qzGetChanInfo(channel, &record, instance) != qzRESULT_OK) return {};
  return StreamsOf(record);
}

uint32_t GetTraceGroup(uint32_t channel, bool raw, unsigned instance) {
  qzPKT_CHANINFO record{};
  if (channel < 1 || channel > qzMAX_CHANS || qzGetChanInfo(channel, &record, instance) != qzRESULT_OK) return kNoGroup;
  if (!(record.ainpcaps & qzAINP_SAMPLING)) return kNoGroup;
  const uint32_t group = record.smpgroup;
  if (group != 0 && !raw) return group;
  // With raw off, this returns the continuous group if there is one, otherwise 0, which is
  // distinct from kNoGroup.
  return qzIsRawStreamEnabled(channel, instance) ? kRawGroup : group;
}

TracePlace LookupTracePlace(uint32_t channel, uint32_t group, unsigned instance) {
  TracePlace place;
  if (group < 1 || group > kGroups) return place;
  uint32_t base = 0;
  for (uint32_t instrument = 1; instrument <= kInstruments; ++instrument) {
    if (!Running(instrument)) continue;
    uint16_t list[qzMAX_GROUP_CHANS];
    uint32_t length = 0;
    if (qzGetSampleGroupList(instrument, group, &length, list, instance) == qzRESULT_OK) {
      for (uint32_t k = 0; k < length; ++k) {
        // List entries count from 1 within their instrument. If instrument 1 runs with 128
        // channels, entry 3 of instrument 2 stands for channel 131.
        if (channel == list[k] + base) {
          place.instrument = instrument;
          place.position = k;
          return place;
        }
      }
    }
    // Advanced even when the group list could not be read, since later instruments are numbered
    // after this one's channels regardless.
    base += ProcessorChannelCount(instrument, instance);
  }
  return place;
}

float DigitalPerUnit(int32_t digMax, int32_t anaMax) {
  if (digMax == 0 || anaMax == 0) return 1.0f;
  return float(digMax) / float(anaMax);
}

int32_t AnalogToDigital(const qzSCALING& scaling, float value) {
  if (scaling.anagain == 0) return Saturate(value);
  const int64_t quotient = AnalogQuotient(scaling);
  if (quotient == 0) return Saturate(value);
  // For digmax 32764 and a quotient of 8191, a value of 90 becomes 360.
  return Saturate(double(scaling.digmax) * double(value) / double(quotient));
}

int32_t DigitalToAnalog(const qzSCALING& scaling, int32_t value) {
  if (scaling.anagain == 0 || scaling.digmax == 0) return value;
  // Multiplying first keeps the precision: 360 x 8191 / 32764 is 90, while dividing 8191 by 32764
  // first would give 0. Both factors have a magnitude of at most 2^31, so the product fits 64
  // bits.
  return Saturate(double(int64_t(value) * AnalogQuotient(scaling) / scaling.digmax));
}

}  // namespace scope
