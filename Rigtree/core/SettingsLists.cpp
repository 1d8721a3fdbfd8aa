/*
 * Builds the contents of the settings lists from what the instrument library's getters report at
 * the moment of the call; nothing is cached between calls. Each public function starts from
 * Settings(), then adds rows made of a text, an icon, an identifier and cells. The row text fills
 * the first column, so a complete row has one cell fewer than the list has columns. Where a getter
 * fails, some lists keep the row with no cells and others leave the row out.
 */
#include "Rigtree/core/SettingsLists.h"

#include "Rigtree/core/CellText.h"
#include "Rigtree/core/Instrument.h"
#include "Rigtree/core/TextFields.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rigtree {
namespace {

// The settings flag is set even when the columns are empty, so a list returned because no
// processor runs still counts as a settings list.
ListContents Settings(std::vector<std::string> columns) {
  ListContents list;
  list.settings = true;
  list.columns = std::move(columns);
  return list;
}

// The label of local channel `local` of a running processor; "" for none (0) or a
// channel outside the processor.
std::string LocalChanLabel(const ProcessorInfo& proc, uint32_t local) {
  // Local numbers start at 1. The upper limit keeps a number beyond this processor from picking up
  // the label of a channel on the next one.
  if (local == 0 || local > proc.chanCount) return "";
  return ChanLabel(proc.base + local);
}

// Gives six cells in the column order of FiltersList, or no cells at all when the filter number is
// 0 or its description cannot be read.
std::vector<std::string> FilterCells(uint32_t proc, uint32_t filter) {
  qzFILTDESC d{};
  if (filter == 0 || qzGetFilterDesc(proc, filter, &d) != 0) return {};
  return {FilterTypeText(d.hptype), CornerText(d.hpfreq), NumberOrEmpty(d.hporder),
          FilterTypeText(d.lptype), CornerText(d.lpfreq), NumberOrEmpty(d.lporder)};
}

}  // namespace

std::vector<std::string> GlobalSettingsCells() {
  uint32_t length = 0, pretrigger = 0, sysfreq = 0;
  if (qzGetSpikeLength(&length, &pretrigger, &sysfreq) != 0) return {};
  // The getter hands out the length first, but the pretrigger goes first here to stand under
  // "Spike Offset", ahead of "Spike Width".
  return {Format("%u", pretrigger), Format("%u", length), Format("%u", sysfreq)};
}

ListContents GlobalSettingsList() {
  ListContents list = Settings({"Option", "Spike Offset", "Spike Width", "System Sample Rate"});
  list.rows.push_back({"Global Settings", kIconGlobal, kGlobalSettingsId, GlobalSettingsCells()});
  return list;
}

ListContents LncSettingsList() {
  const Processors procs = Processors::Read();
  if (!procs.AnyRunning()) return Settings({});
  ListContents list = Settings({"Option", "Processor", "Line Frequency", "LNC Reference Channel"});
  for (uint32_t p = 1; p <= 3; ++p) {
    if (!procs[p].running) continue;
    // The row is made before the read, so a running processor whose parameters cannot be read
    // still shows up, without cells.
    ListRow row{"LNC Settings", kIconLnc, kLncIdBase + p, {}};
    uint32_t frequency = 0, reference = 0, mode = 0;
    if (qzGetLncParameters(p, &frequency, &reference, &mode) == 0)
      row.cells = {Format("Proc %u", p), Format("%u", frequency), LocalChanLabel(procs[p], reference)};
    list.rows.push_back(std::move(row));
  }
  return list;
}

