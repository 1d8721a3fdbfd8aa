#pragma once
// The rules the unit lists share besides the selection: column sorting (a click on the
// sorted column turns the direction, another column sorts with direction +1) and its
// comparisons, and the keyboard timer that announces the selection once the arrow keys
// rest and Shift is up.

#include <cstdint>

namespace listener {

// The sorted column and direction of a list; `column` starts as one no column has.
struct SortOrder {
  int column;
  int direction = 1;
  void Click(int clicked) {
    if (clicked == column) {
      direction = -direction;
    } else {
      column = clicked;
      direction = 1;
    }
  }
};

// d x (a - b) by its sign, compared rather than subtracted (counts are unsigned).
constexpr int CompareAscending(int64_t a, int64_t b, int direction) {
  return a < b ? -direction : a > b ? direction : 0;
}
// d when a < b, -d when a > b: a first click puts the largest value first.
constexpr int CompareDescending(double a, double b, int direction) {
  return a < b ? direction : a > b ? -direction : 0;
}

// Timer 0 of a unit list: every key press (re)starts it; each tick announces the
// selection and stops, unless Shift is held (it then looks again at the next tick).
constexpr unsigned kKeyTimerId = 0;
constexpr unsigned kKeyTimerMs = 200;

class SelectionKeyTimer {
 public:
  // A key went down: the caller (re)starts the timer.
  void OnKey() { running_ = true; }
  // A tick: true when the selection is to be announced now (the caller stops the timer).
  bool OnTick(bool shiftDown) {
    if (!running_ || shiftDown) return false;
    running_ = false;
    return true;
  }
  bool Running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace listener
