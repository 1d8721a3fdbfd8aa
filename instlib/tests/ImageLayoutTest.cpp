// The shared layouts are fixed by static_asserts; this table repeats their offsets at run
// time so that a broken layout names the member that moved.
#include <cstddef>

#include <gtest/gtest.h>

#include "instlib/qzConfigImage.h"

namespace {

// One row of the table. The name points at a string literal built by the macros below, so it stays
// valid for the whole run.
struct MemberAt {
  const char* name;
  std::size_t actual;
  std::size_t expected;
};

// AT(qzCFGBUFF, sysinfo, 520) becomes the row "qzCFGBUFF.sysinfo", its real offset, 520. A nested
// path such as counts.serial works too, measured from the start of the outer type.
#define AT(type, member, expected) MemberAt{#type "." #member, offsetof(type, member), expected}
// Needed beside the offsets because growth in the last member of a type moves no other member.
#define SIZE(type, expected) MemberAt{"sizeof " #type, sizeof(type), expected}

// The numbers are written out, not derived from each other, so a member that grows shifts the rows
// after it: the first offset that fails follows the culprit. The sizes can be cross-checked: 20 +
// 400 * 288 gives 115220 for a spike cache, and 16 + 596 * 115220 gives 68671136 for the buffer.
const MemberAt kSharedLayout[] = {
    SIZE(qzCFGBUFF, 2183904),
    AT(qzCFGBUFF, rmsMultiplier, 8),
    AT(qzCFGBUFF, colorTable, 136),
    AT(qzCFGBUFF, sysinfo, 520),
    AT(qzCFGBUFF, procinfo, 560),
    AT(qzCFGBUFF, bankinfo, 944),
    AT(qzCFGBUFF, groupinfo, 8600),
    AT(qzCFGBUFF, filtinfo, 22808),
    AT(qzCFGBUFF, adaptinfo, 35864),
    AT(qzCFGBUFF, refelecinfo, 35972),
    AT(qzCFGBUFF, chaninfo, 36056),
    AT(qzCFGBUFF, basis, 441336),
    AT(qzCFGBUFF, models, 1373480),
    AT(qzCFGBUFF, detect, 1790680),
    AT(qzCFGBUFF, artifReject, 1790704),
    AT(qzCFGBUFF, noiseBoundary, 1790728),
    AT(qzCFGBUFF, statistics, 1831256),
    AT(qzCFGBUFF, status, 1831320),
    AT(qzCFGBUFF, ntrodeinfo, 1831360),
    AT(qzCFGBUFF, waveform, 2089408),
    AT(qzCFGBUFF, lnc, 2181568),
    AT(qzCFGBUFF, tavrel, 2181652),
    AT(qzCFGBUFF, videoSource, 2182676),
    AT(qzCFGBUFF, trackObj, 2182696),
    AT(qzCFGBUFF, fileinfo, 2183096),
    AT(qzCFGBUFF, mainWindow, 2183896),
    SIZE(qzSTATUSBUFF, 6440),
    AT(qzSTATUSBUFF, recordingBlocked, 6084),
    AT(qzSTATUSBUFF, sysFlags, 6088),
    AT(qzSTATUSBUFF, counts, 6092),
    AT(qzSTATUSBUFF, counts.allAnalogIn, 6100),
    AT(qzSTATUSBUFF, counts.digitalIn, 6116),
    AT(qzSTATUSBUFF, counts.serial, 6120),
    AT(qzSTATUSBUFF, counts.total, 6128),
    AT(qzSTATUSBUFF, instrumentState, 6132),
    AT(qzSTATUSBUFF, multiInstrument, 6156),
    AT(qzSTATUSBUFF, workspace, 6160),
    SIZE(qzWORKSPACEWINDOW, 28),
    SIZE(qzSPKBUFF, 68671136),
    AT(qzSPKBUFF, chanCount, 4),
    AT(qzSPKBUFF, cacheBytes, 8),
    AT(qzSPKBUFF, slotCount, 12),
    AT(qzSPKBUFF, cache, 16),
    SIZE(qzSPKCACHE, 115220),
    AT(qzSPKCACHE, nextSlot, 12),
    AT(qzSPKCACHE, spikesWritten, 16),
    AT(qzSPKCACHE, spikes, 20),
};

TEST(SharedLayout, EveryOffsetAndSize) {
  for (const MemberAt& member : kSharedLayout) {
    // EXPECT, not ASSERT, so one run lists every row that is off.
    EXPECT_EQ(member.actual, member.expected) << member.name;
  }
}

}  // namespace
