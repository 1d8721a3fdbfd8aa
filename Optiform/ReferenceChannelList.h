#pragma once
// The reference-channel lists of the processor-wide filter dialogs: the labels of one
// processor's analog inputs, each row standing for the processor-local channel row + 1
// (the analog inputs are the first channels of a processor).

#include "platform/ui/Controls.h"

#include <cstdint>

namespace optiform {

// Refills the list with the processor's analog inputs (item data: the system-wide
// channel), keeps the selected row and lets the list drop as wide as its widest label.
void FillReferenceChannels(CComboBox& list, uint32_t proc);

}  // namespace optiform
