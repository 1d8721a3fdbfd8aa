// NTrode's dialog template and resources. Positions are where the window opens at its
// template size; the dialog's layout places every control again on each size change.

#include "nTrode/NTrodeResource.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StringTable.h"

#include <QImage>
#include <QPainter>

namespace {

using K = ControlKind;
constexpr DWORD kHorz = TBS_NOTICKS;

// Each row gives id, kind, text, left, top, width and height, then a style where one is needed.
// The escapes in the texts are UTF-8 for the plus-minus and micro signs; V is no hex digit, so the
// escape before it ends where it should.
std::vector<ControlTemplate> Controls() {
  std::vector<ControlTemplate> c = {
      {IDC_SPIKE_GROUP, K::GroupBox, "Spike Display ", 7, 22, 420, 96},
      {IDC_CLEAR, K::PushButton, "Clear", 14, 32, 26, 12},
      {IDC_SPIKE_COUNT, K::ComboBox, "", 44, 32, 35, 105},
      {IDC_UNIT_FILTER, K::ComboBox, "", 82, 32, 76, 99},
      {IDC_SPIKE_WIDTH, K::Static, "Spike Width 8.8 ms", 164, 34, 70, 8},
      {IDC_SPIKE_RANGE, K::Slider, "", 300, 31, 80, 12, kHorz},
      {IDC_SPIKE_RANGE_LABEL, K::Static, "\xC2\xB1 8888 \xC2\xB5V", 382, 34, 40, 8},
      {IDC_SCOPE_SLIDER, K::Custom, "", 12, 48, 7, 62},
      {IDC_FEATURE_GROUP, K::GroupBox, "Feature Space", 7, 122, 420, 150},
      {IDC_MAGNIFICATION_TITLE, K::Static, "Magnification:", 432, 130, 60, 8},
      {IDC_MAGNIFICATION, K::Slider, "", 432, 140, 70, 12, kHorz},
      {IDC_MAGNIFICATION_LABEL, K::Static, "8888 \xC2\xB5V", 432, 154, 60, 8},
      {IDC_FEATURE, K::ComboBox, "", 432, 166, 70, 60},
      {IDC_DEFINE, K::CheckBox, "Define", 432, 184, 30, 12, BS_PUSHLIKE},
      {IDC_UNIT, K::ComboBox, "", 466, 184, 36, 80},
      {IDC_KMEANS, K::PushButton, "k-means", 432, 200, 34, 12, 0, true},
      {IDC_DELETE, K::PushButton, "Delete", 432, 200, 34, 12},
      {IDC_DELETE_ALL, K::PushButton, "Delete All", 468, 200, 34, 12},
      {IDC_POINT_COUNT, K::ComboBox, "", 432, 218, 70, 80},
      {IDC_OPTIONS, K::PushButton, "Options...", 432, 236, 70, 12},
      {IDC_CONT_GROUP, K::GroupBox, "Continuous Data Display", 7, 276, 495, 70},
      {IDC_CONT_SCALE_LABEL, K::Static, "Cont. Scale:", 300, 276, 42, 8},
      {IDC_CONT_RANGE, K::Slider, "", 344, 275, 80, 12, kHorz},
      {IDC_CONT_RANGE_LABEL, K::Static, "\xC2\xB1 8192 \xC2\xB5V", 428, 277, 40, 8},
      {IDC_CONT_SPAN, K::Static, "10 s", 200, 277, 30, 8},
      {IDC_CONT_NOTE, K::Static, "", 240, 277, 30, 8},
      {IDC_PREVIEW, K::Custom, "", 14, 290, 481, 50},
  };
  // The four spike windows stand side by side, 72 units apart: their left edges are 22, 94, 166
  // and 238.
  for (short k = 0; k < 4; ++k)
    c.push_back({IDC_SPIKE_WINDOW_1 + k, K::Custom, "", short(22 + 72 * k), 48, 70, 62});
  // Three plots to a row. Plot 4 falls in column 1 of row 1, at left 14 + 72 = 86 and top 134 + 66
  // = 200.
  for (short k = 0; k < 6; ++k)
    c.push_back({kPlotControls[k], K::Custom, "", short(14 + 72 * (k % 3)), short(134 + 66 * (k / 3)), 70, 62});
  return c;
}

// Draws the icon in code: a dark rounded square with four coloured dots in two rows of two, the
// last one centred at (22, 22).
QImage NTrodePicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the corners outside the rounded square would show
  // garbage without this.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(10, 10, 20));
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
  const QColor colours[4] = {QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255), QColor(0, 255, 0)};
  for (int k = 0; k < 4; ++k) {
    painter.setBrush(colours[k]);
    painter.drawEllipse(QPointF(10 + 12 * (k % 2), 10 + 12 * (k / 2)), 4, 4);
  }
  return image;
}

}  // namespace

// The template is built on the first call and lives until the program ends, so callers may keep
// the reference.
const DialogTemplate& NTrodeTemplate() {
  static const DialogTemplate kTemplate{IDD_NTRODE, "nTrode", 509, 352, Controls()};
  return kTemplate;
}

void RegisterNTrodeResources() {
  // The initializer of a static local runs once, so calling this function again registers nothing
  // twice.
  static const bool registered = [] {
    RegisterIcon(IDR_NTRODE, NTrodePicture());
    RegisterStringTable({{IDS_ABOUTBOX, "&About NTrode.exe..."},
                         {IDS_CHANNEL_PANE, "Channel"},
                         {IDS_TIME_PANE, "Time"},
                         {IDS_VALUE_PANE, "Value"}});
    return true;
  }();
  (void)registered;
}
