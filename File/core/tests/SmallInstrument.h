#pragma once
// The small instrument of the recorder's tests and benchmark, in a real instance created
// by the caller (two front-end channels in groups 2 and 5, a digital input, a serial
// input, a digital output), and packets as the main program's pump puts them into the
// receive ring.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"

namespace filecore::testing {

using instlib::testing::MakePacket;
using instlib::testing::Packet;

constexpr uint16_t kFrontEnd1 = 1, kFrontEnd2 = 2, kDigitalIn = 3, kSerialIn = 4, kDigitalOut = 5;

template <typename Record>
void MarkPresent(Record& record, uint16_t type) {
  record.header.chid = qzCHID_CONFIG;
  record.header.type = type;
  record.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
}

// The small instrument of every recorder test, running as instrument 1.
inline void FillSmallInstrument(instlib::testing::TestInstance& instance) {
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  auto* status = reinterpret_cast<qzSTATUSBUFF*>(instance.views().status);
  MarkPresent(cfg->sysinfo, qzTYPE_SYSINFO_REPORT);
  cfg->sysinfo.sysfreq = 30000;
  cfg->sysinfo.spikelen = 48;
  cfg->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  MarkPresent(cfg->procinfo[0], qzTYPE_PROCINFO_REPORT);
  cfg->procinfo[0].proc = 1;
  cfg->procinfo[0].chancount = 8;
  auto group = [&](uint32_t number, const char* label, uint32_t period, std::vector<uint16_t> list) {
    qzPKT_GROUPINFO& g = cfg->groupinfo[0][number - 1];
    MarkPresent(g, qzTYPE_GROUPINFO_REPORT);
    g.proc = 1;
    g.group = number;
    std::strncpy(g.label, label, sizeof g.label - 1);
    g.period = period;
    g.length = uint32_t(list.size());
    for (size_t k = 0; k < list.size(); ++k) g.list[k] = list[k];
  };
  group(2, "1 kS/s", 30, {kFrontEnd1});
  group(5, "30 kS/s", 1, {kFrontEnd1, kFrontEnd2});
  auto channel = [&](uint16_t chan) -> qzPKT_CHANINFO& {
    qzPKT_CHANINFO& c = cfg->chaninfo[chan - 1];
    MarkPresent(c, qzTYPE_CHANINFO_REPORT);
    c.chan = chan;
    c.proc = 1;
    c.bank = 1;
    c.term = chan;
    std::snprintf(c.label, sizeof c.label, "chan%u", unsigned(chan));
    return c;
  };
  for (uint16_t chan : {kFrontEnd1, kFrontEnd2}) {
    qzPKT_CHANINFO& c = channel(chan);
    c.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
    c.ainpcaps = qzAINP_SAMPLING | qzAINP_SPIKES;
    c.spkcaps = 0x10001;
    c.physcalin = {-32764, 32764, -8191, 8191, 1, "uV"};
    c.scalin = c.physcalin;
    c.smpgroup = 5;
  }
  channel(kDigitalIn).chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
  qzPKT_CHANINFO& serial = channel(kSerialIn);
  serial.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP;
  serial.dinpcaps = 0x01;
  channel(kDigitalOut).chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DOUT;
  qzCHANCOUNTS counts{};
  counts.frontEnd = counts.allAnalogIn = 2;
  counts.digitalIn = counts.serial = counts.digitalOut = 1;
  counts.total = 5;
  qzWriteChanCounts(status, counts);
  instance.SetInstrumentState(1, qzINSTRUMENT_RUNNING);
}

// ---- packets as the pump writes them ----

inline Packet Heartbeat(uint64_t time, uint8_t instrument = 0) {
  return MakePacket(qzCHID_CONFIG, qzTYPE_HEARTBEAT, 0, {}, time, instrument);
}
// A frame of group 5 (two channels) or group 2 (one channel).
inline Packet GroupFrame(uint16_t group, uint64_t time) {
  const uint32_t samples = uint32_t(time & 0x7FFF);
  return MakePacket(0, group, 1, {samples | (samples << 16)}, time);
}
inline Packet Spike(uint16_t chan, uint16_t unit, uint64_t time) { return MakePacket(chan, unit, 4 + 24, {}, time); }
inline Packet Input(uint16_t chan, uint32_t value, uint64_t time) { return MakePacket(chan, 0, 3, {value, 0, 1}, time); }

// A file-configuration report as another program's request comes back: options, the
// recording flag and, in the long form, the file name and the comment.
inline Packet FileConfig(uint32_t options, uint32_t recording, const std::string& name = {},
                         const std::string& comment = {}) {
  qzPKT_FILECFG record{};
  MarkPresent(record, qzTYPE_FILECFG_REPORT);
  record.options = options;
  record.recording = recording;
  std::memcpy(record.filename, name.data(), std::min(name.size(), sizeof record.filename));
  std::memcpy(record.comment, comment.data(), std::min(comment.size(), sizeof record.comment));
  Packet packet(sizeof record / 4);
  std::memcpy(packet.data(), &record, sizeof record);
  return packet;
}

}  // namespace filecore::testing
