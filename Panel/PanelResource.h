#pragma once
// The spike panel's numbers: resources, controls, commands and messages.

#include "ChannelGrid/GridResource.h"
#include "platform/ui/ComboBoxEx.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

#include <vector>

namespace panel {

constexpr UINT IDR_MAINFRAME = 128;  // menu, tool bar, icon

constexpr UINT ID_CLEAR_PERIOD = 32781;       // the clear-period list on the tool bar
constexpr UINT ID_OPEN_SELECTED = 32782;
constexpr UINT ID_SCALE_TEXT_SLOT = 32799;    // the tool bar's place of the scale text
constexpr UINT ID_SCALE_SLIDER = 32800;
constexpr UINT ID_PROPERTIES = 32801;
constexpr UINT ID_SHOW_IMPEDANCES = 32802;
constexpr UINT ID_FONT_LARGER = 32803;
constexpr UINT ID_FONT_SMALLER = 32804;
constexpr UINT ID_POPUP_LABELS_TOOL = 32808;
constexpr UINT IDC_SCALE_TEXT = 1010;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_LEVEL_BAR = 59394;
constexpr UINT ID_PANEL_VIEW = 59648;

// Posted to the view: a map file another program announced (the name waits in the view).
constexpr UINT WM_MAP_ANNOUNCED = WM_USER + 10;
// Posted to the frame: the main program has gone, end now.
constexpr UINT WM_END_NOW = WM_USER + 21;

constexpr uint32_t kLauncherPanel = 1;
constexpr int kSingleProgram = 3;
constexpr const char kErrorCaption[] = "Panel Error";

extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
void RegisterPanelStrings();
QImage PanelIcon();

}  // namespace panel
