#pragma once
// What the random user does at each step, drawn from the run's seed alone: the generator of a
// step is seeded by the seed, the program's name and the step's number, so a step's choice
// never depends on what the steps before it met (how many windows, how long they took), and
// the same seed over the same program does the same thing at every step again. Where an
// action lands is drawn as fractions (of the window's width and height, of the windows there
// are), resolved against the desktop only as the action is done.

#include <cstdint>
#include <string>
#include <vector>

namespace randomuser {

// A generator of 64-bit numbers (splitmix64): the same numbers on every machine and library.
class StepRandom {
 public:
  StepRandom(uint64_t seed, const std::string& program, uint64_t step);
  uint64_t Next();
  // In [0, count).
  uint32_t Below(uint32_t count);
  // In [0, 1).
  double Fraction();

 private:
  uint64_t state_;
};

enum class ActionKind {
  Click,         // the left button at a point of a window
  DoubleClick,
  RightClick,    // a context menu where the point has one
  Drag,          // pressed at a point, moved to another of the same window, let go
  Wheel,         // turned up or down, or sideways, a few notches
  Key,           // one key: Escape, Enter, Tab, arrows, space, ...
  Accelerator,   // a key with Control or Alt held, or a function key
  Text,          // a few letters or digits, as typed into a field
  Menu,          // the menu bar (a click at the window's top, or F10) and a walk through it
  Resize,        // the frame given another place and size, as a drag of its edges
  MoveByTitle,   // the frame dragged by its title bar
  Maximise,      // maximised, restored, or maximised one way only
  Activate,      // another of its windows brought forward
  CloseBox,      // a window's close box
  Pause,         // nothing for a while: timers run, data arrives
  Terminate,     // SIGTERM to the program, and a new start once it has ended
};

const char* Name(ActionKind kind);

struct Key {
  std::string name;                    // as X names the key ("Escape", "a", "F5")
  std::vector<std::string> modifiers;  // held while it is typed ("Control_L", ...)
};

struct Action {
  ActionKind kind = ActionKind::Pause;
  double window = 0;  // which of the program's windows, as a fraction of their number
  double x = 0, y = 0;    // a point, as fractions of the window's client area
  double x2 = 0, y2 = 0;  // where a drag ends; a resized frame's size
  int button = 1;         // the wheel's: 4 up, 5 down, 6 left, 7 right
  int count = 1;          // notches of the wheel, steps of a menu walk
  std::vector<Key> keys;  // typed in this order
  int direction = 0;      // Maximise: 0 both ways, 1 across, 2 down
  int pauseMs = 0;        // after the action
};

// The action of `step` in a run of `seed` over `program`.
Action ChooseAction(uint64_t seed, const std::string& program, uint64_t step);

// One line for the log: what is done, in the terms it was drawn in.
std::string Describe(const Action& action);

}  // namespace randomuser
