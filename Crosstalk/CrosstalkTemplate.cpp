// The menu, tool bar, wizard page and texts of the crosstalk program.

#include "Crosstalk/CrosstalkResource.h"

#include <QPainter>

namespace crosstalk {

using namespace grid;

const std::vector<MenuTemplate> kMainMenu{
    {0,
     "&File",
     {{ID_RUN, "Run", {}}, {ID_SAVE_VALUES, "Save Values...", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&Edit",
     {{ID_EDIT_SELECT_ALL, "Select &All", {}},
      {ID_SELECT_BAD, "Select &Bad", {}},
      {ID_DISABLE_BAD, "Disable Bad Channels", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {0, nullptr, {}},
      {ID_LOAD_MAPFILE, "Load Mapfile...", {}},
      {ID_LOAD_DEFAULT_MAPFILE, "Load Default Mapfile", {}},
      {ID_MAPFILE_INFO, "Mapfile Information...", {}},
      {0, nullptr, {}},
      {ID_CHANNEL_SELECTION, "Channel Selection", {}},
      {ID_POPUP_LABELS, "Show Popup Labels", {}},
      {ID_MAGNIFY, "Magnify Current Channel", {}},
      {ID_BROADCAST_SELECTION, "Broadcast Channel Selection", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Crosstalk...", {}}}},
};

namespace {

// The tool bar's pictures: open map, default map, map information, title larger and
// smaller, refresh, magnify, broadcast.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink(0, 0, 0);
  switch (image) {
    case 0:  // an open folder
      p.fillRect(1, 4, 13, 9, QColor(192, 160, 0));
      p.fillRect(1, 3, 5, 2, QColor(192, 160, 0));
      break;
    case 1:  // a grid
    case 2:
      p.setPen(ink);
      for (int k = 0; k <= 12; k += 4) {
        p.drawLine(2 + k, 1, 2 + k, 13);
        p.drawLine(2, 1 + k, 14, 1 + k);
      }
      if (image == 2) p.fillRect(7, 6, 3, 3, QColor(0, 0, 255));
      break;
    case 3:
    case 4: {  // "A" with a plus or a minus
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
    case 5:  // a circular arrow
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      break;
    case 6:  // a lens
      p.setPen(QPen(ink, 2));
      p.drawEllipse(2, 1, 8, 8);
      p.drawLine(9, 9, 14, 14);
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
    {ID_LOAD_MAPFILE_TOOL, ID_LOAD_DEFAULT_MAPFILE_TOOL, ID_MAPFILE_INFO_TOOL, ID_TITLE_LARGER, ID_TITLE_SMALLER, 0,
     ID_REFRESH_SCREEN, 0, ID_MAGNIFY_TOOL, 0, ID_BROADCAST_SELECTION_TOOL},
    8,
    &ToolPicture};

const DialogTemplate kWizardTemplate{
    IDD_WIZARD,
    "Crosstalk",
    270,
    126,
    {
        {IDC_WIZARD_MESSAGE, ControlKind::Static, "", 10, 10, 250, 40},
        {IDC_WIZARD_PROGRESS, ControlKind::Progress, "", 10, 56, 250, 12, 0, true},
        {IDC_WIZARD_PICTURE, ControlKind::Picture, "", 10, 74, 20, 20, 0, true},
        {IDC_WIZARD_BUTTON, ControlKind::PushButton, "Button", 10, 76, 80, 14, WS_TABSTOP, true},
        {IDC_WIZARD_FINISH, ControlKind::DefPushButton, "Finish", 150, 104, 50, 14, WS_TABSTOP | WS_DISABLED},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 210, 104, 50, 14, WS_TABSTOP},
    }};

void RegisterCrosstalkStrings() {
  RegisterStringTable({
      {ID_INDICATOR_LOAD, "Load Level 0"},
      {ID_RUN, "Run the crosstalk test again"},
      {ID_SAVE_VALUES, "Save the crosstalk report"},
      {ID_SELECT_BAD, "Select the channels with crosstalk"},
      {ID_DISABLE_BAD, "Switch spike extraction off on the channels with crosstalk"},
  });
}

}  // namespace crosstalk
