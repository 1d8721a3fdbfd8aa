#pragma once
// The random user's hands on the X display: the pointer moved, buttons pressed and let go,
// the wheel turned and keys typed through the server (XTest), as a user's devices do. They
// answer nothing of their own: a box is met with what the next step draws.

#include "desktop/randomuser/Choices.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace randomuser {

class Hands {
 public:
  Hands();
  ~Hands();
  Hands(const Hands&) = delete;
  Hands& operator=(const Hands&) = delete;

  bool Connected() const { return display_ != nullptr; }
  void MoveTo(int x, int y);
  void Press(int button);
  void Release(int button);
  void Click(int x, int y, int button, int times = 1);
  // Pressed at one point, moved there in small steps, let go.
  void Drag(int fromX, int fromY, int toX, int toY);
  void Type(const Key& key);
  // Every button and modifier let go, as a step cut short may leave one held.
  void LetGo();

 private:
  void Sync();
  _XDisplay* display_ = nullptr;
};

}  // namespace randomuser
