#pragma once
// Numbers of the dialogs library's tool bars, menu, icons, dialogs and commands, as the
// display programs that put its bars around their views know them.

#include "platform/ui/Types.h"

namespace optiform {

// Tool bars, menu and dialog.
constexpr UINT IDR_CHANNEL_TOOLBAR = 129;
constexpr UINT IDR_DISPLAY_MENU = 129;
constexpr UINT IDR_STATUS_TOOLBAR = 191;
constexpr UINT IDD_STATUS = 181;

// Icons: channel pictures of the channel chooser and the load levels.
constexpr UINT IDI_DIMMED_CHANNEL = 179;
constexpr UINT IDI_CHANNEL = 180;
constexpr UINT IDI_SPIKES_CONTINUOUS = 182;
constexpr UINT IDI_NOTHING = 183;
constexpr UINT IDI_CONTINUOUS = 184;
constexpr UINT IDI_SPIKES = 185;
constexpr UINT IDI_LOAD_HIGH = 186;
constexpr UINT IDI_LOAD_CRITICAL = 187;
constexpr UINT IDI_LOAD_MEDIUM = 188;
constexpr UINT IDI_LOAD_LOW = 189;
constexpr UINT IDI_NTRODE_CONTINUOUS = 191;
constexpr UINT IDI_NTRODE_NOTHING = 192;
constexpr UINT IDI_NTRODE_SPIKES = 193;
constexpr UINT IDI_NTRODE_SPIKES_CONTINUOUS = 194;

// Commands of the tool bars and the menu.
constexpr UINT ID_NTRODE_SELECTION = 32771;  // the channel combo box
constexpr UINT ID_NEXT_KEY = 32772;          // keypad +
constexpr UINT ID_BACK_KEY = 32773;          // keypad -
constexpr UINT ID_NEXT = 32774;
constexpr UINT ID_BACK = 32776;
constexpr UINT ID_VIEW_CONTINUOUS = 32777;
constexpr UINT ID_VIEW_CLASSIFICATION = 32778;
constexpr UINT ID_NTRODE_PROPERTIES = 32779;
constexpr UINT ID_CHANNEL_PROPERTIES = 32780;
constexpr UINT ID_VIEW_PROPERTIES = 32781;
constexpr UINT ID_LEVEL_OF_CRITICALITY = 32782;
constexpr UINT ID_HIDE_CONTINUOUS = 32783;
constexpr UINT ID_HIDE_PROPERTIES = 32784;
constexpr UINT ID_HIDE_CLASSIFICATION = 32787;
constexpr UINT ID_VIEW_TOOLTIP = 32793;
constexpr UINT ID_HIDE_TOOLTIP = 32797;
constexpr UINT ID_BROADCAST = 32798;
constexpr UINT ID_PERSIST = 32804;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_APP_ABOUT = 100;

}  // namespace optiform
