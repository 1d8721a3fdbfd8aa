#pragma once
// The recording window's own controls: an edit for hexadecimal digits and a static that
// shows a path compacted to its width.

#include "platform/ui/Controls.h"

#include <string>

// Takes "0" to "9", "A" to "F", "a" to "f" and backspace; every other character is dropped.
class CHexEdit : public CEdit {
 public:
  static bool Accepts(UINT character);

 protected:
  void OnChar(UINT character, UINT repeat, UINT flags) override;
};

// Shows its path on one line, vertically centred, with the middle replaced by an ellipsis
// when the whole does not fit.
class CFitPathStatic : public CStatic {
 public:
  void SetPath(const std::string& path);
  const std::string& GetPath() const { return path_; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void Fit();
  std::string path_;
};
