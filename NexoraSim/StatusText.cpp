/*
 * Builds the status line's wording from the instruments that are running. StatusTextFor collects
 * their channel counts from shared buffers, and ComposeStatusText turns plain values into text
 * without touching those buffers.
 */
#include "NexoraSim/StatusText.h"

#include "instlib/qzLib.h"
#include "platform/kernel/Atomics.h"

#include <cstdio>

namespace nexora {

namespace {

constexpr uint32_t kNspChannels = 28;

// Replaces the first "Running" only; 7 is the length of that word, and the text around it stays.
std::string ReplaceRunning(const std::string& text, const std::string& with) {
  const size_t at = text.find("Running");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + with + text.substr(at + 7);
}

}  // namespace

std::string ComposeStatusText(const std::string& text, bool multiInstrument,
                              const std::vector<uint32_t>& runningChanCounts, uint32_t openedInstruments) {
  if (text.find("Running") == std::string::npos) return text;
  char buffer[64];
  if (multiInstrument) {
    bool nsp = false;
    int hubs = 0;
    for (uint32_t count : runningChanCounts) {
      // Only the first count of 28 is the NSP; a second one is a hub. Counts of 28, 128 and 128
      // give "Running Zephon NSP+2 Hubs".
      if (count == kNspChannels && !nsp) nsp = true;
      else ++hubs;
    }
    if (!nsp) std::snprintf(buffer, sizeof buffer, "Running Zephon %d Hubs", hubs);
    else if (hubs > 0) std::snprintf(buffer, sizeof buffer, "Running Zephon NSP+%d Hubs", hubs);
    else std::snprintf(buffer, sizeof buffer, "Running Zephon NSP");
    return ReplaceRunning(text, buffer);
  }
  // 0 is reworded too, as "Running 0 NSP's".
  if (openedInstruments != 1) {
    std::snprintf(buffer, sizeof buffer, "Running %d NSP's", int(openedInstruments));
    return ReplaceRunning(text, buffer);
  }
  return text;
}

std::string StatusTextFor(const std::string& text, unsigned instance, uint32_t openedInstruments) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  const qzCFGBUFF* cfg = qzGetCfgBuffer(instance);
  if (!status || !cfg) return text;
  std::vector<uint32_t> counts;
  // A running instrument without a processor record adds a count of 0 and so passes for a hub.
  for (uint32_t k = 0; k < qzMAX_INSTRUMENTS; ++k)
    if (platform::LoadAcquire(&status->instrumentState[k]) == qzINSTRUMENT_RUNNING)
      counts.push_back(qzIsRecordPresent(cfg->procinfo[k]) ? cfg->procinfo[k].chancount : 0);
  return ComposeStatusText(text, qzIsMultiInstrument(status), counts, openedInstruments);
}

}  // namespace nexora
