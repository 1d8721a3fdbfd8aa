/*
 * Answers what a processor offers by asking the instrument library on each call; nothing is kept
 * between calls. A failed read becomes zero, false, an empty label or a left-out row instead of an
 * error. FillFilterList stores filter numbers as item data, and RowOfItemData and SelectedItemData
 * convert between such numbers and rows, so a caller need not take one for the other.
 */
#include "Optiform/ProcessorLists.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstring>

namespace optiform {

namespace {

// A failed read gives an all-zero record, so the counts taken from it are 0 and loops over them do
// nothing.
qzPKT_PROCINFO ProcInfo(uint32_t proc) {
  // The getter hands over the record from its identification code on.
  qzPKT_PROCINFO info{};
  if (qzGetProcInfo(proc, reinterpret_cast<uint8_t*>(&info) + offsetof(qzPKT_PROCINFO, idcode)) != 0)
    std::memset(&info, 0, sizeof info);
  return info;
}

template <typename List>
int FindItemData(const List& list, uint32_t value) {
  // The first matching row wins if several carry the value.
  for (int row = 0; row < list.GetCount(); ++row)
    if (list.GetItemData(row) == value) return row;
  return -1;
}

}  // namespace

uint32_t ChannelTotal() {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  return status ? std::min<uint32_t>(qzReadChanCounts(status).total, qzMAX_CHANS) : 0;
}

bool RawStreamLocked() {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(0);
  return status && (qzGetSystemFlags(status) & 1u);
}

uint32_t FirstRunningProcessor() {
  for (uint32_t proc = 1; proc <= 3; ++proc)
    if (qzGetInstrumentState(proc) == qzINSTRUMENT_RUNNING) return proc;
  return 0;
}

// Counts are held to what the configuration image can hold.
uint32_t FilterCountOf(uint32_t proc) { return std::min(ProcInfo(proc).filtcount, qzMAX_FILTERS); }
uint32_t ChannelCountOf(uint32_t proc) { return std::min(ProcInfo(proc).chancount, qzMAX_CHANS); }
uint32_t GroupCountOf(uint32_t proc) { return std::min(ProcInfo(proc).groupcount, qzMAX_GROUPS); }

std::string GroupLabel(uint32_t proc, uint32_t group) {
  char label[16] = {};
  if (qzGetSampleGroupInfo(proc, group, label, nullptr, nullptr) != 0) return {};
  // A label that fills all 16 bytes has no terminating zero, so the array size bounds the length.
  return std::string(label, strnlen(label, sizeof label));
}

bool IsFullRateLabel(const std::string& label) { return label.find("30 kS/s") != std::string::npos; }

void FillFilterList(CComboBox& list, uint32_t proc) {
  list.ResetContent();
  list.SetItemData(list.AddString("<none>"), 0);
  const uint32_t count = FilterCountOf(proc);
  for (uint32_t filter = 1; filter <= count; ++filter) {
    qzFILTDESC desc{};
    // With three filters of which the second cannot be read, the rows carry 0, 1 and 3.
    if (qzGetFilterDesc(proc, filter, &desc) != 0) continue;
    const std::string label(desc.label, strnlen(desc.label, sizeof desc.label));
    list.SetItemData(list.AddString(label.c_str()), filter);
  }
}

int RowOfItemData(const CComboBox& list, uint32_t value) { return FindItemData(list, value); }
int RowOfItemData(const CListBox& list, uint32_t value) { return FindItemData(list, value); }

uint32_t SelectedItemData(const CComboBox& list, uint32_t fallback) {
  const int row = list.GetCurSel();
  return row < 0 ? fallback : uint32_t(list.GetItemData(row));
}

}  // namespace optiform
