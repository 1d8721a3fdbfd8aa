#pragma once
// The signal-to-noise program's numbers: resources, controls, commands, timers.

#include "platform/ui/ControlBars.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

constexpr UINT IDR_MAINFRAME = 128;      // menu, tool bar, icon
constexpr UINT IDD_CLARIMETER_FORM = 130;
constexpr UINT IDC_UNIT_LIST = 1001;

constexpr UINT ID_RESTART = 32771;
constexpr UINT ID_FONT_LARGER = 32772;
constexpr UINT ID_FONT_SMALLER = 32773;
constexpr UINT ID_ALL_UNITS = 32774;
constexpr UINT ID_PAUSE = 32776;
constexpr UINT ID_UNCLASSIFIED_UNITS = 32777;
constexpr UINT ID_DELETE_KEY = 32778;  // an accelerator no command takes
constexpr UINT ID_COUNTER_LABEL = 32779;
constexpr UINT ID_COUNTER = 32780;
constexpr UINT ID_OPTIONS = 32781;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

constexpr UINT kTimerValues = 1;  // 500 ms after a channel report: refresh the list
constexpr UINT kValuesDelayMs = 500;
constexpr UINT kTimerQuiet = 2;  // a background run looks once a second whether data still comes
constexpr UINT kQuietCheckMs = 1000;
constexpr UINT kTimerTurn = 3;  // a background run looks once a second whether the electrode tests are done
constexpr UINT kTurnCheckMs = 1000;
constexpr UINT kTimerSettingsBack = 4;  // then, until the user's settings are back in the channels
constexpr UINT kSettingsBackCheckMs = 250;
constexpr uint32_t kLauncherClarimeter = 9;

constexpr const char kTitle[] = "Signal to Noise Ratio";
constexpr const char kNoUnitsText[] =
    "No units are available to be displayed\n\nEither define some sorted units, or\nenable viewing of unclassified "
    "units";

extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
// The status-bar prompts and indicator texts.
void RegisterClarimeterStrings();
