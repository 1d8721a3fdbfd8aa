#pragma once
// The all-units spike window with the channel's threshold line and the hoops of units 1
// to 5, which the user creates, moves, resizes and deletes with the mouse. The host fills
// the hoop table from the channel's hoop record and reads it back when told a drag ended.
//
// Given a channel (SetChannel), the window is one of several channels side by side: it
// shows the channel's label in a frame coloured by whether it is the host's first
// channel, in arrow mode the threshold line is dragged with the mouse (each move asks the
// instrument for the threshold, held to the data range; the line follows the report), a
// click selects the channel and a double-click asks the host to open the first channel.

#include "Single/display/CSpkDisp.h"
#include "Single/display/core/HoopEditing.h"
#include "instlib/qzRings.h"
#include "platform/ui/Cursor.h"

#include <cstdlib>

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

  // The channel shown (system-wide; -1 none); the window text becomes its label.
  void SetChannel(int channel);
  int GetChannel() const { return channel_; }
  void SetArrowMode(BOOL arrow);
  int GetThresholdRow() const { return geometry_.middle - geometry_.Offset(threshold_); }
  // Asks for the threshold at a row, held to +-the data range; false without a channel.
  bool SetThresholdFromRow(int row);
  BOOL IsDraggingThreshold() const { return thresholdDragging_; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnPaint() override;
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void DrawTitle(CDC& dc) override;

 private:
  bool OnChannelMouseMove(CPoint point);
  // The north-south cursor's zone: within 3 rows of the threshold line.
  bool NearThresholdLine(CPoint point) const { return std::abs(point.y - GetThresholdRow()) <= 3; }
  void ShowChannelReadOut(CPoint point);
  void DrawThreshold(CDC& dc);
  void DrawHoops(CDC& dc);
  void ShowReadOut(CPoint point);

  HoopEditor editor_;
  HCURSOR cursor_;
  HCURSOR sizeNS_;
  HCURSOR sizeAll_;
  HCURSOR cross_;
  HCURSOR arrow_;
  HCURSOR default_;
  int threshold_ = 0;
  BYTE thresholdShown_ = 1;
  UINT hoopEditMask_ = 0;
  BYTE hoopEditing_ = 0;
  BYTE dragging_ = 0;
  BYTE persistForced_ = 0;
  int channel_ = -1;
  BYTE arrowMode_ = 0;
  BYTE thresholdDragging_ = 0;
  qzChange thresholdDrag_;
};

}  // namespace display
