#pragma once
// The channel record and the sub-records it shares with other records.
//
// Records are whole packets: the 16-byte header first, offsets counted from its first
// byte. They live at 4-byte boundaries inside shared memory and the rings, so every
// record is packed to 4 bytes.

#include <cstddef>
#include <cstdint>

#include "instlib/qzLimits.h"
#include "instlib/qzPacket.h"

#pragma pack(push, 4)

// Maps digital sample values to analog values in anaunit.
struct qzSCALING {
  int16_t digmin;
  int16_t digmax;
  int32_t anamin;
  int32_t anamax;
  int32_t anagain;
  char anaunit[8];
};
static_assert(sizeof(qzSCALING) == 24);
static_assert(offsetof(qzSCALING, anamin) == 4);
static_assert(offsetof(qzSCALING, anagain) == 12);
static_assert(offsetof(qzSCALING, anaunit) == 16);

// One filter: a high-pass and a low-pass section; corners in mHz.
struct qzFILTDESC {
  char label[16];
  uint32_t hpfreq;
  uint32_t hporder;
  uint32_t hptype;  // qzFILTTYPE_*
  uint32_t lpfreq;
  uint32_t lporder;
  uint32_t lptype;
};
static_assert(sizeof(qzFILTDESC) == 40);
static_assert(offsetof(qzFILTDESC, hpfreq) == 16);
static_assert(offsetof(qzFILTDESC, lptype) == 36);

constexpr uint32_t qzFILTTYPE_OFF = 0;
constexpr uint32_t qzFILTTYPE_PHYSICAL = 256;
constexpr uint32_t qzFILTTYPE_BUTTERWORTH = 258;

// One amplitude window on the spike waveform.
struct qzHOOP {
  uint16_t valid;  // non-zero: in use
  int16_t time;    // sample index within the waveform
  int16_t min;
  int16_t max;
};
static_assert(sizeof(qzHOOP) == 8);
static_assert(offsetof(qzHOOP, max) == 6);

// The ellipsoid of one unit in feature space, in 16-bit form.
struct qzMANUALUNITMAPPING {
  int16_t nOverride;   // unit number - 1 that the ellipsoid defines
  int16_t center[3];
  int16_t axes[3][3];  // one semi-axis vector per row
  int16_t phi;
  uint32_t valid;      // non-zero: in use
};
static_assert(sizeof(qzMANUALUNITMAPPING) == 32);
static_assert(offsetof(qzMANUALUNITMAPPING, center) == 2);
static_assert(offsetof(qzMANUALUNITMAPPING, axes) == 8);
static_assert(offsetof(qzMANUALUNITMAPPING, phi) == 26);
static_assert(offsetof(qzMANUALUNITMAPPING, valid) == 28);

