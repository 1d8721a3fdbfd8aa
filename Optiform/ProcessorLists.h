#pragma once
// What the channel dialogs list of the running processor: its digital filters and sample
// groups. Every list row carries the filter or group number as item data, because rows
// whose description cannot be read are left out and the row number alone would name the
// wrong one.

#include "platform/ui/Controls.h"

#include <cstdint>
#include <string>

namespace optiform {

// The status buffer's channel total, held to the channels an instance can have.
uint32_t ChannelTotal();
// Whether bit 0 of the status buffer's system flags is set (the raw stream is locked).
bool RawStreamLocked();
// The first processor 1 to 3 whose instrument runs; 0 when none does.
uint32_t FirstRunningProcessor();
uint32_t FilterCountOf(uint32_t proc);
// The processor's channel count, held to what an instance can have (0 when unreadable).
uint32_t ChannelCountOf(uint32_t proc);
uint32_t GroupCountOf(uint32_t proc);
// The sample group's label, "" when it cannot be read.
std::string GroupLabel(uint32_t proc, uint32_t group);
// Whether a sample group's label names the full-rate group.
bool IsFullRateLabel(const std::string& label);

// "<none>" (0) and each filter of the processor whose description can be read.
void FillFilterList(CComboBox& list, uint32_t proc);

// The row whose item data equals `value`, -1 when none.
int RowOfItemData(const CComboBox& list, uint32_t value);
int RowOfItemData(const CListBox& list, uint32_t value);
// The item data of the selected row, or `fallback` when nothing is selected.
uint32_t SelectedItemData(const CComboBox& list, uint32_t fallback);

}  // namespace optiform
