#pragma once
// The four analog and two audio outputs: waveforms, monitors and their triggers.
//
// Output lanes 0..3 are the analog outputs, 4 and 5 the audio outputs. Each lane either
// monitors a word of the sample record, scaled by its gain, or plays the stored waveform
// its last trigger started.

#include "instlib/qzPacket.h"
#include "instlib/qzRecords.h"

#include <cstdint>

struct NspSampleRecord;

constexpr int NSP_AOUT_LANES = 6;
constexpr int NSP_AOUT_TRIGGERS = 5;

// One stored waveform of a lane and trigger number, with its run state.
struct NspAoutWaveform {
  uint16_t mode;  // qzWAVEMODE_*
  uint32_t repeats;  // 0: endless
  uint8_t trigType;
  uint8_t trigProc;
  uint16_t trigChan;
  uint32_t trigValue;  // a tracking trigger's channel in the high half
  qzWaveformData wave;
  // Run state.
  uint8_t active;
  uint32_t repeatsDone;
  uint16_t phase;
  uint32_t count;  // samples in the current phase, or in the current sine second
  double sinePhase;
};

extern NspAoutWaveform m_AnalogOutWaveform[NSP_AOUT_LANES][NSP_AOUT_TRIGGERS];
extern uint8_t m_activeTrigNum[NSP_AOUT_LANES];
extern int32_t m_aiAnalogOutGain[NSP_AOUT_LANES];

void InitializeAnalogOutWaveformData();
// The six output words of the record, then the audio pair to the audio output.
void ProcessAnalogOut(NspSampleRecord* record, const int32_t* sourceTable);
// The next value of waveform `trigger` of lane `output`; advances its run state.
int32_t GetNextAnalogOutWaveformValue(int output, int trigger);
void ProcessPktAoutWaveform(const qzPKT_HEADER* request);
void SendAnalogOutWaveform();
// Waveform `trigger` of output lane `output` when it is not disabled.
void SendAnalogOutWaveform(int output, int trigger);
// Channel index `chanIndex` (0-based) took a new output scaling.
void UpdateAnalogOutGain(int chanIndex);

// Triggers.
void ProcessAnalogOutSpike(int lane, int unit);
void ProcessAnalogOutDinpRedge(uint32_t bits);
void ProcessAnalogOutDinpFedge(uint32_t bits);
void ProcessAnalogOutCommentColor(uint32_t color);
void ProcessAnalogOutRecordingStart();
// Output 0..5 starts its waveform `trigger` (0..4) when a plug-in triggers it.
void ProcessAnalogOutExt(int output, int trigger);
