// The layouts are fixed by static_asserts in the headers; this table repeats the key
// offsets at run time so that a broken layout names the field that moved.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "instlib/qzRecords.h"

namespace {

// A row carries either a size or an offset, so a single loop can check both kinds; the name is the
// only thing that tells a failure which of the two it was.
struct FieldAt {
  const char* name;
  std::size_t actual;
  std::size_t expected;
};

// Joins the stringized type and field into one literal: AT(qzPKT_RESET, flags, 20) gives the name
// "qzPKT_RESET.flags", the real offset and 20. Name and offset come from the same macro arguments,
// so they can't drift apart.
#define AT(type, field, expected) FieldAt{#type "." #field, offsetof(type, field), expected}
// A size also catches a change behind the last offset listed for a record, such as a longer final
// array or new tail padding.
#define SIZE(type, expected) FieldAt{"sizeof " #type, sizeof(type), expected}

// The expected numbers are plain literals, because expressions over the same headers would move
// along with a broken layout. Odd numbers are possible: a size of 45 for qzPKT_RESET can only hold
// with an alignment of 1, since a C++ size is a multiple of the alignment.
const FieldAt kRecordFields[] = {
    SIZE(qzPKT_SYSINFO, 40),          AT(qzPKT_SYSINFO, runlevel, 32),
    SIZE(qzPKT_PROCINFO, 128),        AT(qzPKT_PROCINFO, chancount, 92),
    AT(qzPKT_PROCINFO, version, 124), SIZE(qzPKT_BANKINFO, 116),
    AT(qzPKT_BANKINFO, label, 92),    SIZE(qzPKT_GROUPINFO, 592),
    AT(qzPKT_GROUPINFO, period, 40),  AT(qzPKT_GROUPINFO, list, 48),
    SIZE(qzPKT_FILTINFO, 136),        AT(qzPKT_FILTINFO, gain, 64),
    AT(qzPKT_FILTINFO, sos2b2, 128),  SIZE(qzPKT_ADAPTFILTINFO, 36),
    SIZE(qzPKT_REFELECFILTINFO, 28),  SIZE(qzPKT_LNC, 28),
    SIZE(qzPKT_RESET, 45),            AT(qzPKT_RESET, flags, 20),
    SIZE(qzPKT_CHANINFO, 680),        AT(qzPKT_CHANINFO, label, 184),
    AT(qzPKT_CHANINFO, douttrigProc, 295), AT(qzPKT_CHANINFO, ainpopts, 300),
    AT(qzPKT_CHANINFO, spkopts, 336), AT(qzPKT_CHANINFO, refelecchan, 356),
    AT(qzPKT_CHANINFO, unitmapping, 360), AT(qzPKT_CHANINFO, spkhoops, 520),
    SIZE(qzSCALING, 24),              SIZE(qzFILTDESC, 40),
    SIZE(qzHOOP, 8),                  SIZE(qzMANUALUNITMAPPING, 32),
    AT(qzMANUALUNITMAPPING, valid, 28),
    SIZE(qzPKT_SS_DETECT, 24),        SIZE(qzPKT_SS_ARTIF_REJECT, 24),
    SIZE(qzPKT_SS_NOISE_BOUNDARY, 68), AT(qzPKT_SS_NOISE_BOUNDARY, axes, 32),
    SIZE(qzPKT_SS_STATISTICS, 64),    AT(qzPKT_SS_STATISTICS, waveSampleSize, 60),
    SIZE(qzAdaptControl, 12),         SIZE(qzPKT_SS_STATUS, 40),
    SIZE(qzPKT_SS_MODEL, 100),        AT(qzPKT_SS_MODEL, mean, 36),
    SIZE(qzPKT_SS_RECALC, 24),        SIZE(qzPKT_FS_BASIS, 1564),
    AT(qzPKT_FS_BASIS, basis, 28),
    SIZE(qzPKT_NTRODEINFO, 1008),     AT(qzPKT_NTRODEINFO, site, 996),
    AT(qzPKT_NTRODEINFO, chan, 1000), SIZE(qzWaveformData, 992),
    SIZE(qzPKT_AOUT_WAVEFORM, 1024),  AT(qzPKT_AOUT_WAVEFORM, trigNum, 30),
    AT(qzPKT_AOUT_WAVEFORM, wave, 32), SIZE(qzPKT_FILECFG, 800),
    AT(qzPKT_FILECFG, filename, 288), AT(qzPKT_FILECFG, comment, 544),
    SIZE(qzPKT_TAVREL, 1024),         AT(qzPKT_TAVREL, mode, 48),
    AT(qzPKT_TAVREL, filename, 56),   SIZE(qzPKT_KINETRA, 44),
    SIZE(qzVIDEOSOURCE, 20),          SIZE(qzTRACKOBJ, 20),
    SIZE(qzPKT_COMMENT, 160),         AT(qzPKT_COMMENT, timeStarted, 20),
    AT(qzPKT_COMMENT, comment, 32),   SIZE(qzPKT_LOG, 162),
    AT(qzPKT_LOG, desc, 34),          SIZE(qzPKT_CHAN_SELECTION, 2028),
    AT(qzPKT_CHAN_SELECTION, selected, 20), SIZE(qzPKT_MAPFILE, 528),
    SIZE(qzPKT_SET_DOUT, 20),         SIZE(qzPKT_APP_QUERY, 444),
    AT(qzPKT_APP_QUERY, computer, 60),
    SIZE(qzPKT_SPIKE, 288),           AT(qzPKT_SPIKE, wave, 32),
    SIZE(qzPKT_PREVIEW, 56),          AT(qzPKT_PREVIEW, pcaBasisValid, 52),
    SIZE(qzPKT_LNC_PREVIEW, 620),     SIZE(qzPKT_DINP_EVENT, 28),
    SIZE(qzPKT_SERIAL_EVENT, 20),     SIZE(qzPKT_TRACKING, 280),
    SIZE(qzPKT_PATIENT_INFO, 412),    AT(qzPKT_PATIENT_INFO, dobYear, 408),
    SIZE(qzPKT_IMPEDANCE, 1024),      SIZE(qzPKT_UPDATE, 1024),
    SIZE(qzPKT_VIDEO_SYNCH, 28),      AT(qzPKT_VIDEO_SYNCH, id, 26),
};

TEST(RecordLayout, EveryKeyOffsetAndSize) {
  for (const FieldAt& field : kRecordFields) {
    // EXPECT rather than ASSERT lets the loop go on, so one run lists each row that moved; a field
    // inserted early in a record shows up as several shifted offsets.
    EXPECT_EQ(field.actual, field.expected) << field.name;
  }
}

// The packet header begins with an eight-byte time, which by natural alignment could raise a
// record's requirement to 8, and a record at a 4-byte step could then be misaligned.
TEST(RecordLayout, RecordsSitAtWordBoundaries) {
  // Records are stored back to back at 4-byte steps in shared memory and the rings.
  EXPECT_LE(alignof(qzPKT_CHANINFO), 4u);
  EXPECT_LE(alignof(qzPKT_BANKINFO), 4u);
  EXPECT_LE(alignof(qzPKT_TAVREL), 4u);
  EXPECT_LE(alignof(qzPKT_COMMENT), 4u);
  EXPECT_LE(alignof(qzPKT_SPIKE), 4u);
}

}  // namespace
