#pragma once
// The four digital outputs: manual levels, square waves locked to the sample clock,
// triggered pulses and spike monitor pulses.

#include "instlib/qzPacket.h"

#include <cstdint>

struct NspSampleRecord;

constexpr int NSP_DOUT_OUTPUTS = 4;

// Output k (0..3): with `monitor` the monitored lane in `value` (UINT32_MAX for none); else
// timed or triggered lengths ((high << 16) | low, in samples) or 0 for no source, the phase
// offset and the trigger.
void SetDigitalOutput(int output, bool monitor, uint32_t value, int32_t offset, uint32_t trigType,
                      uint32_t trigChan, uint32_t trigValue);
// The levels of the four outputs ORed into the record's digital-output word.
void ProcessDigitalOutputs(NspSampleRecord* record);
// A spike of `unit` on `lane` starting at record `start`: monitor pulses of a spike length.
void ProcessDigitalOutputSpike(uint32_t start, int lane, int unit);
void ProcessPktSetDout(const qzPKT_HEADER* request);

// Triggers that arm the triggered outputs.
void ProcessDigitalOutDinpRedge(uint32_t bits);
void ProcessDigitalOutDinpFedge(uint32_t bits);
void ProcessDigitalOutSpikeUnit(int lane, int unit);
void ProcessDigitalOutNM(uint32_t value);
void ProcessDigitalOutRecordingStart();
// Output 0..3 triggered by a plug-in.
void ProcessDigitalOutExt(int output);

// Whether output k's trigger is armed (for tests).
bool DigitalOutArmed(int output);
