/*
 * Sends pointer, button and key events to the X server through XTest, over a connection of its own
 * that the constructor opens and the destructor closes. Each public action ends in a sync, so its
 * events have reached the server when the call returns. Without a display the actions do nothing.
 */
#include "desktop/randomuser/Hands.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace randomuser {

namespace {
// Xlib's default handler ends the process on an error, and a window may vanish between being
// looked up and used. The handler holds for the whole process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
const char* const kModifiers[] = {"Shift_L", "Control_L", "Alt_L"};
}  // namespace

Hands::Hands() {
  XSetErrorHandler(IgnoreErrors);
  display_ = XOpenDisplay(nullptr);
}

Hands::~Hands() {
  if (display_) {
    LetGo();
    XCloseDisplay(display_);
  }
}

// Has no check for a missing display, so callers make it first.
void Hands::Sync() { XSync(display_, False); }

void Hands::MoveTo(int x, int y) {
  if (!display_) return;
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  Sync();
}

void Hands::Press(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  Sync();
}

void Hands::Release(int button) {
  if (!display_) return;
  XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
  Sync();
}

void Hands::Click(int x, int y, int button, int times) {
  MoveTo(x, y);
  for (int i = 0; i < times; ++i) {
    Press(button);
    Release(button);
  }
}

void Hands::Drag(int fromX, int fromY, int toX, int toY) {
  MoveTo(fromX, fromY);
  Press(1);
  constexpr int kSteps = 12;
  for (int step = 1; step <= kSteps; ++step) {
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 160,
    // step 1 gives 105 and step 12 gives 160.
    MoveTo(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  Release(1);
}

void Hands::Type(const Key& key) {
  if (!display_) return;
  const auto code = [this](const std::string& name) {
    return XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
  };
  const KeyCode main = code(key.name);
  // The keyboard map has no such key; leaving here means no modifier has been pressed yet.
  if (main == 0) return;
  for (const std::string& modifier : key.modifiers) XTestFakeKeyEvent(display_, code(modifier), True, CurrentTime);
  XTestFakeKeyEvent(display_, main, True, CurrentTime);
  XTestFakeKeyEvent(display_, main, False, CurrentTime);
  // Let go in the reverse of the order they were pressed in.
  for (auto it = key.modifiers.rbegin(); it != key.modifiers.rend(); ++it)
    XTestFakeKeyEvent(display_, code(*it), False, CurrentTime);
  Sync();
}

void Hands::LetGo() {
  if (!display_) return;
  for (unsigned button = 1; button <= 7; ++button) XTestFakeButtonEvent(display_, button, False, CurrentTime);
  for (const char* modifier : kModifiers)
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(modifier)), False, CurrentTime);
  Sync();
}

}  // namespace randomuser
