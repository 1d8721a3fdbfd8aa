// The oscilloscope's form (template 101), menu, tool bar, icon and texts.

#include "Oscilloscope/OscilloscopeResource.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StringTable.h"

#include <QPainter>

#include <cmath>
#include <QPolygon>

namespace {

// Rows without it are passed over by the Tab key. IDC_FREQUENCY leaves it out because it shares a
// group with IDC_TIME: by Windows custom Tab enters the group and the arrow keys move inside it.
// The group ends at the next row with WS_GROUP, the trace delay box.
constexpr DWORD kTab = WS_TABSTOP;

// Draws the picture for one index; kMainToolBar hands this function to the tool bar. The size has
// to agree with the one given in that template. An index without a case, such as 1, yields an
// empty transparent picture.
QImage ToolPicture(int image) {
  QImage picture(16, 15, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so without this fill the areas left unpainted would show
  // garbage.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  const QColor ink(0, 0, 0);
  switch (image) {
    case kImagePlay:
      p.setBrush(QColor(0, 128, 0));
      // Without a pen the triangle has no outline, and the brush alone decides its colour.
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(12, 7), QPoint(4, 12)}));
      break;
    case kImagePause:
      // Two bars three pixels wide, in columns 4 to 6 and 9 to 11, leave a gap of two pixels.
      p.fillRect(4, 2, 3, 11, ink);
      p.fillRect(9, 2, 3, 11, ink);
      break;
    case 3:  // an open folder
      p.fillRect(1, 4, 12, 9, QColor(224, 192, 64));
      p.fillRect(1, 3, 5, 2, QColor(224, 192, 64));
      p.setPen(ink);
      // With a pen one pixel wide, Qt draws a rectangle's right and bottom edges one pixel beyond
      // the given size. The outline therefore reaches column 13 and row 13, just outside the fill,
      // and still fits the picture.
      p.drawRect(1, 4, 12, 9);
      break;
    case 4:  // a disk
      p.fillRect(2, 1, 12, 13, QColor(0, 0, 128));
      p.fillRect(4, 2, 8, 5, Qt::white);
      p.fillRect(5, 10, 6, 4, QColor(192, 192, 192));
      break;
    default:
      break;
  }
  return picture;
}

// Draws a green sine wave on black. The fill covers the whole image first, as a new QImage has
// undefined content.
QImage Icon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::black);
  QPainter p(&icon);
  p.setPen(QPen(QColor(0, 255, 0), 2));
  // Every segment starts where the one before it ended, so the curve has no gaps, and the last one
  // ends in column 31, the image's edge. Rows grow downward, so the sine is subtracted from the
  // middle row 16: at x = 4 the sine of 1.6 times 10 is cut to 9, which gives row 7. A step of 0.4
  // radians makes a period of about 16 pixels, or two waves across the icon.
  for (int x = 0; x < 31; ++x) p.drawLine(x, 16 - int(10 * std::sin(x * 0.4)), x + 1, 16 - int(10 * std::sin((x + 1) * 0.4)));
  return icon;
}

}  // namespace

