#pragma once
// The four digital outputs.

#include "instlib/qzPacket.h"

#include <cstdint>

struct NspSampleRecord;

// Output k (0..3): with `monitor` the monitored lane in `value`; else timed or triggered
// lengths ((high << 16) | low) or 0 for no source, the phase offset and the trigger.
void SetDigitalOutput(int output, bool monitor, uint32_t value, int32_t offset, uint32_t trigType,
                      uint32_t trigChan, uint32_t trigValue);
void ProcessDigitalOutputs(NspSampleRecord* record);
void ProcessPktSetDout(const qzPKT_HEADER* request);
void ProcessDigitalOutNM(uint32_t value);
void ProcessDigitalOutRecordingStart();
// Output 0..3 triggered by a plug-in.
void ProcessDigitalOutExt(int output);
