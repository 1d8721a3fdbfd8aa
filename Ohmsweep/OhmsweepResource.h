#pragma once
// The impedance program's numbers: resources, templates, controls, commands, timers.

#include "ChannelGrid/GridResource.h"
#include "platform/ui/ControlBars.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Ui.h"

constexpr UINT IDR_MAINFRAME = 128;  // menu, tool bar, icon
constexpr UINT IDD_WIZARD_PAGE = 102;
constexpr UINT IDD_OPTIONS = 346;

// The wizard page (template 102) and the sheet's buttons around it.
constexpr int IDC_PAGE_PROGRESS = 1019;
constexpr int IDC_PAGE_MESSAGE = 1020;
constexpr int IDC_PAGE_PICTURE = 1021;
constexpr int IDC_STOP_RECORDING = 1024;
constexpr int IDC_PAGE_SERIAL = 1025;
constexpr int IDC_PAGE_DATE = 1027;
constexpr int IDC_PAGE_STERILIZATION = 1028;
constexpr int IDC_PAGE_COMMENTS = 1029;
constexpr int IDC_PAGE_OPT_OUT = 1030;
constexpr int IDC_PAGE_SERIAL_LABEL = 1031;
constexpr int IDC_PAGE_DATE_LABEL = 1032;
constexpr int IDC_PAGE_STERILIZATION_LABEL = 1033;
constexpr int IDC_PAGE_COMMENTS_LABEL = 1034;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// The options dialog (template 346).
constexpr int IDC_OPT_M = 1016;
constexpr int IDC_OPT_EXPECTED = 1017;
constexpr int IDC_OPT_B = 1018;
constexpr int IDC_OPT_MIN = 1019;
constexpr int IDC_OPT_MAX = 1020;
constexpr int IDC_OPT_OUT = 1030;
constexpr int IDC_OPT_SERIAL = 1035;
constexpr int IDC_OPT_DATE = 1036;
constexpr int IDC_OPT_STERILIZATION = 1037;

constexpr UINT ID_RUN = 32802;
constexpr UINT ID_OPTIONS = 32803;
constexpr UINT ID_SAVE_VALUES = 32805;
constexpr UINT ID_SELECT_BAD = 32808;
constexpr UINT ID_DISABLE_BAD = 32810;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_LEVEL_BAR = 59394;  // the load-level tool bar

// Timers of the view: the start-up (once) and the special run's check; each cell's
// re-arm timer is kRearmTimerBase + its channel.
constexpr UINT kTimerStart = 0;
constexpr UINT kTimerSwitchCheck = 1;
constexpr UINT kRearmTimerBase = 1000;
constexpr UINT kRearmMs = 3000;
constexpr UINT kSwitchCheckMs = 200;
// The special run gives up its check after this many evaluations (about a minute).
constexpr unsigned kSwitchCheckTries = 300;
constexpr uint32_t kLauncherOhmsweep = 10;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;  // the view, the pane that fills the frame

constexpr const char kTitle[] = "Ohmsweep";

extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
extern const DialogTemplate kWizardPageTemplate;
extern const DialogTemplate kOptionsTemplate;
void RegisterOhmsweepStrings();
QImage OhmsweepIcon();
