// The menu, tool bar, wizard page and options dialog of the impedance program.

#include "Ohmsweep/OhmsweepResource.h"

#include "ChannelGrid/GridToolPictures.h"

#include <QPainter>

#include <algorithm>

// Fixed tables and small builders that describe the program's menu, tool bar, dialogs, command
// texts and icon to the window layer. The numbers in them are the link to the behaviour: a menu
// choice that reaches the view arrives as its number in OnViewCommand, which acts on the ones its
// switch names and hands the rest to OnCommand. The tables have external linkage only because the
// included resource header declares them extern first; a const object defined without that would
// stay private to this file. In a menu, an entry with number 0 and no text stands between groups
// and carries no command.
const std::vector<MenuTemplate> kMainMenu{
    {0,
     "&File",
     {{ID_RUN, "Run", {}}, {ID_SAVE_VALUES, "Save Values...", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&Edit",
     {{grid::ID_EDIT_SELECT_ALL, "Select &All", {}},
      {ID_SELECT_BAD, "Select &Bad", {}},
      {ID_DISABLE_BAD, "Disable Bad Channels", {}}}},
    {0, "&View", {{ID_VIEW_STATUS_BAR, "&Status Bar", {}}, {0, nullptr, {}}, {ID_OPTIONS, "Options...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Ohmsweep...", {}}}},
};

namespace {

// The grid's pictures in the tool bar's order of buttons.
QImage ToolPicture(int image) {
  using grid::GridTool;
  // Must stay in step with the non-zero commands of kMainToolBar, since the position here is the
  // picture number. The zeros there do not count: the refresh command is the ninth entry of that
  // list but takes picture 6.
  static constexpr GridTool kOrder[] = {GridTool::Hold,    GridTool::OpenMap,     GridTool::DefaultMap,
                                        GridTool::MapInfo, GridTool::TitleLarger, GridTool::TitleSmaller,
                                        GridTool::Refresh, GridTool::Magnify,     GridTool::Broadcast};
  // A number outside the table gets the nearest end instead of reading past it: -1 gives Hold, 9
  // gives Broadcast. The cast to int is needed because std::clamp wants one type for its three
  // arguments.
  return grid::GridToolPicture(kOrder[std::clamp(image, 0, int(std::size(kOrder)) - 1)]);
}

}  // namespace

// The 9 counts the buttons without the four zeros, and equals the length of kOrder. Adding a
// button means changing the command list, this count and kOrder together.
const ToolBarTemplate kMainToolBar{
    IDR_MAINFRAME,
    CSize(16, 15),
    {grid::ID_HOLD, 0, grid::ID_LOAD_MAPFILE_TOOL, grid::ID_LOAD_DEFAULT_MAPFILE_TOOL, grid::ID_MAPFILE_INFO_TOOL,
     grid::ID_TITLE_LARGER, grid::ID_TITLE_SMALLER, 0, grid::ID_REFRESH_SCREEN, 0, grid::ID_MAGNIFY_TOOL, 0,
     grid::ID_BROADCAST_SELECTION_TOOL},
    9,
    &ToolPicture};

// The rectangles overlap, so the controls cannot all be shown together: the progress bar spans
// heights 50 to 60 and the date picker 40 to 53 in the same columns. The Finish number matters
// beyond this table, because RunWizard counts a wizard as finished only when DoModal returns
// ID_WIZFINISH.
const DialogTemplate kWizardPageTemplate{
    IDD_WIZARD_PAGE,
    "Ohmsweep",
    270,
    146,
    {
        {IDC_PAGE_MESSAGE, ControlKind::Static, "", 7, 7, 256, 40},
        {IDC_PAGE_PROGRESS, ControlKind::Progress, "", 7, 50, 256, 10, 0, true},
        {IDC_PAGE_PICTURE, ControlKind::Picture, "", 240, 7, 20, 20, 0, true},
        {IDC_STOP_RECORDING, ControlKind::PushButton, "Button", 95, 64, 80, 14, WS_TABSTOP, true},
        {IDC_PAGE_SERIAL_LABEL, ControlKind::Static, "Enter Array S/N:", 7, 30, 100, 8, 0, true},
        {IDC_PAGE_SERIAL, ControlKind::ComboEdit, "", 7, 40, 120, 80, WS_TABSTOP | CBS_SORT, true},
        {IDC_PAGE_DATE_LABEL, ControlKind::Static, "Enter Date of Implantation:", 140, 30, 120, 8, 0, true},
        {IDC_PAGE_DATE, ControlKind::DatePicker, "", 140, 40, 120, 13, WS_TABSTOP, true},
        {IDC_PAGE_STERILIZATION_LABEL, ControlKind::Static, "Type of Sterilization", 7, 58, 100, 8, 0, true},
        {IDC_PAGE_STERILIZATION, ControlKind::ComboEdit, "", 7, 68, 120, 80, WS_TABSTOP | CBS_SORT, true},
        {IDC_PAGE_COMMENTS_LABEL, ControlKind::Static, "Comments:", 140, 58, 100, 8, 0, true},
        {IDC_PAGE_COMMENTS, ControlKind::Edit, "", 140, 68, 120, 30, WS_TABSTOP | ES_MULTILINE, true},
        {IDC_PAGE_OPT_OUT, ControlKind::CheckBox, "Opt-out.  Note: Checking this will risk Veltrane support", 7, 104,
         256, 10, WS_TABSTOP, true},
        {ID_WIZBACK, ControlKind::PushButton, "< &Back", 52, 126, 50, 14, WS_TABSTOP | WS_DISABLED},
        {ID_WIZNEXT, ControlKind::DefPushButton, "&Next >", 102, 126, 50, 14, WS_TABSTOP},
        {ID_WIZFINISH, ControlKind::PushButton, "Finish", 156, 126, 50, 14, WS_TABSTOP, true},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 213, 126, 50, 14, WS_TABSTOP},
    }};

// Control numbers are unique only within one dialog: 1019 is the minimum value here but the
// progress bar on the wizard page, so look a control up through its own dialog. The entries
// numbered -1 share that number and cannot be told apart by it. M, ExpectedRMS and B are disabled,
// yet OnOptions still fills them and passes them back to ApplyOptions.
const DialogTemplate kOptionsTemplate{
    IDD_OPTIONS,
    "Options",
    263,
    183,
    {
        {-1, ControlKind::GroupBox, "Impedance Calculation Settings", 7, 7, 120, 72, WS_DISABLED},
        {-1, ControlKind::Static, "M", 14, 22, 50, 8},
        {IDC_OPT_M, ControlKind::Edit, "", 70, 20, 50, 13, WS_DISABLED},
        {-1, ControlKind::Static, "ExpectedRMS", 14, 40, 50, 8},
        {IDC_OPT_EXPECTED, ControlKind::Edit, "", 70, 38, 50, 13, WS_DISABLED},
        {-1, ControlKind::Static, "B", 14, 58, 50, 8},
        {IDC_OPT_B, ControlKind::Edit, "", 70, 56, 50, 13, WS_DISABLED},
        {-1, ControlKind::GroupBox, "Min / Max Values", 136, 7, 120, 72},
        {-1, ControlKind::Static, "Minimum Value", 142, 22, 56, 8},
        {IDC_OPT_MIN, ControlKind::Edit, "", 200, 20, 50, 13, WS_TABSTOP},
        {-1, ControlKind::Static, "Maximum Value", 142, 40, 56, 8},
        {IDC_OPT_MAX, ControlKind::Edit, "", 200, 38, 50, 13, WS_TABSTOP},
        {-1, ControlKind::GroupBox, "Array Info", 7, 84, 249, 72},
        {IDC_OPT_OUT, ControlKind::CheckBox, "Opt-out", 14, 96, 60, 10, WS_TABSTOP},
        {IDC_PAGE_SERIAL_LABEL, ControlKind::Static, "Array S/N:", 14, 112, 80, 8},
        {IDC_OPT_SERIAL, ControlKind::ComboEdit, "", 100, 110, 150, 80, WS_TABSTOP | CBS_SORT},
        {IDC_PAGE_DATE_LABEL, ControlKind::Static, "Date of Implantation:", 14, 126, 80, 8},
        {IDC_OPT_DATE, ControlKind::DatePicker, "", 100, 124, 150, 13, WS_TABSTOP},
        {IDC_PAGE_STERILIZATION_LABEL, ControlKind::Static, "Type of Sterilization", 14, 140, 80, 8},
        {IDC_OPT_STERILIZATION, ControlKind::ComboEdit, "", 100, 138, 150, 80, WS_TABSTOP | CBS_SORT},
        {IDOK, ControlKind::DefPushButton, "OK", 145, 162, 50, 14, WS_GROUP | WS_TABSTOP},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 206, 162, 50, 14, WS_TABSTOP},
    }};

// The texts are keyed by the same numbers as the menu commands, so a renumbered command keeps its
// text as long as both use the constant. Run it before anything looks these texts up.
void RegisterOhmsweepStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_RUN, "Run the impedance test"},
      {ID_SAVE_VALUES, "Save the impedance values"},
      {ID_OPTIONS, "Calculation settings and array information"},
      {ID_SELECT_BAD, "Select the channels whose impedance is out of range"},
      {ID_DISABLE_BAD, "Switch sampling and spike extraction off on the channels out of range"},
  });
}

// Draws the icon in code, so no picture file is needed. Drawing text uses Qt's fonts, so the Qt
// GUI application object must exist before this is called.
QImage OhmsweepIcon() {
  // A QImage made from a size starts with undefined pixels; the fill that follows gives every
  // pixel a value before the letter is drawn.
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 0, 0));
  QPainter p(&icon);
  p.setPen(QPen(QColor(255, 255, 0), 2));
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "Z");
  return icon;
}