// The configuration of one channel of one processor. "chan" is the number within the
// processor; the configuration image indexes records by the system-wide number.
struct qzPKT_CHANINFO {
  qzPKT_HEADER header;
  uint32_t chan;
  uint32_t proc;
  uint32_t bank;
  uint32_t term;
  uint32_t chancaps;  // qzCHAN_*
  uint32_t doutcaps;
  uint32_t dinpcaps;  // qzDINP_*
  uint32_t aoutcaps;  // qzAOUT_*
  uint32_t ainpcaps;  // qzAINP_*
  uint32_t spkcaps;   // qzSPK_*
  qzSCALING physcalin;
  qzFILTDESC phyfiltin;
  qzSCALING physcalout;
  qzFILTDESC phyfiltout;
  char label[16];
  uint32_t userflags;
  int32_t position[4];
  qzSCALING scalin;
  qzSCALING scalout;
  uint32_t doutopts;  // qzDOUTOPT_*
  uint32_t dinpopts;
  uint32_t aoutopts;  // qzAOUTOPT_*
  uint32_t eopchar;
  // Output source: a monitored channel (processor index in the low byte of monitorLow,
  // channel within it in monitorHigh), or a 32-bit sample count on a digital output.
  uint16_t monitorLow;
  uint16_t monitorHigh;
  int32_t monitorOffset;  // output value
  uint8_t douttrigType;   // qzTRIGTYPE_CHANNEL: triggered by a channel
  uint8_t reserved293[2];
  uint8_t douttrigProc;   // processor index of the trigger channel; not kept in files
  uint16_t douttrigChan;
  uint16_t douttrigVal;
  uint32_t ainpopts;      // qzAINPOPT_*
  uint32_t lncrate;
  uint32_t smpfilter;
  uint32_t smpgroup;      // 0: not sampled continuously
  int32_t smpdispmin;
  int32_t smpdispmax;
  uint32_t spkfilter;
  int32_t spkdispmax;
  int32_t lncdispmax;
  uint32_t spkopts;       // qzSPKOPT_*
  int32_t spkthrlevel;
  int32_t spkthrlimit;
  uint32_t spkgroup;      // n-trode of the channel; 0 none
  int16_t amplrejpos;
  int16_t amplrejneg;
  uint32_t refelecchan;
  qzMANUALUNITMAPPING unitmapping[qzMAX_UNITS];          // entry k: unit k + 1
  qzHOOP spkhoops[qzMAX_UNITS][qzMAX_HOOPS];             // row k: unit k + 1
};
static_assert(sizeof(qzPKT_CHANINFO) == 680);
static_assert(offsetof(qzPKT_CHANINFO, chan) == 16);
static_assert(offsetof(qzPKT_CHANINFO, proc) == 20);
static_assert(offsetof(qzPKT_CHANINFO, term) == 28);
static_assert(offsetof(qzPKT_CHANINFO, chancaps) == 32);
static_assert(offsetof(qzPKT_CHANINFO, dinpcaps) == 40);
static_assert(offsetof(qzPKT_CHANINFO, aoutcaps) == 44);
static_assert(offsetof(qzPKT_CHANINFO, ainpcaps) == 48);
static_assert(offsetof(qzPKT_CHANINFO, spkcaps) == 52);
static_assert(offsetof(qzPKT_CHANINFO, physcalin) == 56);
static_assert(offsetof(qzPKT_CHANINFO, phyfiltin) == 80);
static_assert(offsetof(qzPKT_CHANINFO, physcalout) == 120);
static_assert(offsetof(qzPKT_CHANINFO, phyfiltout) == 144);
static_assert(offsetof(qzPKT_CHANINFO, label) == 184);
static_assert(offsetof(qzPKT_CHANINFO, userflags) == 200);
static_assert(offsetof(qzPKT_CHANINFO, position) == 204);
static_assert(offsetof(qzPKT_CHANINFO, scalin) == 220);
static_assert(offsetof(qzPKT_CHANINFO, scalout) == 244);
static_assert(offsetof(qzPKT_CHANINFO, doutopts) == 268);
static_assert(offsetof(qzPKT_CHANINFO, dinpopts) == 272);
static_assert(offsetof(qzPKT_CHANINFO, aoutopts) == 276);
static_assert(offsetof(qzPKT_CHANINFO, eopchar) == 280);
static_assert(offsetof(qzPKT_CHANINFO, monitorLow) == 284);
static_assert(offsetof(qzPKT_CHANINFO, monitorHigh) == 286);
static_assert(offsetof(qzPKT_CHANINFO, monitorOffset) == 288);
static_assert(offsetof(qzPKT_CHANINFO, douttrigType) == 292);
static_assert(offsetof(qzPKT_CHANINFO, douttrigProc) == 295);
static_assert(offsetof(qzPKT_CHANINFO, douttrigChan) == 296);
static_assert(offsetof(qzPKT_CHANINFO, douttrigVal) == 298);
static_assert(offsetof(qzPKT_CHANINFO, ainpopts) == 300);
static_assert(offsetof(qzPKT_CHANINFO, lncrate) == 304);
static_assert(offsetof(qzPKT_CHANINFO, smpfilter) == 308);
static_assert(offsetof(qzPKT_CHANINFO, smpgroup) == 312);
static_assert(offsetof(qzPKT_CHANINFO, smpdispmin) == 316);
static_assert(offsetof(qzPKT_CHANINFO, smpdispmax) == 320);
static_assert(offsetof(qzPKT_CHANINFO, spkfilter) == 324);
static_assert(offsetof(qzPKT_CHANINFO, spkdispmax) == 328);
static_assert(offsetof(qzPKT_CHANINFO, lncdispmax) == 332);
static_assert(offsetof(qzPKT_CHANINFO, spkopts) == 336);
static_assert(offsetof(qzPKT_CHANINFO, spkthrlevel) == 340);
static_assert(offsetof(qzPKT_CHANINFO, spkthrlimit) == 344);
static_assert(offsetof(qzPKT_CHANINFO, spkgroup) == 348);
static_assert(offsetof(qzPKT_CHANINFO, amplrejpos) == 352);
static_assert(offsetof(qzPKT_CHANINFO, amplrejneg) == 354);
static_assert(offsetof(qzPKT_CHANINFO, refelecchan) == 356);
static_assert(offsetof(qzPKT_CHANINFO, unitmapping) == 360);
static_assert(offsetof(qzPKT_CHANINFO, spkhoops) == 520);

#pragma pack(pop)

// Channel capabilities ("caps/chancaps"). Every existing channel has EXISTS and CONNECTED.
constexpr uint32_t qzCHAN_EXISTS = 0x1;
constexpr uint32_t qzCHAN_CONNECTED = 0x2;
constexpr uint32_t qzCHAN_FRONTEND = 0x4;   // with qzCHAN_AINP: a front-end input
constexpr uint32_t qzCHAN_AINP = 0x100;
constexpr uint32_t qzCHAN_AOUT = 0x200;
constexpr uint32_t qzCHAN_DINP = 0x400;
constexpr uint32_t qzCHAN_DOUT = 0x800;

