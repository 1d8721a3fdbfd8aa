// The menu, tool bar, wizard page and texts of the crosstalk program.

#include "Crosstalk/CrosstalkResource.h"

#include "ChannelGrid/GridToolPictures.h"

#include <QPainter>

#include <algorithm>

namespace crosstalk {

using namespace grid;

// An entry with id 0 and a null text is a separator. The frame's OnFrameCommand handles exit,
// about and the two bar toggles itself and sends other ids to the view as WM_COMMAND, so a new
// entry needs a case in one of the two. ShowChecks sets the check marks.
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

// The tool bar's pictures in its order of buttons.
QImage ToolPicture(int image) {
  // Indexed by picture number, which skips the zero entries of kMainToolBar: ID_REFRESH_SCREEN is
  // the seventh entry there but has picture 5. A button added or moved there must be added or
  // moved here too.
  static constexpr GridTool kOrder[] = {GridTool::OpenMap,     GridTool::DefaultMap,   GridTool::MapInfo,
                                        GridTool::TitleLarger, GridTool::TitleSmaller, GridTool::Refresh,
                                        GridTool::Magnify,     GridTool::Broadcast};
  // An index outside the table gives the nearest end: -1 gives OpenMap and 8 gives Broadcast.
  return GridToolPicture(kOrder[std::clamp(image, 0, int(std::size(kOrder)) - 1)]);
}

}  // namespace

// The 8 counts the buttons without the three zero entries and has to agree with the length of
// kOrder in ToolPicture.
const ToolBarTemplate kMainToolBar{
    IDR_MAINFRAME,
    CSize(16, 15),
    {ID_LOAD_MAPFILE_TOOL, ID_LOAD_DEFAULT_MAPFILE_TOOL, ID_MAPFILE_INFO_TOOL, ID_TITLE_LARGER, ID_TITLE_SMALLER, 0,
     ID_REFRESH_SCREEN, 0, ID_MAGNIFY_TOOL, 0, ID_BROADCAST_SELECTION_TOOL},
    8,
    &ToolPicture};

// The picture (from 10, 74) and the push button (from 10, 76) overlap, so a page has room for one
// of them at a time. Finish starts disabled, while Cancel can be used from the start.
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

// The CAP and NUM ids are the ones the frame hands to SetIndicators, so these texts have to be
// registered before the frame is created.
void RegisterCrosstalkStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_RUN, "Run the crosstalk test again"},
      {ID_SAVE_VALUES, "Save the crosstalk report"},
      {ID_SELECT_BAD, "Select the channels with crosstalk"},
      {ID_DISABLE_BAD, "Switch spike extraction off on the channels with crosstalk"},
  });
}

}  // namespace crosstalk
