#pragma once
// CInPlaceEdit: a single-line edit inside a slider that refuses letters, corrects a typed
// number to its bounds and tells its parent the final text as an end-of-label-edit
// notification (WM_NOTIFY, LVN_ENDLABELEDIT, header naming the parent itself and the
// edit's id), when Enter is pressed and when it loses the focus.

#include "Oscilloscope/controls/NumberText.h"
#include "platform/ui/Ui.h"

namespace oscilloscope {

class CInPlaceEdit : public CEdit {
 public:
  explicit CInPlaceEdit(int item = -1, int subItem = -1, const CString& initialText = "");

  // Creates the edit as a child of the parent, shows it and selects its initial text.
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

  void SetIntMax(int maximum);
  void SetIntMin(int minimum);
  void SetFloatMax(float maximum);
  void SetFloatMin(float minimum);
  void SetColors(COLORREF text, COLORREF background);
  void SetText(const CString& text);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnChar(UINT character, UINT repeat, UINT flags) override;
  void OnKillFocus(CWnd* newWnd) override;

 private:
  void Validate();
  void EndEdit();

  int item_;
  int subItem_;
  COLORREF textColor_ = 0;
  COLORREF backColor_ = 0xffffff;
  CString intCharacters_ = "0123456789";
  CString floatCharacters_ = "0123456789.";
  int intMax_ = 0;
  bool hasIntMax_ = false;
  int intMin_ = 0;
  bool hasIntMin_ = false;
  float floatMax_ = 0.0f;
  bool hasFloatMax_ = false;
  float floatMin_ = 0.0f;
  bool hasFloatMin_ = false;
  CString text_;
};

}  // namespace oscilloscope