// Digital-input capabilities ("caps/dinpcaps").
constexpr uint32_t qzDINP_SERIAL_MASK = 0xFF;  // any bit: a serial input
constexpr uint32_t qzDINP_STROBED = 0x2000;    // strobed and 8-bit modes

// Analog-output capabilities ("caps/aoutcaps").
constexpr uint32_t qzAOUT_AUDIO = 0x1;
constexpr uint32_t qzAOUT_WAVEFORMS = 0x200;  // the output has waveform records

// Analog-input capabilities ("caps/ainpcaps").
constexpr uint32_t qzAINP_OPTIONS = 0x2;
constexpr uint32_t qzAINP_SAMPLING = 0x10;
constexpr uint32_t qzAINP_SPIKES = 0x100;
constexpr uint32_t qzAINP_COUPLING = 0x1000;  // AC coupling can be switched

// Spike capabilities ("caps/spkcaps").
constexpr uint32_t qzSPK_THRESHOLD = 0x1;
constexpr uint32_t qzSPK_HOOPS = 0x10000;

// Analog-input options ("options/ainpopts").
constexpr uint32_t qzAINPOPT_LNC_MASK = 0x7;
constexpr uint32_t qzAINPOPT_REFELEC_CONT = 0x10;
constexpr uint32_t qzAINPOPT_REFELEC_SPIKE = 0x20;
constexpr uint32_t qzAINPOPT_RAWSTREAM = 0x40;
constexpr uint32_t qzAINPOPT_AC_COUPLING = 0x100;

// Spike options ("options/spkopts").
constexpr uint32_t qzSPKOPT_EXTRACT = 0x1;
constexpr uint32_t qzSPKOPT_AMPLREJ = 0x10;
constexpr uint32_t qzSPKOPT_THRMETHOD_MASK = 0x300;
constexpr uint32_t qzSPKOPT_AUTOTHRESHOLD = 0x400;
constexpr uint32_t qzSPKOPT_SORT_MASK = 0x1FF000;  // zero: no sorting, else one method bit
constexpr uint32_t qzSPKOPT_SORT_HISTPEAK = 0x4000;
constexpr uint32_t qzSPKOPT_SORT_HOOPS = 0x10000;
constexpr uint32_t qzSPKOPT_SORT_MANUALPCA = 0x20000;
constexpr uint32_t qzSPKOPT_SORT_KMEANS = 0x40000;
constexpr uint32_t qzSPKOPT_SORT_EM = 0x80000;
constexpr uint32_t qzSPKOPT_SORT_DBSCAN = 0x100000;
constexpr uint32_t qzSPKOPT_SORT_UNOFFERED = 0x1000 | 0x2000 | 0x8000;  // no program offers these

// Digital-output options ("options/doutopts").
constexpr uint32_t qzDOUTOPT_ENABLED = 0x100;
constexpr uint32_t qzDOUTOPT_SAMPLECOUNT_MASK = 0xC0000;  // monitor words hold a sample count

// Analog/audio-output options ("options/aoutopts").
constexpr uint32_t qzAOUTOPT_FOLLOW_SELECTION = 0x4;
constexpr uint32_t qzAOUTOPT_SOURCE_A = 0x10;
constexpr uint32_t qzAOUTOPT_CONTINUOUS = 0x40;
constexpr uint32_t qzAOUTOPT_SPIKES = 0x80;
constexpr uint32_t qzAOUTOPT_SOURCE_B = 0x200;
constexpr uint32_t qzAOUTOPT_SOURCE_MASK = 0x10 | 0x40 | 0x80 | 0x200;

// Trigger type of an output (douttrigType) or a waveform: triggered by a channel's spikes.
constexpr uint8_t qzTRIGTYPE_CHANNEL = 3;

// Channel sets 0xC0 + k carry the whole record, except four kinds that end before the
// hoops (dlen 126, 520 bytes); their receiver reads nothing from byte 520 on.
constexpr uint16_t qzCHANSET_DLEN = 166;
constexpr uint16_t qzCHANSET_SHORT_DLEN = 126;
constexpr uint32_t qzCHANSET_SHORT_BYTES = 520;
constexpr uint16_t qzChanSetDlen(uint16_t setType) {
  switch (setType) {
    case 0xC7:  // analog-input options
    case 0xCD:  // n-trode group
    case 0xCE:  // amplitude rejection
    case 0xCF:  // automatic threshold
      return qzCHANSET_SHORT_DLEN;
    default:
      return qzCHANSET_DLEN;
  }
}
static_assert(qzPKT_HEADER_SIZE + 4u * qzCHANSET_SHORT_DLEN == qzCHANSET_SHORT_BYTES);
static_assert(qzPKT_HEADER_SIZE + 4u * qzCHANSET_DLEN == sizeof(qzPKT_CHANINFO));
