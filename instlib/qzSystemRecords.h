#pragma once
// System, processor, bank, group, filter, adaptive-filter, reference-electrode,
// line-noise and reset records. Whole packets, packed to 4 bytes (they sit at 4-byte
// boundaries in shared memory).

#include <cstddef>
#include <cstdint>

#include "instlib/qzChanRecord.h"
#include "instlib/qzPacket.h"

#pragma pack(push, 4)

// The instrument as a whole. Reports 0x10 (full), 0x11 (spike length), 0x12 (run level).
struct qzPKT_SYSINFO {
  qzPKT_HEADER header;
  uint32_t sysfreq;   // samples per second (30000)
  uint32_t spikelen;  // samples per spike waveform
  uint32_t spikepre;  // samples before the threshold crossing
  uint32_t resetque;
  uint32_t runlevel;  // qzRUNLEVEL_*; 0 counts as no system information
  uint32_t runflags;
};
static_assert(sizeof(qzPKT_SYSINFO) == 40);
static_assert(offsetof(qzPKT_SYSINFO, sysfreq) == 16);
static_assert(offsetof(qzPKT_SYSINFO, spikelen) == 20);
static_assert(offsetof(qzPKT_SYSINFO, spikepre) == 24);
static_assert(offsetof(qzPKT_SYSINFO, resetque) == 28);
static_assert(offsetof(qzPKT_SYSINFO, runlevel) == 32);
static_assert(offsetof(qzPKT_SYSINFO, runflags) == 36);

constexpr uint32_t qzRUNLEVEL_STARTUP = 10;
constexpr uint32_t qzRUNLEVEL_HARDRESET = 20;
constexpr uint32_t qzRUNLEVEL_SOFTRESET = 40;
constexpr uint32_t qzRUNLEVEL_RUNNING = 50;

// One processor, reported once at start-up.
struct qzPKT_PROCINFO {
  qzPKT_HEADER header;
  uint32_t proc;        // 1..3
  uint32_t idcode;      // firmware: byte 0 major, 1 minor, 2 revision, 3 build (0 none)
  char ident[64];       // its words tell the instrument kind
  uint32_t chanbase;    // 1 (first channel)
  uint32_t chancount;
  uint32_t bankcount;
  uint32_t groupcount;
  uint32_t filtcount;
  uint32_t ainpcount;   // front-end and analog-input-module channels
  uint32_t unitcount;   // units per channel
  uint32_t reserved116;
  uint32_t reserved120;
  uint32_t version;     // protocol: major in the high 16 bits, minor in the low 16 bits
};
static_assert(sizeof(qzPKT_PROCINFO) == 128);
static_assert(offsetof(qzPKT_PROCINFO, idcode) == 20);
static_assert(offsetof(qzPKT_PROCINFO, ident) == 24);
static_assert(offsetof(qzPKT_PROCINFO, chanbase) == 88);
static_assert(offsetof(qzPKT_PROCINFO, chancount) == 92);
static_assert(offsetof(qzPKT_PROCINFO, bankcount) == 96);
static_assert(offsetof(qzPKT_PROCINFO, groupcount) == 100);
static_assert(offsetof(qzPKT_PROCINFO, filtcount) == 104);
static_assert(offsetof(qzPKT_PROCINFO, ainpcount) == 108);
static_assert(offsetof(qzPKT_PROCINFO, unitcount) == 112);
static_assert(offsetof(qzPKT_PROCINFO, version) == 124);

// One bank (module) of a processor.
struct qzPKT_BANKINFO {
  qzPKT_HEADER header;
  uint32_t proc;
  uint32_t bank;  // from 1
  uint32_t idcode;
  char ident[64];
  char label[16];
  uint32_t firstchan;  // within the processor
  uint32_t chancount;
};
static_assert(sizeof(qzPKT_BANKINFO) == 116);
static_assert(offsetof(qzPKT_BANKINFO, ident) == 28);
static_assert(offsetof(qzPKT_BANKINFO, label) == 92);
static_assert(offsetof(qzPKT_BANKINFO, firstchan) == 108);
static_assert(offsetof(qzPKT_BANKINFO, chancount) == 112);