ListContents FiltersList(const BrowserSettings& settings) {
  const Processors procs = Processors::Read();
  // The first running processor stands for the whole rig: the filter descriptions of the others
  // are not consulted.
  const uint32_t p = procs.FirstRunning();
  if (p == 0) return Settings({});
  ListContents list = Settings({"Filter", "High-pass Filter Type", "HP Corner Freq", "HP Filter Order",
                                "Low-pass Filter Type", "LP Corner Freq", "LP Filter Order"});
  if (settings.UsesPresetFilters()) {
    // Each preset row describes the preset's own filter (preset 6 has none).
    for (uint32_t j = 1; j <= 8; ++j)
      list.rows.push_back({qzGetSamplingPresetLabel(j), kIconFilter, kFilterIdBase + j,
                           FilterCells(p, qzGetSamplingPresetFilter(j))});
    return list;
  }
  // Filter numbers start at 1, as 0 stands for no filter. An unreadable one is left out and the
  // loop goes on.
  for (uint32_t j = 1; j <= procs[p].filterCount; ++j) {
    qzFILTDESC d{};
    if (qzGetFilterDesc(p, j, &d) != 0) continue;
    // The identifier names the filter itself, so a missing filter shifts no later row.
    list.rows.push_back({Label16(d.label), kIconFilter, kFilterIdBase + j, FilterCells(p, j)});
  }
  return list;
}

ListContents SamplingList() {
  const Processors procs = Processors::Read();
  const uint32_t first = procs.FirstRunning();
  if (first == 0) return Settings({});
  ListContents list = Settings({"Sample Group", "Signal type", "Ch list"});
  constexpr uint32_t kShown = 10;
  for (uint32_t g = 1; g <= procs[first].groupCount; ++g) {
    char label[17] = {};
    // The first running processor decides which groups are listed and under what name; a group it
    // cannot report is skipped even if another processor has it.
    if (qzGetSampleGroupInfo(first, g, label, nullptr, nullptr) != 0) continue;
    const std::string text = Label16(label);
    if (text.empty() || text == "raw") continue;
    bool anyHas = false;
    uint32_t total = 0, shown = 0;
    std::string channels;
    for (uint32_t p = 1; p <= 3; ++p) {
      uint32_t length = 0;
      if (!procs[p].running || qzGetSampleGroupInfo(p, g, nullptr, nullptr, &length) != 0) continue;
      // Set before the length is looked at, so a group that exists but holds no channels still
      // gets its signal type, with an empty channel list.
      anyHas = true;
      if (length == 0) continue;
      // Counts the channels that are not printed too, which is how the dots below know that
      // something was cut.
      total += length;
      uint16_t entries[qzMAX_GROUP_CHANS] = {};
      uint32_t listed = 0;
      if (qzGetSampleGroupList(p, g, &listed, entries) != 0) continue;
      // The limit of ten runs across all processors, since shown is not reset between them. With 7
      // channels on processor 1 and 5 on processor 2, the second adds 3 names and total reaches
      // 12.
      for (uint32_t i = 0; i < std::min(listed, qzMAX_GROUP_CHANS) && shown < kShown; ++i, ++shown)
        channels += ChanLabel(qzGetSystemChan(p, entries[i])) + ", ";
    }
    // Drops the final ", " before the dots are added; the size test covers a group whose channel
    // lists could not be read.
    if (total != 0 && channels.size() >= 2) channels.resize(channels.size() - 2);
    if (total > kShown) channels += "...";
    // The identifier follows the row position, not the group number, so a skipped group shifts the
    // identifiers of the rows after it: the third row gets base + 2 whatever its group.
    const uint32_t k = uint32_t(list.rows.size());
    list.rows.push_back({text, kIconSampleGroup, kSampleGroupIdBase + k, {anyHas ? "continuous analog" : "", channels}});
  }
  return list;
}

ListContents AutoThresholdList() {
  ListContents list = Settings({"Option", "Threshold Multiplier"});
  ListRow row{"Auto Threshold", kIconSorting, kAutoThresholdId, {}};
  uint32_t threshold = 0, multiplier = 0;
  if (qzGetSSDetect(&threshold, &multiplier) == 0) {
    float value = 0;
    // The getter delivers the threshold as the bit pattern of a float in an integer. Copying the
    // bytes recovers 4.5, where a numeric conversion would give a huge value.
    std::memcpy(&value, &threshold, sizeof value);
    row.cells = {Format("%.2f", double(value))};
  }
  list.rows.push_back(std::move(row));
  return list;
}

