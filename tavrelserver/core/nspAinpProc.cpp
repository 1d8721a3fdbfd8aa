// The analog-input chain. Not built yet: the interface is in place for the processing
// loop, the defaults and the protocol server, and the records pass through unfiltered.

#include "tavrelserver/core/nspAinpProc.h"

#include "tavrelserver/core/nspImage.h"

void InitAinpProcFunc() {}
void ProcessAinpSignals(NspSampleRecord*, float*, uint32_t) {}
void SetAinpSmpFilter(int, uint32_t) {}
void SetAinpSpkFilter(int, uint32_t) {}
void SetAinpLncProc(int, uint32_t, uint32_t) {}
void SetAinpOffsetProc(int, bool) {}
void initLnc(float) {}
void SendLNCPreview(int) {}
void DoPktAdaptFilt(const qzPKT_HEADER*) {}

void FillPktAdaptFilt(qzPKT_ADAPTFILTINFO* report) {
  *report = qzPKT_ADAPTFILTINFO{};
  report->header.chid = qzCHID_CONFIG;
  report->header.type = qzTYPE_ADAPTFILTINFO_REPORT;
  report->header.dlen = 5;
  report->mode = nspmem->adapt.mode;
  report->learningRate = nspmem->adapt.learningRate;
  report->refchan[0] = nspmem->adapt.refLane[0] + 1;
  report->refchan[1] = nspmem->adapt.refLane[1] + 1;
}

void ProcessPktRefElecFilt(const qzPKT_HEADER*) {}
void ProcessPktLNC(const qzPKT_HEADER*) {}
void sendLNCParameters() {}
