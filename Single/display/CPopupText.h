#pragma once
// A borderless floating label that sizes itself to its text, anchored at its left edge
// (or its right edge with kAnchorRight), shown at once, after a delay or for a time.

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

namespace display {

class CPopupText : public CWnd {
 public:
  static constexpr UINT kAnchorRight = 0x1;
  // The label lives inside its parent window (a child of it, over its other children)
  // instead of being a window of its own; its place is in the parent's client area.
  static constexpr UINT kInsideParent = 0x2;

  CPopupText();
  // Makes the (hidden) label with its corner at a screen point.
  BOOL Create(CPoint at, CWnd* parent, UINT flags = 0, UINT id = 0);
  // 0 shows at once; otherwise shows after that many milliseconds.
  void ShowAfter(UINT milliseconds);
  // Shows at once and hides after that many milliseconds.
  void ShowFor(UINT milliseconds);
  void Hide();
  CSize GetTextSize() const { return size_; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;

 private:
  void FitTo(const char* text);

  CSize margins_{4, 4};
  CSize size_;
  CFont font_;
  UINT flags_ = 0;
};

}  // namespace display
