/*
 * Takes a snapshot of the three processors and reads channel labels and locations through the
 * instlib getters. Running processors occupy consecutive blocks of global numbers, which Read()
 * lays out and RunningProcOf() searches. The snapshot does not follow later changes, so it has to
 * be read again to see them.
 */
#include "Rigtree/core/Instrument.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecords.h"
#include "instlib/qzStatusBuffer.h"

#include <cstdio>
#include <cstring>

namespace rigtree {

Processors Processors::Read() {
  Processors all;
  uint32_t base = 0;
  for (uint32_t p = 1; p <= 3; ++p) {
    ProcessorInfo& info = all.proc[p - 1];
    qzPKT_PROCINFO record{};
    info.readable = qzGetProcInfo(p, &record.idcode) == 0;
    if (info.readable) {
      info.chanCount = record.chancount;
      info.groupCount = record.groupcount;
      info.filterCount = record.filtcount;
    }
    info.running = qzGetInstrumentState(p) == qzINSTRUMENT_RUNNING;
    // Only running processors move the base on. With 128 channels on processor 1, processor 2
    // stopped and processor 3 running, the bases are 0, 128 and 128.
    info.base = base;
    if (info.running) base += info.chanCount;
  }
  return all;
}

uint32_t Processors::FirstRunning() const {
  for (uint32_t p = 1; p <= 3; ++p)
    if (proc[p - 1].running) return p;
  return 0;
}

uint32_t Processors::RunningProcOf(uint32_t id) const {
  for (uint32_t p = 1; p <= 3; ++p) {
    const ProcessorInfo& info = proc[p - 1];
    // Testing id > base first keeps the unsigned subtraction from wrapping. In that example id 128
    // belongs to processor 1 and 129 to processor 3.
    if (info.running && id > info.base && id - info.base <= info.chanCount) return p;
  }
  return 0;
}

bool ReadChanLabel(uint32_t chan, std::string& label) {
  char text[17] = {};
  if (qzGetChanLabel(chan, text, nullptr, nullptr) != 0) return false;
  label.assign(text, strnlen(text, 16));
  return true;
}

std::string ChanLabel(uint32_t chan) {
  std::string label;
  return ReadChanLabel(chan, label) ? label : std::string();
}

std::string FormatLocation(uint32_t chan) {
  uint32_t proc = 0, bank = 0, term = 0;
  char bankLabel[16];
  if (qzGetChanLocation(chan, &proc, &bank, bankLabel, &term) != 0) return "";
  char text[48];
  std::snprintf(text, sizeof text, "Bank %u, Pin %u", bank, term);
  return text;
}

uint32_t TotalChannels() {
  const uint32_t total = qzGetTotalChanCount();
  // The cap bounds the channel loops of the lists, which run up to and including this number.
  return total < qzMAX_CHANS ? total : qzMAX_CHANS;
}

}  // namespace rigtree
