/*
 * Paints a tool tip whose three texts stand in one row, each in its own colour. The text setters
 * only store their part; UpdateText passes the parts joined to the base control, while OnPaint
 * draws them one by one from the stored members. CreateForOwner has to come first, since it makes
 * the window and registers the owner's client area as the tool.
 */
#include "Single/display/COscToolTip.h"

#include <algorithm>

namespace display {

namespace {
constexpr COLORREF kTipGrey = RGB(200, 200, 200);
}

COscToolTip::COscToolTip() { font_.CreateFont(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, "MS Sans Serif"); }

void COscToolTip::SetBkColor(COLORREF color) {
  backColor_ = color;
  SetTipBkColor(color);
}

void COscToolTip::SetTextColor(COLORREF color) {
  textColor1_ = color;
  SetTipTextColor(color);
}

void COscToolTip::UpdateText(CWnd* owner, UINT toolId) {
  UpdateTipText((text1_ + text2_ + text3_).c_str(), owner, toolId);
}

void COscToolTip::SetTipFont(const CString& face, int weight, int height) {
  CFont font;
  if (!font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, face.c_str())) return;
  font_ = font;
  SetFont(&font_);
}

BOOL COscToolTip::CreateForOwner(CWnd* owner, BOOL shown) {
  if (!CreateEx(owner, TTS_ALWAYSTIP, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT)) return FALSE;
  SetBkColor(RGB(0, 0, 0));
  SetTextColor(kTipGrey);
  SetTextColor2(kTipGrey);
  SetTextColor3(kTipGrey);
  CRect client;
  owner->GetClientRect(&client);
  AddTool(owner, " ", &client, UINT_PTR(owner->GetDlgCtrlID()));
  Activate(shown);
  SetText1("");
  SetText2("");
  SetText3("");
  UpdateText(owner, UINT(owner->GetDlgCtrlID()));
  return TRUE;
}

int COscToolTip::OnCreate(CREATESTRUCT* cs) {
  if (CToolTipCtrl::OnCreate(cs) == -1) return -1;
  // OnPaint draws with this same font, so the control's own measuring of the joined text matches
  // what is drawn.
  SetFont(&font_);
  SetDelayTime(TTDT_AUTOPOP, 10000);
  SetDelayTime(TTDT_INITIAL, 10);
  return 0;
}

void COscToolTip::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush back(backColor_);
  CBrush* oldBrush = dc.SelectObject(&back);
  CFont* oldFont = dc.SelectObject(&font_);
  dc.Rectangle(client);
  // Centred by the height of one letter: 20 rows and a 12-row font give y = 4, and a client lower
  // than the font gives 0.
  const int y = std::max(0, int(client.Height() - dc.GetTextExtent("A").cy) / 2);
  dc.SetBkMode(TRANSPARENT);
  int x = 0;
  const std::pair<const CString*, COLORREF> parts[] = {
      {&text1_, textColor1_}, {&text2_, textColor2_}, {&text3_, textColor3_}};
  for (const auto& [text, colour] : parts) {
    if (text->IsEmpty()) continue;
    dc.SetTextColor(colour);
    dc.TextOut(x, y, *text);
    x += dc.GetTextExtent(*text).cx;
  }
  // The local brush is destroyed before the device context, so it must not still be selected by
  // then.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldFont);
}

}  // namespace display
