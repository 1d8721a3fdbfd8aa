#include "Oscilloscope/core/ScopeLayout.h"

namespace oscilloscope {

int ScopeDisplayWidth(int, int, int) { return kScopeDisplayMinSize; }
int ScopeDisplayHeight(int, int) { return kScopeDisplayMinSize; }
ScopeLayout ComputeScopeLayout(const ScopeLayoutTemplate&, int, int) { return {}; }
ScopeTimeBase ComputeTimeBase(float, int) { return {}; }
float ScaleDelayToTimeBase(float delayMs, float, float) { return delayMs; }
std::array<std::string, kScopeLabelCount> VerticalLabelTexts(float, int, int, float) { return {}; }
std::array<std::string, kScopeLabelCount> LiveTimeLabelTexts(float) { return {}; }
std::array<std::string, kScopeLabelCount> HistoryTimeLabelTexts(float, int) { return {}; }
std::string ValueLabelText(float) { return {}; }
ScopeCursorTexts CursorTexts(const ScopeCursorInput&, int, int) { return {}; }

}  // namespace oscilloscope
