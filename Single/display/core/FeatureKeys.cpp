/*
 * Maps a key code to an action and, for digits, a value, without keeping state. Plus and minus are
 * matched first, then the remaining keypad keys are turned away, then the main keys are looked up.
 */
#include "Single/display/core/FeatureKeys.h"

#include <QtCore/qnamespace.h>

namespace display {

FeatureKeyBinding BindFeatureKey(int key, bool keypad) {
  using K = FeatureKey;
  switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return {K::kGrowPoints};
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return {K::kShrinkPoints};
    default:
      break;
  }
  // This must follow the first switch, or the keypad's plus and minus would stop resizing points.
  if (keypad) return {};
  if (key >= Qt::Key_1 && key <= Qt::Key_5) return {K::kDefineUnit, key - Qt::Key_0};
  // The value is an index into kOrbitSpeeds: key 8 gives 2, which is 0.07 radians per tick.
  if (key >= Qt::Key_6 && key <= Qt::Key_9) return {K::kOrbitSpeed, key - Qt::Key_6};
  switch (key) {
    case Qt::Key_Space: return {K::kResetOrLookAt};
    case Qt::Key_Delete: return {K::kDeleteUnit};
    case Qt::Key_0: return {K::kSelectNoise};
    case Qt::Key_A: return {K::kToggleOrbit};
    case Qt::Key_B: return {K::kToggleBoundaries};
    case Qt::Key_C: return {K::kToggleSecondOverlay};
    case Qt::Key_D: return {K::kToggleHiddenGate};
    case Qt::Key_E: return {K::kToolRotate};
    case Qt::Key_F: return {K::kLookAtBoundary};
    case Qt::Key_G: return {K::kToggleGrid};
    case Qt::Key_M: return {K::kFullScreen};
    case Qt::Key_N: return {K::kToggleNoiseBoundary};
    case Qt::Key_Q: return {K::kToolNone};
    case Qt::Key_R: return {K::kToolScale};
    case Qt::Key_S: return {K::kSpheresOrReclassify};
    case Qt::Key_V: return {K::kToggleBasis};
    case Qt::Key_W: return {K::kToolMove};
    case Qt::Key_X: return {K::kClearPoints};
    case Qt::Key_Z: return {K::kFitOrReset};
    // An unbound key yields kNone with value 0.
    default: return {};
  }
}

}  // namespace display
