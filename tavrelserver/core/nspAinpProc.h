#pragma once
// The analog-input chain: per sample, conversion, DC removal, referencing, adaptive and
// line-noise cancellation, continuous and spike filters, the 15 kHz split; and the
// processor-wide filter packets. Per-lane setters ignore lanes of 272 and above.

#include "instlib/qzRecords.h"

#include <cstdint>

struct NspSampleRecord;

void InitAinpProcFunc();
// The per-sample chain on the record at the filter index, with the hard-template row of
// the line-noise phase index.
void ProcessAinpSignals(NspSampleRecord* record, float* lncRow, uint32_t filterIndex);
void SetAinpSmpFilter(int lane, uint32_t filter);
void SetAinpSpkFilter(int lane, uint32_t filter);
void SetAinpLncProc(int lane, uint32_t mode, uint32_t rate);
void SetAinpOffsetProc(int lane, bool on);
void initLnc(float hz);
void SendLNCPreview(int lane);
// Handlers of requests 0xA5, 0xA6 and 0xA8 (the packet's dlen is at least its record's).
void DoPktAdaptFilt(const qzPKT_HEADER* request);
void FillPktAdaptFilt(qzPKT_ADAPTFILTINFO* report);
void ProcessPktRefElecFilt(const qzPKT_HEADER* request);
void ProcessPktLNC(const qzPKT_HEADER* request);
void sendLNCParameters();
