#pragma once
// The keyboard of the feature space: which key does what. Keys are bound by identity
// (the letter, the digit of the main row, Space, Delete, plus and minus), whatever the
// shift state; function keys and the keypad's digits and letters are not bound.

namespace display {

enum class FeatureKey {
  kNone,
  kResetOrLookAt,       // Space
  kGrowPoints,          // +
  kShrinkPoints,        // -
  kDeleteUnit,          // Delete
  kSelectNoise,         // 0
  kDefineUnit,          // 1 to 5 (value: the unit)
  kOrbitSpeed,          // 6 to 9 (value: 0, 1, 2, 3)
  kToggleOrbit,         // A
  kToggleBoundaries,    // B
  kToggleSecondOverlay, // C
  kToggleHiddenGate,    // D
  kToolRotate,          // E
  kLookAtBoundary,      // F
  kToggleGrid,          // G
  kFullScreen,          // M
  kToggleNoiseBoundary, // N
  kToolNone,            // Q
  kToolScale,           // R
  kSpheresOrReclassify, // S
  kToggleBasis,         // V
  kToolMove,            // W
  kClearPoints,         // X
  kFitOrReset,          // Z
};

struct FeatureKeyBinding {
  FeatureKey action = FeatureKey::kNone;
  int value = 0;
  bool operator==(const FeatureKeyBinding&) const = default;
};

// `key` is the toolkit's key code (Qt::Key); `keypad` whether it came from the keypad.
FeatureKeyBinding BindFeatureKey(int key, bool keypad);

// Orbit speeds of keys 6 to 9, radians per timer tick.
constexpr float kOrbitSpeeds[4] = {0.01f, 0.04f, 0.07f, 0.1f};

}  // namespace display
