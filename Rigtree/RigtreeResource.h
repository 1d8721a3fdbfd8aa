#pragma once
// The hardware configuration browser's numbers: resources, panes, commands, messages.

#include "platform/ui/ControlBars.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

#include <vector>

constexpr UINT IDR_MAINFRAME = 128;  // menu, tool bar, icon, title
constexpr UINT IDC_CATEGORY_TREE = 1001;
constexpr UINT IDC_CONFIG_LIST = 1002;

constexpr UINT ID_VIEW_ICONS = 32776;
constexpr UINT ID_VIEW_UNUSED = 32777;
constexpr UINT ID_PROPERTIES_POPUP = 32783;
constexpr UINT ID_SELECT_ALL = 32788;
constexpr UINT ID_VIEW_FULLROW = 32791;
constexpr UINT ID_PROPERTIES = 32790;
constexpr UINT ID_BROADCAST_SELECTIONS = 32793;
constexpr UINT ID_BROADCAST_CHANNEL_SELECTIONS = 32794;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_LIST = 59410;
constexpr UINT ID_VIEW_DETAILS = 59411;
constexpr UINT ID_VIEW_ARRANGE_NAME = 32801;
constexpr UINT ID_VIEW_ARRANGE_TYPE = 32802;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;

// Posted to the frame: save the placement; set the tree column's width (wParam).
constexpr UINT WM_SAVE_PLACEMENT = WM_USER + 10;
constexpr UINT WM_TREE_WIDTH = WM_USER + 11;
// Posted by the list to itself once a key has done its work.
constexpr UINT WM_LIST_KEY_DONE = WM_USER + 12;
// Posted by the list to the frame when its selection changed: the commands' states follow.
constexpr UINT WM_UPDATE_COMMANDS = WM_USER + 13;

constexpr UINT AFX_IDW_PANE_FIRST_ID = 0xE900;  // the splitter, the frame's one pane
constexpr UINT kRefreshTimer = 1;  // the refill after a burst of reports
constexpr uint32_t kLauncherRigtree = 0;
constexpr const char kTitle[] = "Hardware Configuration";

extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
// The status-bar texts and the row icons.
void RegisterRigtreeResources();
