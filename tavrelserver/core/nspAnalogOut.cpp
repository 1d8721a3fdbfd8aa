// The analog and audio outputs. Not built yet: the interface is in place for the
// processing loop and the protocol server.

#include "tavrelserver/core/nspAnalogOut.h"

void InitializeAnalogOutWaveformData() {}
void ProcessAnalogOut(NspSampleRecord*, const int32_t*) {}
void ProcessPktAoutWaveform(const qzPKT_HEADER*) {}
void SendAnalogOutWaveform() {}
void UpdateAnalogOutGain(int) {}
void ProcessAnalogOutCommentColor(uint32_t) {}
void ProcessAnalogOutRecordingStart() {}
void ProcessAnalogOutExt(int, int) {}
