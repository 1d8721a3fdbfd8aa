#pragma once
// Inside the window layer: the widget of a slider (track bar) control. Besides the
// standard slider it keeps what a track bar shows and Qt's does not: the selection range
// of TBS_ENABLESELRANGE, drawn as a band along the channel, and tick marks at chosen
// positions (SetTic) with the ones at both ends that every track bar without
// TBS_NOTICKS has; TBS_AUTOTICKS marks every position. Its channel is plain, as a track
// bar's is (no fill up to the thumb).

#include "platform/ui/Types.h"

#include <QSlider>

#include <vector>

namespace platform::ui::detail {

class SliderWidget : public QSlider {
 public:
  SliderWidget(DWORD style, QWidget* parent);

  bool selectionEnabled;
  int selectionStart = 0;
  int selectionEnd = 0;
  // Explicit tick marks (besides the ends), in slider positions.
  std::vector<int> tics;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where a position lies along the channel, in widget pixels.
  int PixelOf(int position) const;
  void PaintSelection(class QPainter& painter) const;
  void PaintTics(class QPainter& painter) const;

  bool endTics_;
  bool autoTics_;
};

}  // namespace platform::ui::detail
