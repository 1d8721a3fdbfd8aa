#pragma once
// The display windows' tool tip: up to three text parts side by side, each in its own
// colour, on a coloured background. Nothing shows until UpdateText.

#include "platform/ui/Gdi.h"
#include "platform/ui/ToolTip.h"

namespace display {

class COscToolTip : public CToolTipCtrl {
 public:
  COscToolTip();

  void SetBkColor(COLORREF color);
  void SetTextColor(COLORREF color);
  void SetTextColor2(COLORREF color) { textColor2_ = color; }
  void SetTextColor3(COLORREF color) { textColor3_ = color; }
  void SetText1(const CString& text) { text1_ = text; }
  void SetText2(const CString& text) { text2_ = text; }
  void SetText3(const CString& text) { text3_ = text; }
  const CString& GetText1() const { return text1_; }
  const CString& GetText2() const { return text2_; }
  COLORREF GetTextColor1() const { return textColor1_; }
  // Shows the three parts for the owner's tool.
  void UpdateText(CWnd* owner, UINT toolId);
  // A new font of that face, weight and height replaces the current one.
  void SetTipFont(const CString& face, int weight, int height);

  // Sets up a tip over the whole client area of `owner`, as the display windows use it:
  // black background, grey texts, activation from `shown`.
  BOOL CreateForOwner(CWnd* owner, BOOL shown);

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnPaint() override;

 private:
  CString text1_, text2_, text3_;
  COLORREF backColor_ = RGB(0, 0, 0);
  COLORREF textColor1_ = RGB(0, 255, 0);
  COLORREF textColor2_ = RGB(0, 255, 0);
  COLORREF textColor3_ = RGB(0, 255, 0);
  CFont font_;
};

}  // namespace display
