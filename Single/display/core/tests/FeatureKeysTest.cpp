/*
 * Passes Qt key codes with a keypad flag to BindFeatureKey and compares the whole returned
 * binding, action and number, with a table.
 */
#include "Single/display/core/FeatureKeys.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

namespace display {
namespace {

TEST(FeatureKeys, KeysAreBoundByIdentityAndTheKeypadAndFunctionKeysDoNothingElse) {
  using K = FeatureKey;
  // An empty binding means the key does nothing. Digits 1 to 5 carry their own value as the unit,
  // while 6 to 9 carry the key less 6, so 9 gives speed 3. The keypad flag matters for 1, which
  // loses its binding, but not for plus.
  const struct { int key; bool keypad; FeatureKeyBinding binding; } cases[] = {
      {Qt::Key_Space, false, {K::kResetOrLookAt}},
      {Qt::Key_Plus, false, {K::kGrowPoints}},
      {Qt::Key_Equal, false, {K::kGrowPoints}},
      {Qt::Key_Plus, true, {K::kGrowPoints}},
      {Qt::Key_Minus, false, {K::kShrinkPoints}},
      {Qt::Key_Underscore, false, {K::kShrinkPoints}},
      {Qt::Key_Delete, false, {K::kDeleteUnit}},
      {Qt::Key_0, false, {K::kSelectNoise}},
      {Qt::Key_1, false, {K::kDefineUnit, 1}},
      {Qt::Key_5, false, {K::kDefineUnit, 5}},
      {Qt::Key_6, false, {K::kOrbitSpeed, 0}},
      {Qt::Key_9, false, {K::kOrbitSpeed, 3}},
      {Qt::Key_A, false, {K::kToggleOrbit}},
      {Qt::Key_M, false, {K::kFullScreen}},
      {Qt::Key_S, false, {K::kSpheresOrReclassify}},
      {Qt::Key_X, false, {K::kClearPoints}},
      {Qt::Key_Z, false, {K::kFitOrReset}},
      {Qt::Key_1, true, {}},  // the keypad's digits
      {Qt::Key_Insert, false, {}},
      {Qt::Key_F9, false, {}},
      {Qt::Key_F11, false, {}},
      {Qt::Key_H, false, {}},
  };
  // The key code is printed in hexadecimal on a failure.
  for (const auto& c : cases) EXPECT_EQ(BindFeatureKey(c.key, c.keypad), c.binding) << std::hex << c.key;
}

}  // namespace
}  // namespace display
