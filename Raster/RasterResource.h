/*
 * Gives the raster's menus, tool bars, chooser, timers and window messages the numbers by which
 * they find each other. A command number ties together a menu entry, a tool bar button, its text
 * in the string table and its case in the view's command switch, so one constant serves them all.
 * The templates declared at the end use these numbers, and RegisterRasterStrings has to run before
 * the texts are looked up. Timer numbers count per window, so the view and the frame may use the
 * same one.
 */
#pragma once
// The raster program's numbers: resources, commands, controls, timers and messages.

#include "platform/ui/ComboBoxEx.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

constexpr UINT IDR_MAINFRAME = 128;     // menu, playback tool bar, icon
constexpr UINT IDR_CHANNELBAR = 148;    // channel tool bar
constexpr UINT IDD_CHOOSER = 130;
constexpr UINT IDR_POPUP = 131;
constexpr UINT IDR_SORT = 144;

// Commands.
constexpr UINT ID_PLAY = 32772;
constexpr UINT ID_SCROLL = 32773;
constexpr UINT ID_PAUSE = 32774;
constexpr UINT ID_SINGLE_LINE = 32775;
constexpr UINT ID_SPLIT = 32776;
constexpr UINT ID_RATE = 32777;
constexpr UINT ID_SELECTED_LINE = 32779;
constexpr UINT ID_MINIMIZE = 32781;
constexpr UINT ID_MAXIMIZE = 32782;
constexpr UINT ID_DELETE_LINES = 32783;
constexpr UINT ID_MOVE_DOWN = 32784;
constexpr UINT ID_MOVE_UP = 32785;
constexpr UINT ID_SHOW_EVENTS = 32786;
constexpr UINT ID_SHOW_CONTINUOUS = 32787;
constexpr UINT ID_UPDATE_DISPLAY = 32788;
constexpr UINT ID_SORT = 32789;
constexpr UINT ID_CHOOSE = 32790;
constexpr UINT ID_ADD_ALL = 32791;
constexpr UINT ID_CLEAR_ALL = 32792;
constexpr UINT ID_OPEN_SELECTED = 32793;
constexpr UINT ID_SCALE_TEXT = 32794;
constexpr UINT ID_SMALLER_LINES = 32795;
constexpr UINT ID_LARGER_LINES = 32796;
constexpr UINT ID_SORT_CHANNEL = 32799;
constexpr UINT ID_SORT_MODE = 32800;
constexpr UINT ID_SORT_UNITS = 32801;
// Handled exactly like ID_DELETE_LINES by the view.
constexpr UINT ID_DELETE_LINES2 = 32802;
constexpr UINT ID_BROADCAST = 32804;
constexpr UINT ID_SCALE_SLIDER = 32805;
constexpr UINT ID_SCALE_GAP = 32808;
constexpr UINT ID_SPLIT_LFP = 32811;
constexpr UINT ID_SELECTED_GAP = 32812;
constexpr UINT ID_FONT_LARGER = 32813;
constexpr UINT ID_FONT_SMALLER = 32814;
constexpr UINT ID_VIEW_PLAYBACK_BAR = 32815;
constexpr UINT ID_VIEW_CHANNEL_BAR = 32817;
constexpr UINT ID_VIEW_LEVEL_BAR = 32818;
constexpr UINT ID_RAW = 32819;
constexpr UINT ID_POPUP_OPEN = 32820;
constexpr UINT ID_POPUP_BROADCAST = 32821;
constexpr UINT ID_POPUP_PROPERTIES = 32822;
// This number, ID_FILE_SAVE and the ID_EDIT_ numbers equal those MFC gives its standard commands.
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP_FINDER = 57605;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
constexpr UINT ID_LEVEL_BAR = AFX_IDW_TOOLBAR + 2;
constexpr UINT ID_CHANNEL_BAR = AFX_IDW_TOOLBAR + 3;
constexpr UINT ID_RASTER_VIEW = 0xE900;  // the pane the frame gives what its bars leave

// Chooser controls.
constexpr int IDC_SHOWN = 1003;
constexpr int IDC_HIDDEN = 1005;
constexpr int IDC_MOVE_RIGHT = 1007;
constexpr int IDC_MOVE_LEFT = 1009;
constexpr int IDC_ALL_RIGHT = 1011;
constexpr int IDC_ALL_LEFT = 1013;

// Timers and messages.
constexpr UINT kTimerRedraw = 0;  // of the view: 200 ms after a channel report
constexpr UINT kRedrawDelayMs = 200;
constexpr UINT kTimerFrame = 1;  // of the view: what was drawn shows at the next frame
// At most 25 frames a second. The view also hands this to the data thread as its report interval,
// so both paces change together.
constexpr UINT kFrameMs = 40;
// 4 turns of 10 ms make the 40 ms of kFrameMs. Nothing derives it, so it must be changed by hand
// with kFrameMs.
constexpr int kDrainsPerFrame = 4;  // the pump's 10 ms turns in a frame
// Equal to kTimerFrame without a clash, since that one is set on the view's window.
constexpr UINT kTimerSlider = 1;  // of the frame: 100 ms after the slider last moved
constexpr UINT kSliderSettleMs = 100;
// WM_USER itself brings the data thread's reports to the view, so these messages must stay clear
// of it.
constexpr UINT WM_RASTER_LINE_MODE = WM_USER + 50;
constexpr UINT WM_RASTER_RATE = WM_USER + 51;
constexpr UINT WM_RASTER_SCALE = WM_USER + 52;

constexpr uint32_t kLauncherRaster = 2;
constexpr int kLauncherSingle = 3;
constexpr const char kTitle[] = "Raster Plot";
constexpr const char kErrorCaption[] = "Tolvane Error";

extern const std::vector<MenuTemplate> kMainMenu;
extern const std::vector<MenuTemplate> kSortMenu;
extern const std::vector<MenuTemplate> kPopupMenu;
extern const ToolBarTemplate kPlaybackBar;
extern const ToolBarTemplate kChannelBar;
extern const DialogTemplate kChooserTemplate;
void RegisterRasterStrings();
QImage RasterIcon();
