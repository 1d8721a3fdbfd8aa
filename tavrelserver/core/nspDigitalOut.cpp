// The digital outputs. Not built yet: the interface is in place for the processing loop,
// the defaults and the protocol server.

#include "tavrelserver/core/nspDigitalOut.h"

void SetDigitalOutput(int, bool, uint32_t, int32_t, uint32_t, uint32_t, uint32_t) {}
void ProcessDigitalOutputs(NspSampleRecord*) {}
void ProcessPktSetDout(const qzPKT_HEADER*) {}
void ProcessDigitalOutNM(uint32_t) {}
void ProcessDigitalOutRecordingStart() {}
void ProcessDigitalOutExt(int) {}
