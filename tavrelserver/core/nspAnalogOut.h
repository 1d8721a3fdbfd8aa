#pragma once
// The four analog and two audio outputs: waveforms, monitors and their triggers.

#include "instlib/qzPacket.h"

#include <cstdint>

struct NspSampleRecord;

void InitializeAnalogOutWaveformData();
void ProcessAnalogOut(NspSampleRecord* record, const int32_t* sourceTable);
void ProcessPktAoutWaveform(const qzPKT_HEADER* request);
void SendAnalogOutWaveform();
void UpdateAnalogOutGain(int chanIndex);
void ProcessAnalogOutCommentColor(uint32_t color);
void ProcessAnalogOutRecordingStart();
// Output 0..5 starts its waveform `trigger` (0..4) when a plug-in triggers it.
void ProcessAnalogOutExt(int output, int trigger);
