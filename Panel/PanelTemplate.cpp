// The menu, tool bar, icon and texts of the spike panel.

#include "Panel/PanelResource.h"

#include "ChannelGrid/GridToolPictures.h"

#include <QPainter>

namespace panel {

using namespace grid;

// The ids here are the ones OnFrameCommand and the view's OnCommand switch on; what neither
// handles goes on to the view's base class.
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

// The tool bar's pictures in its order of buttons: the grid's own, with a spike for
// "Open Selected Channels" and a label for the popup labels.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  // Starts transparent, so the cases that draw nothing leave the bar's own background visible.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // The number counts the non-zero ids of kMainToolBar from 0: ID_LOAD_MAPFILE_TOOL is 0,
  // ID_CLEAR_PERIOD 5, ID_OPEN_SELECTED 6 and ID_SCALE_SLIDER 12. Moving a button there means
  // renumbering the cases here.
  switch (image) {
    case 0: return GridToolPicture(GridTool::OpenMap);
    case 1: return GridToolPicture(GridTool::DefaultMap);
    case 2: return GridToolPicture(GridTool::MapInfo);
    case 3: return GridToolPicture(GridTool::TitleLarger);
    case 4: return GridToolPicture(GridTool::TitleSmaller);
    case 6:  // a spike
      p.setPen(QPen(QColor(0, 128, 0), 1));
      p.drawPolyline(QPolygon({QPoint(1, 8), QPoint(5, 8), QPoint(7, 2), QPoint(9, 13), QPoint(11, 8), QPoint(15, 8)}));
      break;
    case 7: return GridToolPicture(GridTool::Refresh);
    case 8: return GridToolPicture(GridTool::Magnify);
    case 9:  // a label
      p.fillRect(1, 4, 14, 7, QColor(255, 255, 192));
      p.setPen(QColor(0, 0, 0));
      // A one-pixel outline covers one pixel more than its size each way, so 13 by 6 falls on the
      // edge of the 14 by 7 fill.
      p.drawRect(1, 4, 13, 6);
      break;
    case 10: return GridToolPicture(GridTool::Broadcast);
    default: break;  // the places of the list, the scale text and the slider
  }
  return picture;
}

}  // namespace

// Zeros separate groups and take no picture. The 13 equals the count of non-zero ids, so a button
// added or removed must change both.
const ToolBarTemplate kMainToolBar{
    IDR_MAINFRAME,
    CSize(16, 15),
    {ID_LOAD_MAPFILE_TOOL, ID_LOAD_DEFAULT_MAPFILE_TOOL, ID_MAPFILE_INFO_TOOL, ID_FONT_LARGER, ID_FONT_SMALLER, 0,
     ID_CLEAR_PERIOD, ID_OPEN_SELECTED, 0, ID_REFRESH_SCREEN, ID_MAGNIFY_TOOL, ID_POPUP_LABELS_TOOL, 0,
     ID_BROADCAST_SELECTION_TOOL, 0, ID_SCALE_TEXT_SLOT, ID_SCALE_SLIDER},
    13,
    &ToolPicture};

// In each text the part before the line break is the longer prompt and the part after it the tool
// tip. ID_SCALE_TEXT_SLOT has no entry.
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
  // Goes through the four quarters row by row: cell 1 starts at (16, 0), cell 2 at (0, 16) and
  // cell 3 at (16, 16).
  for (int cell = 0; cell < 4; ++cell) {
    const int x = (cell % 2) * 16, y = (cell / 2) * 16;
    p.setPen(units[cell]);
    // The same outline as the tool bar's spike, moved to the corner of its quarter: level at 8, up
    // to 2, down to 13.
    p.drawPolyline(QPolygon({QPoint(x + 1, y + 8), QPoint(x + 5, y + 8), QPoint(x + 7, y + 2), QPoint(x + 9, y + 13),
                             QPoint(x + 11, y + 8), QPoint(x + 15, y + 8)}));
  }
  return icon;
}

}  // namespace panel
