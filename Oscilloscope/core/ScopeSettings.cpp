#include "Oscilloscope/core/ScopeSettings.h"

namespace oscilloscope {

ScopeMarkerPositions StartupTimePositions(int) { return {}; }
ScopeMarkerPositions StartupFreqPositions(int) { return {}; }
ScopeSettings StartupScopeSettings(int) { return {}; }
void ClampScopeSettings(ScopeSettings&) {}

}  // namespace oscilloscope