// One continuous sample group of a processor; period 0 = not in use.
struct qzPKT_GROUPINFO {
  qzPKT_HEADER header;
  uint32_t proc;
  uint32_t group;   // 1..8
  char label[16];
  uint32_t period;  // clock ticks per sample
  uint32_t length;  // entries of list in use
  uint16_t list[qzMAX_GROUP_CHANS];  // channels within the processor
};
static_assert(sizeof(qzPKT_GROUPINFO) == 592);
static_assert(offsetof(qzPKT_GROUPINFO, label) == 24);
static_assert(offsetof(qzPKT_GROUPINFO, period) == 40);
static_assert(offsetof(qzPKT_GROUPINFO, length) == 44);
static_assert(offsetof(qzPKT_GROUPINFO, list) == 48);

// One digital filter of a processor: two second-order sections and an overall gain.
struct qzPKT_FILTINFO {
  qzPKT_HEADER header;
  uint32_t proc;
  uint32_t filter;  // 1..32
  qzFILTDESC desc;
  double gain;
  double sos1a1;
  double sos1a2;
  double sos1b1;
  double sos1b2;
  double sos2a1;
  double sos2a2;
  double sos2b1;
  double sos2b2;
};
static_assert(sizeof(qzPKT_FILTINFO) == 136);
static_assert(offsetof(qzPKT_FILTINFO, filter) == 20);
static_assert(offsetof(qzPKT_FILTINFO, desc) == 24);
static_assert(offsetof(qzPKT_FILTINFO, desc) + offsetof(qzFILTDESC, hpfreq) == 40);
static_assert(offsetof(qzPKT_FILTINFO, desc) + offsetof(qzFILTDESC, lptype) == 60);
static_assert(offsetof(qzPKT_FILTINFO, gain) == 64);
static_assert(offsetof(qzPKT_FILTINFO, sos1a1) == 72);
static_assert(offsetof(qzPKT_FILTINFO, sos2a1) == 104);
static_assert(offsetof(qzPKT_FILTINFO, sos2b2) == 128);

// The adaptive filter of one processor (named by the instrument byte).
struct qzPKT_ADAPTFILTINFO {
  qzPKT_HEADER header;
  uint32_t chan;
  uint32_t mode;  // 0 off, 1 before the continuous filter, 2 before the spike filter
  float learningRate;
  uint32_t refchan[2];
};
static_assert(sizeof(qzPKT_ADAPTFILTINFO) == 36);
static_assert(offsetof(qzPKT_ADAPTFILTINFO, mode) == 20);
static_assert(offsetof(qzPKT_ADAPTFILTINFO, learningRate) == 24);
static_assert(offsetof(qzPKT_ADAPTFILTINFO, refchan) == 28);

// The reference-electrode filter of one processor.
struct qzPKT_REFELECFILTINFO {
  qzPKT_HEADER header;
  uint32_t chan;
  uint32_t mode;
  uint32_t refchan;
};
static_assert(sizeof(qzPKT_REFELECFILTINFO) == 28);
static_assert(offsetof(qzPKT_REFELECFILTINFO, refchan) == 24);

// Line-noise cancellation of one processor.
struct qzPKT_LNC {
  qzPKT_HEADER header;
  uint32_t frequency;  // Hz
  uint32_t refchan;
  uint32_t globalMode;
};
static_assert(sizeof(qzPKT_LNC) == 28);
static_assert(offsetof(qzPKT_LNC, refchan) == 20);
static_assert(offsetof(qzPKT_LNC, globalMode) == 24);

#pragma pack(pop)

#pragma pack(push, 1)

// Resets parts of one channel: one flag byte per part (byte 20 the label). The record is
// 45 bytes but travels with dlen 7, so its last flag (byte 44) never reaches the
// instrument; the wire format is kept as it is.
struct qzPKT_RESET {
  qzPKT_HEADER header;
  uint32_t chan;
  uint8_t flags[25];
};
static_assert(sizeof(qzPKT_RESET) == 45);
static_assert(offsetof(qzPKT_RESET, chan) == 16);
static_assert(offsetof(qzPKT_RESET, flags) == 20);

#pragma pack(pop)

constexpr uint16_t qzRESET_DLEN = 7;
constexpr uint32_t qzRESET_SENT_BYTES = qzPKT_HEADER_SIZE + 4u * qzRESET_DLEN;
static_assert(qzRESET_SENT_BYTES == 44);