ListContents SpikeSortingList() {
  ListContents list = Settings({"Option", "Sorting Method", "Max Simul Channels", "Refractory Period (samples)"});
  ListRow row{"Spike Sorting", kIconSorting, kSpikeSortingId, {}};
  uint32_t maxSimul = 0, refractory = 0, update = 0, algorithm = 0, mode = 0, unused[9] = {};
  // Both reads must succeed before any cell is filled, because the cells mix values from the two.
  // The unused array only receives outputs this list does not show.
  if (qzGetSSArtifReject(&maxSimul, &refractory) == 0 &&
      qzGetSSStatistics(&update, &algorithm, &mode, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4],
                        &unused[5], &unused[6], &unused[7], &unused[8]) == 0)
    row.cells = {SortingMethodText(algorithm), Format("%u", maxSimul), Format("%u", refractory)};
  list.rows.push_back(std::move(row));
  return list;
}

ListContents AdaptiveFilteringList() {
  const Processors procs = Processors::Read();
  if (!procs.AnyRunning()) return Settings({});
  ListContents list = Settings({"Type", "Processor", "Mode", "Reference1", "Reference2", "Learning Rate"});
  for (uint32_t p = 1; p <= 3; ++p) {
    if (!procs[p].running) continue;
    ListRow row{"2-Channel", kIconAdaptive, kAdaptiveIdBase + p, {}};
    uint32_t mode = 0, rateBits = 0, ref1 = 0, ref2 = 0;
    if (qzGetAdaptFilter(p, &mode, &rateBits, &ref1, &ref2) == 0) {
      float rate = 0;
      std::memcpy(&rate, &rateBits, sizeof rate);
      // Two equal references count as one channel. The text is used in modes 1 and 2 only; a mode
      // above 2 leaves the cell empty.
      const char* chans = ref1 == ref2 ? "1 Chan" : "2 Chan";
      std::string modeText = mode == 0 ? "Disabled" : mode == 1 ? chans : mode == 2 ? std::string(chans) + " Spike data" : "";
      row.cells = {Format("Proc %u", p), modeText, LocalChanLabel(procs[p], ref1), LocalChanLabel(procs[p], ref2),
                   Format("%.2e", double(rate))};
    }
    list.rows.push_back(std::move(row));
  }
  return list;
}

ListContents NTrodeGroupsList() {
  const Processors procs = Processors::Read();
  ListContents list = Settings({"N-Trode #", "# of Sites", "Site Names"});
  for (uint32_t n = 1; n <= qzMAX_NTRODES; ++n) {
    char label[17] = {};
    uint16_t sites = 0, chans[4] = {};
    // A label is what marks an n-trode as present in the list, so one with an empty label is
    // skipped even when it has sites.
    if (qzGetNTrodeInfo(n, label, nullptr, &sites, chans, nullptr) != 0 || Label16(label).empty()) continue;
    const uint32_t proc = qzGetNTrodeProc(n);
    if (proc >= 1 && proc <= 3 && procs[proc].readable && procs[proc].chanCount == 28) continue;
    // Sites count from the first channel of their processor, counting every processor
    // before it, present or not.
    uint32_t offset = 0;
    // With 8 channels on processor 1, site 0 of processor 2 becomes system channel 0 + 1 + 8 = 9.
    for (uint32_t p = 1; p < proc && p <= 3; ++p) offset += procs[p].chanCount;
    // chans holds four entries, so a larger site count must not drive the loop or the printed
    // number.
    const uint32_t used = std::min<uint32_t>(sites, 4);
    if (used == 0) {
      list.rows.push_back({Label16(label), kIconNTrodeEmpty, kNTrodeIdBase + n, {}});
      continue;
    }
    std::string names;
    for (uint32_t i = 0; i < used; ++i) names += (i ? ", " : "") + ChanLabel(chans[i] + 1 + offset);
    list.rows.push_back({Label16(label), kIconNTrodeSites, kNTrodeIdBase + n, {Format("%u", used), names}});
  }
  return list;
}

}  // namespace rigtree