// The controls down the left, the display with its zero-line slider and axis labels to
// the right; the view lays the right-hand part out again at every size.
const DialogTemplate kOscilloscopeForm{IDD_OSCILLOSCOPE_FORM, "", 560, 340, {
    {IDC_FRAME, ControlKind::Static, "", 238, 0, 10, 10},
    {IDC_TRACE1, ControlKind::CheckBox, "Trace 1", 4, 4, 44, 10, kTab},
    {IDC_CHANNEL1, ControlKind::ComboBox, "", 50, 3, 98, 120, kTab},
    {IDC_COLOR1, ControlKind::ComboBox, "", 150, 3, 40, 120, kTab},
    {IDC_SETTINGS1, ControlKind::PushButton, "Settings", 194, 3, 40, 13, kTab},
    {IDC_INVERT1, ControlKind::CheckBox, "Invert", 50, 18, 40, 10, kTab},
    {IDC_RAW1, ControlKind::CheckBox, "Raw", 94, 18, 30, 10, kTab},
    {IDC_RANGE1, ControlKind::Custom, "", 4, 30, 230, 44, kTab},
    {IDC_FREQ_RANGE1, ControlKind::Custom, "", 4, 30, 230, 44, kTab, true},
    {IDC_TRACE2, ControlKind::CheckBox, "Trace 2", 4, 80, 44, 10, kTab},
    {IDC_CHANNEL2, ControlKind::ComboBox, "", 50, 79, 98, 120, kTab},
    {IDC_COLOR2, ControlKind::ComboBox, "", 150, 79, 40, 120, kTab},
    {IDC_SETTINGS2, ControlKind::PushButton, "Settings", 194, 79, 40, 13, kTab},
    {IDC_INVERT2, ControlKind::CheckBox, "Invert", 50, 94, 40, 10, kTab},
    {IDC_RAW2, ControlKind::CheckBox, "Raw", 94, 94, 30, 10, kTab},
    {IDC_RANGE2, ControlKind::Custom, "", 4, 106, 230, 44, kTab},
    {IDC_FREQ_RANGE2, ControlKind::Custom, "", 4, 106, 230, 44, kTab, true},
    {IDC_HORIZONTAL_GROUP, ControlKind::GroupBox, "Horizontal Properties", 2, 154, 234, 74},
    {IDC_TIME, ControlKind::RadioButton, "Time", 8, 166, 40, 10, WS_GROUP | kTab},
    {IDC_FREQUENCY, ControlKind::RadioButton, "Frequency", 50, 166, 60, 10},
    {IDC_TRACE_DELAY, ControlKind::Edit, "", 120, 165, 36, 12, WS_GROUP | kTab},
    {IDC_TRACE_DELAY_CAPTION, ControlKind::Static, "ms Delay", 160, 167, 40, 10},
    {IDC_MS_PER_DIV, ControlKind::Custom, "", 4, 180, 230, 44, kTab},
    {IDC_TRIGGER_GROUP, ControlKind::GroupBox, "Triggering", 2, 232, 234, 100},
    {IDC_MODE_OFF, ControlKind::Custom, "", 8, 244, 52, 14},
    {IDC_MODE_AUTO, ControlKind::Custom, "", 64, 244, 52, 14},
    {IDC_MODE_NORMAL, ControlKind::Custom, "", 120, 244, 52, 14},
    {IDC_MODE_SINGLE, ControlKind::Custom, "", 176, 244, 52, 14},
    {IDC_SOURCE_CAPTION, ControlKind::Static, "Source", 8, 265, 40, 10},
    {IDC_SOURCE1, ControlKind::Custom, "", 64, 262, 52, 14},
    {IDC_SOURCE2, ControlKind::Custom, "", 120, 262, 52, 14},
    {IDC_SLOPE_CAPTION, ControlKind::Static, "Slope", 8, 283, 40, 10},
    {IDC_RISING, ControlKind::Custom, "", 64, 280, 52, 14},
    {IDC_FALLING, ControlKind::Custom, "", 120, 280, 52, 14},
    {IDC_LEVEL_CAPTION, ControlKind::Static, "Trigger Level (uV)", 8, 300, 80, 10},
    {IDC_TRIGGER_LEVEL, ControlKind::Edit, "", 92, 298, 40, 12, kTab},
    {IDC_DELAY_CAPTION, ControlKind::Static, "Trigger Delay (ms)", 8, 316, 80, 10},
    {IDC_TRIGGER_DELAY, ControlKind::Edit, "", 92, 314, 40, 12, kTab},
    {IDC_SCOPE_SLIDER, ControlKind::Custom, "", 240, 4, 8, 8},
    {IDC_T1_LABEL0, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_T1_LABEL1, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_T1_LABEL2, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_T1_LABEL3, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_T1_LABEL4, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_T1_LABEL5, ControlKind::Custom, "", 250, 4, 28, 8},
    {IDC_DISPLAY, ControlKind::Static, "", 280, 6, 200, 200},
    {IDC_T2_LABEL0, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_T2_LABEL1, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_T2_LABEL2, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_T2_LABEL3, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_T2_LABEL4, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_T2_LABEL5, ControlKind::Custom, "", 482, 4, 28, 8},
    {IDC_HLABEL0, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_HLABEL1, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_HLABEL2, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_HLABEL3, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_HLABEL4, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_HLABEL5, ControlKind::Custom, "", 270, 210, 36, 8},
    {IDC_FREQ_SLIDER, ControlKind::Custom, "", 280, 220, 200, 24, 0, true},
    {IDC_HISTORY_SLIDER, ControlKind::Custom, "", 280, 220, 200, 10, 0, true},
    {IDC_DELAY_SLIDER, ControlKind::Custom, "", 280, 220, 200, 8},
}};

// The text after a tab is display only; Ctrl+O and Ctrl+S themselves come from the accelerator
// table in CMainFrame::PreTranslateMessage, so a changed key needs both places. The File entry
// with number 0 and no text separates Exit from the file commands. Check marks are not stored
// here, since CMainFrame::ShowMenuStates works them out when a menu opens.
const std::vector<MenuTemplate> kMainMenu{
    {0,
     "&File",
     {{ID_FILE_OPEN, "&Open Configuration File...\tCtrl+O", {}},
      {ID_FILE_SAVE, "&Save Configuration File\tCtrl+S", {}},
      {0, nullptr, {}},
      {ID_APP_EXIT, "E&xit", {}}}},
    {0, "&View", {{ID_VIEW_TOOLBAR, "&Toolbar", {}}, {ID_VIEW_STATUS_BAR, "&Status Bar", {}}, {ID_TOOL_TIP, "Tool Tip", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Oscilloscope...", {}}}},
};

// Code addresses the buttons by position: CreateBars gives positions 0 to 2 their pictures, and
// SetPlaying rewrites position 2 to switch between pause and play. Reordering this list, or
// inserting before ID_PAUSE, means changing both.
const ToolBarTemplate kMainToolBar{IDR_MAINFRAME, CSize(16, 15), {ID_FILE_OPEN, ID_FILE_SAVE, ID_PAUSE}, 5, &ToolPicture};

// Must run before the frame is created, so the texts are there when the bars are set up. As in
// MFC, a command's text before the line break is the longer prompt and the part after it the short
// tool tip. ID_PLAY needs a text although the template lacks it, because the pause button takes
// over that command while paused. The texts of the state, trace and time panes are placeholders
// that CreateBars blanks.
void RegisterOscilloscopeStrings() {
  RegisterStringTable({
      {ID_INDICATOR_STATE, "State"},
      {ID_INDICATOR_VERTICAL1, "Vertical Units 1"},
      {ID_INDICATOR_VERTICAL2, "Vertical Units 2"},
      {ID_INDICATOR_HORIZONTAL, "Horizontal Units"},
      {ID_INDICATOR_PLAY, "PLAY"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_FILE_OPEN, "Open a configuration file\nOpen"},
      {ID_FILE_SAVE, "Save the configuration to a file\nSave"},
      {ID_PAUSE, "Pause and browse the history\nPause"},
      {ID_PLAY, "Back to the live view\nPlay"},
  });
}

// The picture is drawn once, during this call, and stored under the number that
// CMainFrame::OnCreate passes to LoadIcon, so it has to be registered before the frame is created.
void RegisterOscilloscopeIcon() { RegisterIcon(IDR_MAINFRAME, Icon()); }
