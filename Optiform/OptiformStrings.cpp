/*
 * Turns a command number into its English display text through one constant map.
 */
#include "Optiform/OptiformStrings.h"

#include "Optiform/OptiformResource.h"

#include <map>

namespace optiform {

CString LibraryString(UINT id) {
  // Built on the first call and kept until the process ends. The string literals it points to live
  // as long, so the stored pointers stay valid.
  static const std::map<UINT, const char*> kStrings = {
      {ID_NTRODE_SELECTION, "N-Trode Selection"},
      {ID_NEXT, "Next"},
      {ID_BACK, "Back"},
      {ID_VIEW_CONTINUOUS, "View Continuous"},
      {ID_VIEW_CLASSIFICATION, "View Classification"},
      {ID_NTRODE_PROPERTIES, "N-Trode Properties..."},
      {ID_CHANNEL_PROPERTIES, "Channel Properties..."},
      {ID_VIEW_PROPERTIES, "View Properties"},
      {ID_LEVEL_OF_CRITICALITY, "Level of Criticality..."},
      {ID_HIDE_CONTINUOUS, "Hide Continuous"},
      {ID_HIDE_PROPERTIES, "Hide Properties"},
      {ID_HIDE_CLASSIFICATION, "Hide Classification"},
      {ID_VIEW_TOOLTIP, "View Tool Tip"},
      {ID_HIDE_TOOLTIP, "Hide Tooltip"},
      {ID_BROADCAST, "Send Channel Selections to All PCs on Instrument Network"},
      {ID_PERSIST, "Persist Spikes"},
  };
  // find leaves the map unchanged for an unknown number; ID_NEXT_KEY, for instance, has no entry
  // and gives the empty string.
  const auto found = kStrings.find(id);
  return found == kStrings.end() ? CString() : CString(found->second);
}

}  // namespace optiform
