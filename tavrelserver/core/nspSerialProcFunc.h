#pragma once
// The serial input: character events and the clock handshake between processors.

#include <cstdint>

struct NspSampleRecord;

// Switches serial events; returns the stored options (options AND 0x20).
uint32_t SetSerialInputOptions(uint32_t options);
void ProcessSerialInputData(NspSampleRecord* record, uint64_t clock);
