#pragma once
// The test both electrode programs make before they store samples: a collecting
// instrument's sample-group packets must have the length its measured-channel list
// gives for ten packets in a row, and its sample-group list must still begin with that
// list; storage begins once every running instrument with measured channels passed.
//
// Under load a program reads the receive ring well behind the writer, while the
// configuration image already shows the newest settings. So an intake that has just
// asked for new settings may also wait for the instrument's own report of the group in
// the stream of packets: only packets that come after it were sampled with the
// channels it asked for. And a record is whole only when each stored packet follows the
// one before by one sample period: a packet missing (a resynchronised reader, a
// dropped packet) or one that does not move time on breaks it.

#include "ChannelGrid/core/GridChannels.h"
#include "instlib/qzPacket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace impedance {

inline constexpr uint32_t kStablePackets = 10;

struct GroupInstrument {
  uint32_t consistency = 0;
  uint32_t lastLength = 0;
  std::vector<uint16_t> measured;  // local channel numbers in sample-group order
  // False from the moment new settings were asked for until a report of the group in
  // the stream lists the measured channels first (again).
  bool listReported = true;
  uint64_t lastTime = 0;  // of the last packet counted; 0: none yet
};
using GroupInstruments = std::array<GroupInstrument, grid::kInstruments>;

// Counts one packet of a collecting instrument (of group `group`'s list). True when
// this packet is the tenth equal one and the list still matches: the collection starts
// here. A list that no longer matches starts the count again, and while a report is
// awaited (AwaitGroupReports) no packet counts.
bool CountStablePacket(GroupInstrument& instrument, const qzPKT_HEADER& header, uint32_t group);
// Why the packets of a record are not whole (bits).
enum RecordBreak : uint32_t {
  kRecordWhole = 0,
  kSamplesLost = 1,      // a packet is missing between two (or the reader skipped)
  kSamplesRepeated = 2,  // a packet does not move time on
  kSamplesLate = 4,      // sampled with other settings than those asked for
};

// The sample clock ticks per packet of a group of 30 kS/s.
inline constexpr uint64_t kSamplePeriod = 1;

// How a packet stamped `time` follows the instrument's last counted one (none: whole);
// it becomes the last.
RecordBreak FollowRecord(GroupInstrument& instrument, uint64_t time);
// New settings were asked for: the instruments' packets count again only after their
// reports (NoteGroupReport) list the measured channels.
void AwaitGroupReports(GroupInstruments& instruments);
// A group report (`size` bytes, never read past) of instrument `header.instrument` in
// the stream: for group `group` it tells whether the packets after it carry the
// measured channels. True when it took them away from a list that carried them.
bool NoteGroupReport(GroupInstruments& instruments, const qzPKT_HEADER& header, const void* packet, std::size_t size,
                     uint32_t group);
// The instrument's packets are stored (it has counted its ten).
inline bool IsStoring(const GroupInstrument& instrument) { return instrument.consistency >= kStablePackets; }

// Every running instrument with measured channels has counted ten packets.
bool AllInstrumentsStable(const GroupInstruments& instruments, const grid::GridChannels& channels);
// After a collection: every count and length starts again.
void ResetStability(GroupInstruments& instruments);

}  // namespace impedance
