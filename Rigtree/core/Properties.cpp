/*
 * Decides which properties dialog a selection of list rows opens and with what data. ChooseDialog
 * tries the channel kinds first, then the settings identifier ranges, and last the general dialog,
 * so the order of its tests is part of the result. Instrument state is reached only through the
 * PropertiesFacts callbacks, which InstanceFacts binds to the instlib getters.
 */
#include "Rigtree/core/Properties.h"

#include "Rigtree/core/ListContents.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

#include <algorithm>

namespace rigtree {
namespace {

// Channel numbers end at 99998, because the settings identifiers start from 99999.
bool IsChannelId(uint32_t id) { return id >= 1 && id < 100000 - 1; }

// One unreadable channel or settings row makes this false. An empty list would give true, so
// ChooseDialog handles that case first.
bool AllChannelsWith(const std::vector<uint32_t>& ids, uint32_t bit, const PropertiesFacts& facts) {
  return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
    uint32_t caps = 0;
    return IsChannelId(id) && facts.chanCaps(id, caps) && (caps & bit) != 0;
  });
}

bool AllIn(const std::vector<uint32_t>& ids, uint32_t first, uint32_t last) {
  return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return id >= first && id <= last; });
}

std::vector<int> AsInts(const std::vector<uint32_t>& ids) { return {ids.begin(), ids.end()}; }

DialogChoice Message(const char* text) { return {DialogKind::None, {}, 0, "", "", text, {}}; }

DialogChoice OutputChoice(const std::vector<uint32_t>& ids, const PropertiesFacts& facts) {
  DialogChoice choice{DialogKind::AnalogOut, AsInts(ids)};
  bool audio = false, plain = false;
  for (uint32_t id : ids) {
    // A failed read gives -1 and sets neither flag, so it does not affect the title. The title is
    // set only when at least one output is audio.
    const int kind = facts.outputAudio(id);
    audio |= kind == 1;
    plain |= kind == 0;
  }
  if (audio) choice.title = plain ? "Analog/Audio Output Properties" : "Audio Output Properties";
  return choice;
}

// The first channel alone decides between serial and digital input, also for the wording of the
// refusal when several are selected.
DialogChoice InputChoice(const std::vector<uint32_t>& ids, const PropertiesFacts& facts) {
  const bool serial = facts.isSerial(ids.front());
  if (ids.size() > 1)
    return Message(serial ? "Serial I/O Settings can only be set for 1 NSP at a time."
                          : "Digital In Settings can only be set for 1 NSP at a time.");
  return {serial ? DialogKind::Serial : DialogKind::DigIn, {int(ids.front())}};
}

}  // namespace

PropertiesFacts InstanceFacts(std::function<std::string(const char*, const char*)> spikeSortingValue) {
  PropertiesFacts facts;
  facts.chanCaps = [](uint32_t chan, uint32_t& caps) { return qzGetChanCaps(chan, &caps) == 0; };
  facts.isSerial = [](uint32_t chan) { return qzIsChanSerial(chan); };
  facts.outputAudio = [](uint32_t chan) {
    uint32_t caps = 0;
    if (qzGetAoutCaps(chan, &caps, nullptr, nullptr) != 0) return -1;
    return (caps & 0x1) ? 1 : 0;
  };
  facts.spikeSortingValue = std::move(spikeSortingValue);
  return facts;
}

DialogChoice ChooseDialog(const std::vector<uint32_t>& ids, const BrowserSettings& settings,
                          const PropertiesFacts& facts) {
  if (ids.empty()) return Message("Please make a selection first");
  const uint32_t first = ids.front();
  // The first bit shared by the whole selection wins: channels that all have both 0x100 and 0x200
  // open the analog input dialog.
  if (AllChannelsWith(ids, 0x100, facts))
    return {settings.UsesAcqGroups() ? DialogKind::AnalogInAuto : DialogKind::AnalogInManual, AsInts(ids)};
  if (AllChannelsWith(ids, 0x200, facts)) return OutputChoice(ids, facts);
  if (AllChannelsWith(ids, 0x400, facts)) return InputChoice(ids, facts);
  if (AllChannelsWith(ids, 0x800, facts)) return {DialogKind::Pinwriter, AsInts(ids)};
  // Settings rows go by their kind of identifier.
  if (AllIn(ids, kFilterIdBase + 1, kSampleGroupIdBase - 1)) {
    DialogChoice choice{DialogKind::Filter};
    choice.mode = settings.UsesPresetFilters() ? "Meridane" : "Research";
    // Presets count from 0 and filters from 1: identifier 100000 gives 0 with preset filters and
    // 100000 - 99999 = 1 without.
    choice.number = int(first - (settings.UsesPresetFilters() ? 100000 : kFilterIdBase));
    return choice;
  }
  // Identifiers 100100 to 100107 give the numbers 1 to 8; with several rows selected the first one
  // counts.
  if (AllIn(ids, kSampleGroupIdBase, kSampleGroupIdLast))
    return {DialogKind::SampleGroups, {}, int(first - (kSampleGroupIdBase - 1))};
  if (AllIn(ids, kAdaptiveIdBase + 1, kAdaptiveIdBase + 3))
    return {DialogKind::AdaptFilter, {}, int(first - kAdaptiveIdBase)};
  if (AllIn(ids, kAutoThresholdId, kAutoThresholdId)) return {DialogKind::AutoThreshold};
  if (AllIn(ids, kSpikeSortingId, kSpikeSortingId)) {
    DialogChoice choice{DialogKind::SpikeSorting};
    // The values are appended in this order without their names, so the reader of `clustering`
    // depends on it. The fallbacks are used directly when no callback was given.
    for (auto [entry, fallback] : {std::pair{"NbrGroups", "5"}, std::pair{"MergeCentroids", "1.0"},
                                   std::pair{"MinGroupSize", "20"}, std::pair{"OutlierRemoval", "3.0"}})
      choice.clustering.push_back(facts.spikeSortingValue ? facts.spikeSortingValue(entry, fallback) : fallback);
    return choice;
  }
  if (ids.size() == 1 && first == kGlobalSettingsId) return {DialogKind::GlobalSettings};
  if (AllIn(ids, kLncIdBase + 1, kLncIdBase + 3)) {
    if (ids.size() > 1) return Message("LNC Settings can only be set for 1 NSP at a time.");
    return {DialogKind::LncSettings, {}, int(first - kLncIdBase)};
  }
  if (AllIn(ids, kNTrodeIdBase + 1, kNTrodeIdBase + 257)) return {DialogKind::NTrodeGroupings, {}, int(first - kNTrodeIdBase)};
  // Channels of several kinds: the general dialog, on the channels alone.
  std::vector<uint32_t> channels;
  // Settings rows in a mixed selection are dropped here. If no channel remains, a default
  // DialogChoice is returned.
  std::copy_if(ids.begin(), ids.end(), std::back_inserter(channels), IsChannelId);
  if (channels.empty()) return {};
  return {DialogKind::General, AsInts(channels)};
}

}  // namespace rigtree
