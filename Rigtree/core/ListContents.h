#pragma once
// What a list fill produces: its columns and rows, each row with its text, icon and
// identifier (a channel's global number, or a settings identifier from 100000 on).

#include <cstdint>
#include <string>
#include <vector>

namespace rigtree {

// Row icons by their resource numbers.
enum RowIcon : int {
  kIconAnalogOut = 133, kIconUnused = 160,
  kIconSpikeCont = 151, kIconSpikeContNTrode = 175, kIconContOnly = 153, kIconContOnlyNTrode = 173,
  kIconSpikeOnly = 155, kIconSpikeOnlyNTrode = 174, kIconStreamsOff = 157, kIconStreamsOffNTrode = 176,
  kIconDigitalIn = 137, kIconDigitalInOff = 165, kIconDigitalOut = 147, kIconFilter = 141, kIconAdaptive = 167,
  kIconAudio = 135, kIconAudioOff = 166, kIconSampleGroup = 143, kIconSorting = 168, kIconGlobal = 169,
  kIconLnc = 178, kIconNTrodeSites = 172, kIconNTrodeEmpty = 171,
};
// The icons in the order the image lists load them (one index serves both lists).
inline constexpr int kRowIconOrder[] = {133, 160, 151, 175, 153, 173, 155, 174, 157, 176, 137, 165,
                                        147, 141, 167, 135, 166, 143, 168, 169, 178, 172, 171};

// Settings row identifiers.
constexpr uint32_t kFilterIdBase = 99999;       // + filter or preset number
constexpr uint32_t kSampleGroupIdBase = 100100;  // + row index
constexpr uint32_t kSampleGroupIdLast = 100107;
constexpr uint32_t kAdaptiveIdBase = 100199;     // + processor
constexpr uint32_t kSpikeSortingId = 100300;
constexpr uint32_t kGlobalSettingsId = 100400;
constexpr uint32_t kLncIdBase = 100499;          // + processor
constexpr uint32_t kAutoThresholdId = 100700;
constexpr uint32_t kNTrodeIdBase = 100799;       // + n-trode number
constexpr uint32_t kFirstSettingsId = 100000 - 1;

struct ListRow {
  std::string text;
  int icon = 0;
  uint32_t id = 0;
  std::vector<std::string> cells;  // columns 1, 2, ...
};

struct ListContents {
  bool settings = false;
  std::vector<std::string> columns;
  std::vector<ListRow> rows;
  // False when the fill stopped early: no column sizing and no selection restore.
  bool complete = true;
  // Channel lists sorted again by the sort column after the fill.
  bool sortAgain = false;
};

}  // namespace rigtree
