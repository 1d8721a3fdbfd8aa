// The menu, tool bar, icon and texts of the spike panel.

#include "Panel/PanelResource.h"

#include <QPainter>

namespace panel {

using namespace grid;

const std::vector<MenuTemplate> kMainMenu{
    {0,
     "&File",
     {{ID_LOAD_MAPFILE, "Load Mapfile...", {}},
      {ID_LOAD_DEFAULT_MAPFILE, "Load Default Mapfile", {}},
      {ID_MAPFILE_INFO, "Mapfile Information...", {}},
      {0, nullptr, {}},
      {ID_APP_EXIT, "E&xit", {}}}},
    {0, "&Edit", {{ID_EDIT_SELECT_ALL, "Select &All", {}}}},
    {0, "&View", {{ID_VIEW_STATUS_BAR, "&Status Bar", {}}, {ID_SHOW_IMPEDANCES, "Show &Impedances...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Spike Panel...", {}}}},
};

namespace {

// The tool bar's pictures: open map, default map, map information, title larger and
// smaller, (the list's place), open selected, refresh, magnify, popup labels, broadcast.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  const QColor ink(0, 0, 0);
  switch (image) {
    case 0:  // an open folder
      p.fillRect(1, 4, 13, 9, QColor(192, 160, 0));
      p.fillRect(1, 3, 5, 2, QColor(192, 160, 0));
      break;
    case 1:  // a grid, with a mark for its information
    case 2:
      p.setPen(ink);
      for (int k = 0; k <= 12; k += 4) {
        p.drawLine(2 + k, 1, 2 + k, 13);
        p.drawLine(2, 1 + k, 14, 1 + k);
      }
      if (image == 2) p.fillRect(7, 6, 3, 3, QColor(0, 0, 255));
      break;
    case 3:  // "A" with a plus or a minus
    case 4: {
      QFont font("Arial");
      font.setPixelSize(11);
      font.setBold(true);
      p.setFont(font);
      p.setPen(ink);
      p.drawText(QRect(0, 2, 10, 12), Qt::AlignCenter, "A");
      p.fillRect(10, 7, 5, 1, ink);
      if (image == 3) p.fillRect(12, 5, 1, 5, ink);
      break;
    }
    case 5:  // the clear-period list's place
      break;
    case 6:  // a spike
      p.setPen(QPen(QColor(0, 128, 0), 1));
      p.drawPolyline(QPolygon({QPoint(1, 8), QPoint(5, 8), QPoint(7, 2), QPoint(9, 13), QPoint(11, 8), QPoint(15, 8)}));
      break;
    case 7:  // a circular arrow
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      break;
    case 8:  // a lens
      p.setPen(QPen(ink, 2));
      p.drawEllipse(2, 1, 8, 8);
      p.drawLine(9, 9, 14, 14);
      break;
    case 9:  // a label
      p.fillRect(1, 4, 14, 7, QColor(255, 255, 192));
      p.setPen(ink);
      p.drawRect(1, 4, 13, 6);
      break;
    default:  // waves going out
      p.setPen(QPen(QColor(0, 0, 160), 1));
      for (int r = 2; r <= 10; r += 4) p.drawArc(7 - r, 7 - r, 2 * r, 2 * r, -45 * 16, 90 * 16);
      break;
  }
  return picture;
}

}  // namespace

const ToolBarTemplate kMainToolBar{
    IDR_MAINFRAME,
    CSize(16, 15),
    {ID_LOAD_MAPFILE_TOOL, ID_LOAD_DEFAULT_MAPFILE_TOOL, ID_MAPFILE_INFO_TOOL, ID_FONT_LARGER, ID_FONT_SMALLER, 0,
     ID_CLEAR_PERIOD, ID_OPEN_SELECTED, 0, ID_REFRESH_SCREEN, ID_MAGNIFY_TOOL, ID_POPUP_LABELS_TOOL, 0,
     ID_BROADCAST_SELECTION_TOOL, 0, ID_SCALE_TEXT_SLOT, ID_SCALE_SLIDER},
    13,
    &ToolPicture};

void RegisterPanelStrings() {
  RegisterStringTable({
      {ID_LOAD_MAPFILE_TOOL, "Load an electrode map file\nLoad Mapfile"},
      {ID_LOAD_DEFAULT_MAPFILE_TOOL, "Lay the channels out in the default grid\nLoad Default Mapfile"},
      {ID_MAPFILE_INFO_TOOL, "Show the map file in use\nMapfile Information..."},
      {ID_FONT_LARGER, "Make the title text larger\nmake title text larger "},
      {ID_FONT_SMALLER, "Make the title text smaller\nmake title text smaller "},
      {ID_CLEAR_PERIOD, "How often the cells are cleared\nClear period"},
      {ID_OPEN_SELECTED, "Open the selected channels\nOpen Selected Channels..."},
      {ID_REFRESH_SCREEN, "Clear every cell\nRefresh Screen"},
      {ID_MAGNIFY_TOOL, "Magnify the channel under the mouse\nMagnify Current Channel"},
      {ID_POPUP_LABELS_TOOL, "Show the label of the channel under the mouse\nShow popup labels "},
      {ID_BROADCAST_SELECTION_TOOL, "Send the selection to every PC\nBroadcast Channel Selections"},
      {ID_SCALE_SLIDER, "Adjust the scale of the spikes\nAdjust the scale of the spikes"},
  });
}

// Three spikes in cells.
QImage PanelIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 0));
  QPainter p(&icon);
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.drawLine(16, 0, 16, 31);
  p.drawLine(0, 16, 31, 16);
  const QColor units[] = {QColor(255, 255, 255), QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 0)};
  for (int cell = 0; cell < 4; ++cell) {
    const int x = (cell % 2) * 16, y = (cell / 2) * 16;
    p.setPen(units[cell]);
    p.drawPolyline(QPolygon({QPoint(x + 1, y + 8), QPoint(x + 5, y + 8), QPoint(x + 7, y + 2), QPoint(x + 9, y + 13),
                             QPoint(x + 11, y + 8), QPoint(x + 15, y + 8)}));
  }
  return icon;
}

}  // namespace panel
