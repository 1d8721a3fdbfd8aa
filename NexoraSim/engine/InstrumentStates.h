#pragma once
// The instrument states (qzINSTRUMENT_*) of one instance's status buffer. The pump writes
// them on its thread and the window reads them on its own, so every access is atomic;
// the library's instance-free state functions only know instance 0.

#include <cstdint>

namespace nexora {

// qzINSTRUMENT_ABSENT when the instance is not open.
uint32_t InstrumentState(unsigned instance, uint32_t instrument);
void SetInstrumentState(unsigned instance, uint32_t instrument, uint32_t state);
bool IsInstrumentRunning(unsigned instance, uint32_t instrument);
uint32_t CountRunningInstruments(unsigned instance);

}  // namespace nexora
