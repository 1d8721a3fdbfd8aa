#pragma once
// The serial input: character events and the clock handshake between processors.

#include <cstdint>

struct NspSampleRecord;

// Switches serial events; returns the stored options (options AND 0x20).
uint32_t SetSerialInputOptions(uint32_t options);
// The serial event of the record, then the clock handshake.
void ProcessSerialInputData(NspSampleRecord* record, uint64_t clock);
// The serial event of the record alone.
void SendSerialInputEvent(const NspSampleRecord* record);
// One step of the clock handshake: the periodic character into the record's serial-output
// word, then the answer to a received character.
void Synchronize(NspSampleRecord* record);
// The handshake back to its start (hard reset).
void ClearSerialSynchState();
// The handshake's state (for tests): 0 idle, 1..3 answering side, 10..12 calling side.
uint32_t SerialSyncState();
