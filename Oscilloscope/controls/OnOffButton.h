#pragma once
// COnOffButton: a bevelled button of the trigger panel. The owner sets its caption, face
// colour and flags and repaints; the button draws raised, or sunken while it is on or
// held down, and tells its parent BN_CLICKED when clicked.

#include "platform/ui/Ui.h"

namespace oscilloscope {

class COnOffButton : public COwnerDrawButton {
 public:
  void SetText(const CString& text) { m_strCaption = text; }

  CString m_strCaption;
  COLORREF m_faceColor = 0x969696;
  int m_bOn = 0;      // drawn pressed in
  int m_bLit = 0;     // face 40 lighter (wins over dimmed)
  int m_bDimmed = 0;  // face 40 darker

  // The colour the face is drawn in.
  COLORREF FaceColor() const;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
};

}  // namespace oscilloscope
