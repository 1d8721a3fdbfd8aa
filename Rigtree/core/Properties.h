#pragma once
// Which shared dialog the Properties command opens for the selected rows, with its
// arguments, or which refusal it shows instead.

#include "Rigtree/core/BrowserSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rigtree {

enum class DialogKind : uint8_t {
  None,  // a message only
  AnalogInAuto, AnalogInManual, AnalogOut, Serial, DigIn, Pinwriter, Filter, SampleGroups, AdaptFilter,
  AutoThreshold, SpikeSorting, GlobalSettings, LncSettings, NTrodeGroupings, General,
};

struct DialogChoice {
  DialogKind kind = DialogKind::None;
  std::vector<int> channels;   // the identifiers handed to a channel dialog
  int number = 0;              // filter, group, processor or n-trode
  std::string mode;            // the filter dialog's "Meridane" or "Research"
  std::string title;           // the output dialog's title; "" keeps its own
  std::string message;         // a refusal or "Please make a selection first"
  std::vector<std::string> clustering;  // the spike sorting dialog's four texts
};

// What the choice reads of the instance and the shared settings.
struct PropertiesFacts {
  std::function<bool(uint32_t chan, uint32_t& caps)> chanCaps;
  std::function<bool(uint32_t chan)> isSerial;
  // 1 audio, 0 not audio, -1 unreadable.
  std::function<int(uint32_t chan)> outputAudio;
  // A value of the shared "SpikeSorting" section, or the default.
  std::function<std::string(const char* entry, const char* fallback)> spikeSortingValue;
};

// The instance reads of the program (getters with instance 0, the global profile).
PropertiesFacts InstanceFacts(std::function<std::string(const char*, const char*)> spikeSortingValue);

DialogChoice ChooseDialog(const std::vector<uint32_t>& ids, const BrowserSettings& settings,
                          const PropertiesFacts& facts);

}  // namespace rigtree
