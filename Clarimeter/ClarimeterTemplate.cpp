// The menu, tool bar, options dialog and texts of the signal-to-noise program.

#include "Clarimeter/ClarimeterResource.h"

#include <QPainter>

const std::vector<MenuTemplate> kMainMenu{
    {0, "&File", {{ID_FILE_SAVE, "Save...", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {0, nullptr, {}},
      {ID_ALL_UNITS, "All Units", {}},
      {ID_UNCLASSIFIED_UNITS, "Unclassified Units", {}},
      {0, nullptr, {}},
      {ID_OPTIONS, "Options...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Clarimeter...", {}}}},
};

namespace {

// The tool bar's pictures: save, restart, pause, larger and smaller font.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink(0, 0, 0);
  switch (image) {
    case 0:  // a disk
      p.fillRect(2, 1, 12, 13, QColor(0, 0, 128));
      p.fillRect(4, 2, 8, 5, Qt::white);
      p.fillRect(5, 10, 6, 4, QColor(192, 192, 192));
      break;
    case 1:  // a circular arrow
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      p.fillRect(11, 1, 3, 4, QColor(0, 128, 0));
      break;
    case 2:  // two bars
      p.fillRect(4, 2, 3, 11, ink);
      p.fillRect(9, 2, 3, 11, ink);
      break;
    default: {  // "A" with a plus or a minus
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
  }
  return picture;
}

}  // namespace

const ToolBarTemplate kMainToolBar{IDR_MAINFRAME,
                                   CSize(16, 15),
                                   {ID_FILE_SAVE, 0, ID_RESTART, ID_PAUSE, 0, ID_FONT_LARGER, ID_FONT_SMALLER, 0,
                                    ID_COUNTER_LABEL, ID_COUNTER},
                                   7,
                                   &ToolPicture};

const DialogTemplate kOptionsTemplate{IDD_OPTIONS, "Options", 160, 62, {
    {IDC_PAUSE_AFTER, ControlKind::CheckBox, "Pause After", 10, 12, 56, 10, WS_TABSTOP},
    {IDC_PAUSE_SECONDS, ControlKind::Edit, "", 70, 10, 36, 13, WS_TABSTOP | ES_NUMBER},
    {IDC_SECONDS_TEXT, ControlKind::Static, "Seconds", 112, 12, 40, 10},
    {IDOK, ControlKind::DefPushButton, "OK", 24, 38, 50, 14, WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 86, 38, 50, 14, WS_TABSTOP},
}};

void RegisterClarimeterStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_ALL_UNITS, "Are ALL units visible?"},
      {ID_UNCLASSIFIED_UNITS, "Are the Unclassified units visible?"},
      {ID_RESTART, "Redraw the screen"},
  });
}
