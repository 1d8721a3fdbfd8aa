/*
 * Ties the menu, tool bar, dialogs and prompts to the view code that answers them, all through one
 * set of numbers.
 */
#pragma once
// The modulation program's numbers: resources, controls, commands.

#include "platform/ui/ControlBars.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

constexpr UINT IDR_MAINFRAME = 128;  // menu, tool bar, icon
// Equal to IDR_MAINFRAME; the two are handed to different calls, the form's to the view's base
// class and the other to RegisterIcon and the tool bar.
constexpr UINT IDD_MODULATION_FORM = 128;
constexpr UINT IDC_UNIT_LIST = 1005;
constexpr UINT IDD_FREQUENCY_RANGE = 135;
constexpr int IDC_LOW_FREQUENCY = 1013;
constexpr int IDC_HIGH_FREQUENCY = 1014;
constexpr int IDC_BIN_COUNT = 1015;
constexpr UINT IDD_RANGE_WARNING = 136;
constexpr UINT IDD_WINDOW_COUNT = 138;
constexpr int IDC_WINDOW_COUNT = 1019;

// CViewModulation::OnViewCommand switches on these; a new view command needs a case there as well.
constexpr UINT ID_UNCLASSIFIED_UNITS = 32771;
constexpr UINT ID_FONT_LARGER = 32772;
constexpr UINT ID_FONT_SMALLER = 32773;
constexpr UINT ID_ALL_UNITS = 32774;
constexpr UINT ID_RESTART = 32775;
constexpr UINT ID_PAUSE = 32776;
constexpr UINT ID_DELETE_UNITS = 32777;
constexpr UINT ID_INDEX_LABEL = 32778;
constexpr UINT ID_INDEX_COUNTER = 32779;
constexpr UINT ID_TIMING_OPTIONS = 32780;
constexpr UINT ID_SECONDS_LABEL = 32782;
constexpr UINT ID_SECONDS_COUNTER = 32783;
constexpr UINT ID_FREQUENCY_RANGE = 32785;
constexpr UINT ID_WINDOW_COUNT = 32786;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

constexpr uint32_t kLauncherModulation = 8;

constexpr const char kTitle[] = "Neural Modulation";
// Shown by RebuildUnits when the unit table comes out empty.
constexpr const char kNoUnitsText[] =
    "No units are available to be displayed\n\nEither define some sorted units, or\nenable viewing of unclassified "
    "units";

// A namespace-scope const is local to its source file unless declared extern first, so the file
// with the definitions must include this header.
extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
extern const DialogTemplate kFrequencyRangeTemplate;
extern const DialogTemplate kRangeWarningTemplate;
extern const DialogTemplate kWindowCountTemplate;
// The status-bar prompts and indicator texts.
void RegisterModulationStrings();
