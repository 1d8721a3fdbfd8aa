#pragma once
// The whole configuration of one instance as the configuration files hold it, with the
// result values and progress steps of the configuration-file layer. Every entry is a
// whole packet; an absent entry is all zero.

#include <cstddef>
#include <cstdint>

#include "instlib/qzRecords.h"

constexpr uint32_t qzTCF_NOISE_BOUNDARIES = 560;  // analog-input channels
constexpr uint32_t qzTCF_FILTERS = 4;             // digital filters 13 to 16 of the instrument
constexpr uint32_t qzTCF_FIRST_FILTER = 13;

#pragma pack(push, 4)
struct qzTCF {
  qzPKT_CHANINFO chaninfo[qzMAX_CHANS];                             // system-wide channel - 1
  qzPKT_ADAPTFILTINFO adaptinfo[qzMAX_INSTRUMENTS];
  qzPKT_SS_DETECT detect;
  qzPKT_SS_ARTIF_REJECT artifReject;
  qzPKT_SS_NOISE_BOUNDARY noiseBoundary[qzTCF_NOISE_BOUNDARIES];    // analog-input channel - 1
  qzPKT_SS_STATISTICS statistics;
  qzPKT_SS_STATUS status;
  qzPKT_SYSINFO sysinfo;
  qzPKT_NTRODEINFO ntrodeinfo[qzMAX_NTRODES];
  qzPKT_AOUT_WAVEFORM waveform[qzMAX_AOUTS][qzMAX_AOUT_TRIGGERS];
  qzPKT_FILTINFO filtinfo[qzTCF_FILTERS];
  qzPKT_LNC lnc[qzMAX_INSTRUMENTS];
};
#pragma pack(pop)
static_assert(sizeof(qzTCF) == 794496);
static_assert(offsetof(qzTCF, adaptinfo) == 405280);
static_assert(offsetof(qzTCF, detect) == 405388);
static_assert(offsetof(qzTCF, artifReject) == 405412);
static_assert(offsetof(qzTCF, noiseBoundary) == 405436);
static_assert(offsetof(qzTCF, statistics) == 443516);
static_assert(offsetof(qzTCF, status) == 443580);
static_assert(offsetof(qzTCF, sysinfo) == 443620);
static_assert(offsetof(qzTCF, ntrodeinfo) == 443660);
static_assert(offsetof(qzTCF, waveform) == 701708);
static_assert(offsetof(qzTCF, filtinfo) == 793868);
static_assert(offsetof(qzTCF, lnc) == 794412);

namespace tcf {
// Result of every operation of the configuration-file object.
enum tcfResult : int {
  Success = 0,
  NeedsConversion = 1,      // legacy binary or another version: read only with conversion allowed
  ProtocolDiffers = 2,      // the file's protocol version is not "4.1"
  NoFormatObject = -1,      // nothing to send from
  NoLiveConfiguration = -2, // no file and nothing to capture (instance not open, no system record)
  NotConfigFile = -3,       // not a configuration file, unknown version, or no reader
  CannotWrite = -4,         // the file could not be created or written
  CannotOpen = -5,          // the file could not be opened for reading
  NothingToWrite = -6,
  TooLarge = -7,            // larger than any configuration (kMaxConfigurationFileBytes): not read
};
}  // namespace tcf

// Step that a progress report is about.
enum qzStateTCF : int {
  qzSTATE_TCF_READ = 0,
  qzSTATE_TCF_WRITE = 1,
  qzSTATE_TCF_SEND = 2,
  qzSTATE_TCF_CONVERT = 3,
  qzSTATE_TCF_READ_TASK = 4,
  qzSTATE_TCF_WRITE_TASK = 5,
};
