#pragma once
// The font size of a sizing list, in tenths of a point: steps of 3 points up and down,
// never below 2 points, no upper bound.

namespace listener {

constexpr int kListFontInitial = 85;
constexpr int kListFontStep = 30;
constexpr int kListFontSmallest = 20;

constexpr int IncreasedFontSize(int size) { return size + kListFontStep; }
constexpr int DecreasedFontSize(int size) {
  return size - kListFontStep < kListFontSmallest ? kListFontSmallest : size - kListFontStep;
}

}  // namespace listener
