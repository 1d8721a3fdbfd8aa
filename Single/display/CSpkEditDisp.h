#pragma once
// The all-units spike window with the channel's threshold line and the hoops of units 1
// to 5, which the user creates, moves, resizes and deletes with the mouse. The host fills
// the hoop table from the channel's hoop record and reads it back when told a drag ended.

#include "Single/display/CSpkDisp.h"
#include "Single/display/core/HoopEditing.h"
#include "platform/ui/Cursor.h"

namespace display {

class CSpkEditDisp : public CSpkDisp {
 public:
  CSpkEditDisp();

  void SetThreshold(int value);
  int GetThreshold() const { return threshold_; }
  void ShowThreshold(BOOL show) { thresholdShown_ = show ? 1 : 0; }
  // Bit (u + 1) shows and makes editable the hoops of unit u + 1.
  void SetHoopEditMask(UINT mask, BOOL edit);
  void EnableHoopEdit(BOOL edit) { hoopEditing_ = edit ? 1 : 0; }
  BOOL HasHoops() const { return editor_.HasHoops(); }
  BOOL IsDragging() const { return dragging_; }
  HoopTable& Hoops() { return editor_.hoops; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnPaint() override;
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  void DrawThreshold(CDC& dc);
  void DrawHoops(CDC& dc);
  void ShowReadOut(CPoint point);

  HoopEditor editor_;
  HCURSOR cursor_;
  HCURSOR sizeNS_;
  HCURSOR sizeAll_;
  HCURSOR cross_;
  int threshold_ = 0;
  BYTE thresholdShown_ = 1;
  UINT hoopEditMask_ = 0;
  BYTE hoopEditing_ = 0;
  BYTE dragging_ = 0;
  BYTE persistForced_ = 0;
};

}  // namespace display
