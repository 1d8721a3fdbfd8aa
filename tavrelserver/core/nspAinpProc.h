#pragma once
// The analog-input chain: per sample, conversion, DC removal, referencing, adaptive and
// line-noise cancellation, continuous and spike filters, the 15 kHz split; the raw sample
// group; and the processor-wide filter packets. Per-lane setters ignore lanes of 272 and
// above. Every value that reaches the chain from the network is checked before use.

#include "tavrelserver/core/nspImage.h"

#include "instlib/qzRecords.h"

#include <bit>
#include <cstdint>

// Rows of the 15 kHz split arrays: one per pair of sample records.
constexpr uint32_t NSP_SPLIT_ROWS = NSP_RING_RECORDS / 2;

// Detection record of one lane and sample record: written by spike detection, read and
// cleared by the spike output; the chain clears the flags of the record it processes.
struct NspDetection {
  uint16_t flag;  // 1: a spike starts at this record
  int16_t unit;
  float x, y, z;
};
static_assert(sizeof(NspDetection) == 16);

extern NspDetection m_asSpikes[NSP_RING_RECORDS][NSP_LANES];

// A ring record's detections in groups of four lanes (one cache line), a bit for each group
// that may hold a raised flag: the spike output and the chain's clearing visit only those
// groups instead of every lane of every record. Every flag is raised through
// NspRaiseDetection, so a raised flag always has its group's bit.
constexpr int NSP_DETECTION_GROUP = 4;
constexpr int NSP_DETECTION_GROUPS = NSP_LANES / NSP_DETECTION_GROUP;
static_assert(NSP_LANES % NSP_DETECTION_GROUP == 0 && NSP_DETECTION_GROUPS <= 128);
struct NspFlaggedGroups {
  uint64_t bits[2];
  void Set(int group) { bits[group / 64] |= uint64_t{1} << (group % 64); }
  // Calls visit(group) for each group whose bit is set, in lane order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (int word = 0; word < 2; ++word)
      for (uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) visit(64 * word + std::countr_zero(rest));
  }
};
extern NspFlaggedGroups m_asFlaggedGroups[NSP_RING_RECORDS];
// Writes the lane's detection record of ring record `index` with its flag raised.
void NspRaiseDetection(uint32_t index, int lane, NspDetection detection);
// Lowers every flag of ring record `index`.
void ClearDetectionFlags(uint32_t index);
// The spike band split at 1 kHz, at 15 kHz: row = record index / 2, written on even indices.
extern float g_vfSplitRate2High[NSP_SPLIT_ROWS][NSP_LANES];
extern float g_vfSplitRate2Low[NSP_SPLIT_ROWS][NSP_LANES];

// Clears the filter, split and detection state (the filters' coefficients stay).
void InitAinpProcFunc();
// The per-sample chain on the record at the filter index, with the hard-template row of
// the line-noise phase index.
void ProcessAinpSignals(NspSampleRecord* record, float* lncRow, uint32_t filterIndex);
// Filter 0 passes the signal; 1..16 load the coefficient table's row; larger ones are ignored.
void SetAinpSmpFilter(int lane, uint32_t filter);
void SetAinpSpkFilter(int lane, uint32_t filter);
// Line-noise mode (1 hard, 2 soft, else off) and template time constant in ms.
void SetAinpLncProc(int lane, uint32_t mode, uint32_t rate);
void SetAinpOffsetProc(int lane, bool on);
// Line frequency in Hz; only 50..70 Hz is taken.
void initLnc(float hz);
void SendLNCPreview(int lane);
// Handlers of requests 0xA5, 0xA6 and 0xA8 (the packet's dlen is at least its record's).
void DoPktAdaptFilt(const qzPKT_HEADER* request);
void FillPktAdaptFilt(qzPKT_ADAPTFILTINFO* report);
void ProcessPktRefElecFilt(const qzPKT_HEADER* request);
void ProcessPktLNC(const qzPKT_HEADER* request);
void sendLNCParameters();
