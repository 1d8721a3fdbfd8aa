#pragma once
// The crosstalk program's numbers: resources, controls, commands, timers, messages.

#include "ChannelGrid/GridResource.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

namespace crosstalk {

constexpr UINT IDR_MAINFRAME = 128;  // menu, tool bar, icon
constexpr UINT IDD_WIZARD = 102;
constexpr int IDC_WIZARD_PROGRESS = 1019;
constexpr int IDC_WIZARD_MESSAGE = 1020;
constexpr int IDC_WIZARD_PICTURE = 1021;
constexpr int IDC_WIZARD_BUTTON = 1024;
constexpr int IDC_WIZARD_FINISH = 12325;

constexpr UINT ID_RUN = 32802;
constexpr UINT ID_SAVE_VALUES = 32805;
constexpr UINT ID_SELECT_BAD = 32808;
constexpr UINT ID_DISABLE_BAD = 32810;
constexpr UINT ID_SELECT_CORRELATED = 32811;
constexpr UINT ID_DISABLE_CORRELATED = 32812;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_LEVEL_BAR = 59394;  // the load-level tool bar

constexpr UINT kTimerStart = 0;  // the view's: the program's start, 1 ms after creation
// The wizard page's timers.
constexpr UINT kTimerRecording = 0;
constexpr UINT kTimerRestore = 2;
constexpr UINT kTimerCollectStart = 3;
constexpr UINT kTimerCollecting = 4;
constexpr UINT kTimerCalculate = 5;

// Posted to the view: a wizard page has ended (wParam 1 when cancelled).
constexpr UINT WM_WIZARD_ENDED = WM_USER + 20;

constexpr uint32_t kLauncherCrosstalk = 11;
constexpr const char kTitle[] = "Crosstalk";

extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
extern const DialogTemplate kWizardTemplate;
// The status-bar prompts and indicator texts.
void RegisterCrosstalkStrings();

}  // namespace crosstalk
