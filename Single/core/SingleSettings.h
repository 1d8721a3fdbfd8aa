#pragma once
// Single's view settings in its profile, per instance ("Window" and "Settings", each with
// "\Instance<N>" for instances 1 to 3), and the rectangle a workspace gives the window.
// The window's own place ("Show", "Left" ... "Bottom") is kept by the shared window-place
// helpers in the same "Window" section.

#include "instlib/app/OvoProfile.h"

#include <cstdint>
#include <optional>

namespace single {

struct SingleSettings {
  uint32_t unitFlags = 0;   // view flags 0x4 (Define All) and 0x8..0x80 (units 1..5)
  int selectedUnit = -1;    // the last unit with a saved Define state
  int sort = 0;             // the classification part shown
  int continuous = 1;       // the continuous part shown
  int zoom = 3;
  int persist = 1;
  int toolTip = 1;
  int channel = 0;
};

SingleSettings LoadSingleSettings(unsigned instance);
// Writes the "Window" unit values from the view flags and the rest as they are.
void SaveSingleSettings(unsigned instance, const SingleSettings& settings);

struct WorkspaceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The rectangle of global workspace `number` ("Workspace\WorkspaceNN"), when it is valid.
std::optional<WorkspaceRect> ReadWorkspaceRect(const COvoProfile& profile, int number);

}  // namespace single
