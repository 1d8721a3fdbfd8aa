#pragma once
// Holding the X server for this program a moment (see ModalLeave.h). Apart from the window
// layer: Qt's X11 extras, which it needs, would give the layer's files compile definitions
// that the programs' files lack, and then no file of the layer could share their
// precompiled header.

namespace platform::ui::detail {

// Holds the X server for this program while it lives (nothing on other platforms).
class XServerHeld {
 public:
  XServerHeld();
  ~XServerHeld();
  XServerHeld(const XServerHeld&) = delete;
  XServerHeld& operator=(const XServerHeld&) = delete;

 private:
  void* connection_ = nullptr;
};

}  // namespace platform::ui::detail
