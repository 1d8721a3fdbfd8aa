// The raster program's menus, tool bars, chooser dialog, texts and pictures.

#include "Raster/RasterResource.h"

#include <QPainter>

// An id of 0 with a list of entries makes a drop-down, and {0, nullptr, {}} stands between groups
// of entries. The & marks the letter that picks an entry from the keyboard, so E&xit answers to x.
// What follows \t is text shown as the shortcut; it binds no key by itself.
const std::vector<MenuTemplate> kMainMenu{
    {0, "&File", {{ID_FILE_OPEN, "Open...\tCtrl+O", {}}, {ID_FILE_SAVE, "Save...\tCtrl+S", {}}, {0, nullptr, {}},
                  {ID_APP_EXIT, "E&xit", {}}}},
    {0, "&Edit", {{ID_EDIT_COPY, "&Copy\tCtrl+C", {}}, {ID_DELETE_LINES, "&Delete\tDel", {}},
                  {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A", {}}}},
    {0, "&View", {{ID_VIEW_PLAYBACK_BAR, "&Playback Toolbar", {}}, {ID_VIEW_CHANNEL_BAR, "&Channel Toolbar", {}},
                  {ID_VIEW_LEVEL_BAR, "&Level of Criticality", {}}, {ID_VIEW_STATUS_BAR, "&Status Bar", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Raster Plot...", {}}}},
};

const std::vector<MenuTemplate> kSortMenu{
    {ID_SORT_CHANNEL, "Channel ID", {}}, {ID_SORT_MODE, "Recording Mode", {}}, {ID_SORT_UNITS, "Unit IDs", {}}};

// The one outer entry must stay first: the view loads this menu and shows GetSubMenu(0), so only
// what is nested in it appears on a right click.
const std::vector<MenuTemplate> kPopupMenu{
    {0, "Popup", {{ID_POPUP_OPEN, "Open Selected Channels...", {}}, {0, nullptr, {}},
                  {ID_POPUP_BROADCAST, "Broadcast Channel Selection", {}}, {0, nullptr, {}},
                  {ID_POPUP_PROPERTIES, "Properties...", {}}}},
};

namespace {

// The order is that of the ids in kPlaybackBar with the zeros left out: ID_PLAY is picture 0,
// ID_SINGLE_LINE, the sixth id, is picture 5, and ID_MOVE_UP is picture 17. A button added to the
// bar needs a picture at the same place here, or the two lists fall out of step. kPictureCount
// follows from the list, here 18.
enum Picture {
  kPlayPic, kScrollPic, kPausePic, kFontUpPic, kFontDownPic, kSinglePic, kSplitPic, kSplitLfpPic, kRatePic,
  kSelectedPic, kGapPic, kSmallerPic, kLargerPic, kMinimisePic, kMaximisePic, kDeletePic, kDownPic, kUpPic,
  kPictureCount
};

// Runs in step with the ids of kChannelBar, again without the zeros, from ID_SCALE_TEXT as 0 to
// ID_FILE_PRINT as 17.
enum ChannelPicture {
  kScalePic, kSliderPic, kScaleGapPic, kEventsPic, kContinuousPic, kRawPic, kUpdatePic, kSortPic, kChoosePic,
  kAddAllPic, kClearAllPic, kOpenPic, kBroadcastPic, kAboutPic, kCutPic, kCopyPic, kPastePic, kPrintPic,
  kChannelPictureCount
};

// Head and stem meet at y 7. With x 8 an up arrow has its tip at (8, 2), its corners at (4, 7) and
// (12, 7) and its stem on rows 7 to 11; a down arrow has its tip at (8, 12) and its stem on rows 3
// to 7.
void Arrow(QPainter& p, bool up, int x) {
  const QPoint tip(x, up ? 2 : 12);
  const QPoint pts[3] = {tip, QPoint(x - 4, up ? 7 : 7), QPoint(x + 4, up ? 7 : 7)};
  p.setBrush(Qt::black);
  p.drawPolygon(pts, 3);
  p.fillRect(x - 1, up ? 7 : 3, 3, 5, Qt::black);
}

// The box is the whole 16 by 15 picture and the text is centred in it. The size is in pixels, so
// the letters don't outgrow the fixed picture on a screen of higher resolution.
void Letters(QPainter& p, const char* text, int pixels) {
  QFont font("Liberation Sans");
  font.setPixelSize(pixels);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, text);
}

// Takes a Picture number. The picture starts transparent, so what a case leaves undrawn lets the
// bar show through, and a number without a case gives an empty picture.
QImage PlaybackPicture(int image) {
  QImage pic(16, 15, QImage::Format_ARGB32);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  const QColor green(0, 128, 0);
  switch (image) {
    case kPlayPic: {
      const QPoint t[3] = {{4, 2}, {4, 12}, {12, 7}};
      p.setBrush(green);
      p.setPen(green);
      p.drawPolygon(t, 3);
      break;
    }
    case kScrollPic:
      p.fillRect(2, 6, 9, 3, green);
      p.setBrush(green);
      p.setPen(green);
      {
        // The braces end the scope of t before the next case label; C++ doesn't let a switch jump
        // past an initialised variable.
        const QPoint t[3] = {{10, 3}, {10, 11}, {14, 7}};
        p.drawPolygon(t, 3);
      }
      break;
    case kPausePic:
      p.fillRect(4, 2, 3, 11, Qt::black);
      p.fillRect(9, 2, 3, 11, Qt::black);
      break;
    case kFontUpPic: Letters(p, "A+", 10); break;
    case kFontDownPic: Letters(p, "A-", 8); break;
    case kSinglePic:
      for (int y : {3, 7, 11}) p.fillRect(2, y, 12, 1, Qt::black);
      break;
    case kSplitPic:
      for (int y = 2; y < 14; y += 2) p.fillRect(2, y, 12, 1, Qt::black);
      break;
    case kSmallerPic: Letters(p, "-", 12); break;
    case kLargerPic: Letters(p, "+", 12); break;
    case kMinimisePic: p.fillRect(2, 7, 12, 2, Qt::black); break;
    case kMaximisePic: p.drawRect(2, 2, 11, 10); break;
    case kDeletePic:
      p.setPen(QPen(QColor(192, 0, 0), 2));
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
    case kDownPic: Arrow(p, false, 8); break;
    case kUpPic: Arrow(p, true, 8); break;
    default: break;
  }
  return pic;
}

QImage ChannelPicture(int image) {
  QImage pic(16, 15, QImage::Format_ARGB32);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  switch (image) {
    case kEventsPic:
      for (int x : {3, 6, 11}) p.fillRect(x, 3, 1, 9, QColor(255, 0, 255));
      break;
    case kContinuousPic:
      p.setPen(QColor(0, 128, 0));
      // The temporary array lives until the drawing call returns, so the pointer from data() holds
      // for the whole call. The 6 at the end must match the number of points.
      p.drawPolyline(std::array<QPoint, 6>{QPoint(1, 8), QPoint(4, 3), QPoint(7, 11), QPoint(10, 4), QPoint(13, 10),
                                           QPoint(15, 7)}
                         .data(),
                     6);
      break;
    case kRawPic: Letters(p, "R", 11); break;
    case kUpdatePic:
      p.setPen(QPen(QColor(0, 128, 0), 2));
      // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: the arc
      // starts at 30 degrees and runs 300, which leaves a gap of 60 degrees at the right.
      p.drawArc(3, 2, 10, 10, 30 * 16, 300 * 16);
      break;
    case kSortPic: Letters(p, "AZ", 7); break;
    case kChoosePic:
      p.drawRect(1, 2, 5, 10);
      p.drawRect(10, 2, 5, 10);
      p.drawLine(7, 7, 9, 7);
      break;
    case kAddAllPic: Letters(p, "++", 10); break;
    case kClearAllPic: Letters(p, "--", 10); break;
    case kOpenPic:
      p.drawRect(2, 3, 12, 9);
      p.fillRect(2, 3, 12, 2, QColor(0, 0, 128));
      break;
    case kBroadcastPic:
      p.setPen(QColor(0, 0, 160));
      for (int r : {2, 5, 8}) p.drawEllipse(QPoint(8, 8), r, r);
      break;
    case kAboutPic: Letters(p, "?", 12); break;
    default: break;
  }
  return pic;
}

}  // namespace

const ToolBarTemplate kPlaybackBar{IDR_MAINFRAME,
                                   CSize(16, 15),
                                   {ID_PLAY, ID_SCROLL, ID_PAUSE, ID_FONT_LARGER, ID_FONT_SMALLER, 0, ID_SINGLE_LINE,
                                    ID_SPLIT, ID_SPLIT_LFP, ID_RATE, 0, ID_SELECTED_LINE, ID_SELECTED_GAP, 0,
                                    ID_SMALLER_LINES, ID_LARGER_LINES, ID_MINIMIZE, ID_MAXIMIZE, ID_DELETE_LINES, 0,
                                    ID_MOVE_DOWN, ID_MOVE_UP},
                                   kPictureCount,
                                   &PlaybackPicture};

const ToolBarTemplate kChannelBar{IDR_CHANNELBAR,
                                  CSize(16, 15),
                                  {ID_SCALE_TEXT, 0, ID_SCALE_SLIDER, ID_SCALE_GAP, ID_SHOW_EVENTS, ID_SHOW_CONTINUOUS,
                                   ID_RAW, ID_UPDATE_DISPLAY, 0, ID_SORT, ID_CHOOSE, 0, ID_ADD_ALL, ID_CLEAR_ALL,
                                   ID_OPEN_SELECTED, 0, ID_BROADCAST, 0, ID_APP_ABOUT, ID_EDIT_CUT, ID_EDIT_COPY,
                                   ID_EDIT_PASTE, ID_FILE_PRINT},
                                  kChannelPictureCount,
                                  &ChannelPicture};

// The left list holds what is hidden and the right one what is shown, so the arrows to the right
// add lines to the raster. The buttons have a column of their own: left list x 10 to 105, buttons
// 125 to 150, right list 170 to 265. The two single-arrow buttons start disabled and stay so until
// the dialog enables them.
const DialogTemplate kChooserTemplate{IDD_CHOOSER, "Chooser", 282, 201, {
    {IDC_ALL_LEFT, ControlKind::PushButton, "<<==", 125, 135, 25, 20, WS_TABSTOP},
    {IDC_ALL_RIGHT, ControlKind::PushButton, "==>>", 125, 110, 25, 20, WS_TABSTOP},
    {IDC_MOVE_LEFT, ControlKind::PushButton, "&<--", 125, 55, 25, 20, WS_TABSTOP | WS_DISABLED},
    {IDC_MOVE_RIGHT, ControlKind::PushButton, "--&>", 125, 30, 25, 20, WS_TABSTOP | WS_DISABLED},
    {-1, ControlKind::Static, "Show in Raster", 170, 12, 95, 10},
    {IDC_SHOWN, ControlKind::ListBox, "", 170, 25, 95, 145, WS_TABSTOP | LBS_EXTENDEDSEL},
    {-1, ControlKind::Static, "Do NOT show in Raster", 10, 12, 95, 10},
    {IDC_HIDDEN, ControlKind::ListBox, "", 10, 25, 95, 145, WS_TABSTOP | LBS_EXTENDEDSEL},
    {IDOK, ControlKind::DefPushButton, "OK", 165, 180, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 220, 180, 50, 14, WS_TABSTOP},
}};

// A text with \n has two parts, and CRasterToolBar takes its tips from the second. Texts without
// it, such as those of the sort entries, have no such part. InitInstance calls this before it
// makes the frame, whose bars use the texts.
void RegisterRasterStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_PLAY, "Play Data\nPlay"},
      {ID_SCROLL, "Play Data in Scrolling Mode\nScroll"},
      {ID_PAUSE, "Pause Display\nPause"},
      {ID_SINGLE_LINE, "Show One Line per Channel\nOne Line per Channel"},
      {ID_SPLIT, "Split Channels into Multiple Lines\nSplit Channels"},
      {ID_RATE, "Rate of the Raster Display\nRate"},
      {ID_SELECTED_LINE, "Label of the Selected Line\nSelected Channel"},
      {ID_MINIMIZE, "Minimize Selected Lines\nMinimize"},
      {ID_MAXIMIZE, "Maximize Selected Lines\nMaximize"},
      {ID_DELETE_LINES, "Delete Selected Lines\nDelete"},
      {ID_MOVE_DOWN, "Move Selected Lines Down\nMove Down"},
      {ID_MOVE_UP, "Move Selected Lines Up\nMove Up"},
      {ID_SHOW_EVENTS, "Show Neural Events\nShow Neural Events"},
      {ID_SHOW_CONTINUOUS, "Show Continuous Analog Data\nShow Continuous Analog Data"},
      {ID_UPDATE_DISPLAY, "Update Display to Enabled Channels\nUpdate Display"},
      {ID_SORT, "Sort Lines by...\nSort..."},
      {ID_CHOOSE, "Choose Channels/Units to Add or Remove...\nChoose Channels/Units"},
      {ID_ADD_ALL, "Add All Channels/Units\nAdd All"},
      {ID_CLEAR_ALL, "Clear All Channels/Units\nClear All"},
      {ID_OPEN_SELECTED, "Open Selected Channels...\nOpen Selected Channels..."},
      {ID_SCALE_TEXT, "Continuous Data Scale of Selected Channels\nContinuous Data Scale"},
      {ID_SMALLER_LINES, "Decrease Size of Selected Lines\nDecrease Size"},
      {ID_LARGER_LINES, "Increase Size of Selected Lines\nIncrease Size"},
      {ID_SORT_CHANNEL, "Sort by Channel ID"},
      {ID_SORT_MODE, "Sort by Recording Mode (Single Units, Continuous Signal etc.)"},
      {ID_SORT_UNITS, "Sort by Unit IDs (Unit 1, Unit2 etc.)"},
      {ID_DELETE_LINES2, "Delete Selected Lines\nDelete"},
      {ID_BROADCAST, "Send Channel Selections to All PCs on Instrument Network\nBroadcast Channel Selections"},
      {ID_SCALE_SLIDER, "Scale Continuous Data on Selected Channels\nScale Continuous Data"},
      {ID_SPLIT_LFP, "Split Channels into Multiple Lines with LFP\nSplit Channels w/LFP"},
      {ID_FONT_LARGER, "Increase font size \nIncrease font size"},
      {ID_FONT_SMALLER, "Decrease font size \nDecrease font size"},
      {ID_VIEW_PLAYBACK_BAR, "Show or hide the toolbar\nToggle Playback ToolBar"},
      {ID_VIEW_CHANNEL_BAR, "Show or hide the toolbar\nToggle Channel ToolBar"},
      {ID_VIEW_LEVEL_BAR, "Show or hide the toolbar\nToggle Level of Criticality ToolBar"},
      {ID_RAW, "Show RAW Analog Data\nToggle between RAW and Continuous Analog Data"},
      {ID_POPUP_OPEN, "Open Selected Channels..."},
      {ID_POPUP_BROADCAST, "Broadcast Channel Selection"},
      {ID_POPUP_PROPERTIES, "Properties..."},
  });
}

QImage RasterIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 0));
  QPainter p(&icon);
  const QColor colours[3] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 255)};
  // Ticks spread out row by row: row 0 starts at x 3 and steps by 5 (3, 8, 13, 18, 23, 28), row 1
  // starts at 5 and steps by 6, row 2 starts at 7 and steps by 7. The rows are 9 pixels apart, at
  // y 5, 14 and 23.
  for (int row = 0; row < 3; ++row)
    for (int x = 3 + row * 2; x < 30; x += 5 + row) p.fillRect(x, 5 + row * 9, 1, 6, colours[row]);
  return icon;
}
