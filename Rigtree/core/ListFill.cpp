/*
 * Sends a tree value to the function that builds its list. The value is passed on where one
 * builder serves several kinds, and the settings go only to the builders whose result depends on
 * them. An unknown value gives a default ListContents: no columns, no rows and still marked
 * complete.
 */
#include "Rigtree/core/ListFill.h"

#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/core/ChannelLists.h"
#include "Rigtree/core/SettingsLists.h"

namespace rigtree {

ListContents BuildList(int value, const BrowserSettings& settings) {
  switch (value) {
    case kAllAnalogIn:
    case kFrontEnd:
    case kOtherAnalogIn: return AnalogInputList(value, settings);
    case kAllOutputs:
    case kAnalogOut:
    case kAudio: return OutputList(value);
    case kDigitalIn: return DigitalInputList();
    case kDigitalOut: return DigitalOutputList();
    case kSerial: return SerialList();
    case kGlobalSettings: return GlobalSettingsList();
    case kLncSettings: return LncSettingsList();
    case kFilters: return FiltersList(settings);
    case kSampling: return SamplingList();
    case kAdaptiveFiltering: return AdaptiveFilteringList();
    case kNTrodeGroups: return NTrodeGroupsList();
    case kAutoThresholding: return AutoThresholdList();
    case kSpikeSorting: return SpikeSortingList();
    default: return {};
  }
}

}  // namespace rigtree
