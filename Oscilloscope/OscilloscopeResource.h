/*
 * Ties the form, menu and tool bar templates to the code that finds controls and switches on
 * commands by number. The templates themselves are defined in OscilloscopeTemplate.cpp, and
 * CMainFrame uses them while its window is being created. Both Register functions have to run
 * before that, as COscilloscopeApp::InitInstance does.
 */
#pragma once
// The oscilloscope's resources: the form of its view (template 101) with its control
// ids, the frame's menu, tool bar, status panes and texts.

#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"

#include <vector>

// Shared by the window icon and the tool bar template, so a change affects both.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_OSCILLOSCOPE_FORM = 101;

// Ids must be unique within the form because controls are looked up by them. They do not follow
// the layout: trace 1's labels run 1107, 1105, 1106, 1100, 1101, 1099 from the top, so use the
// tables below instead of adding to an id.
enum : int {
  IDC_CHANNEL1 = 1000,
  IDC_CHANNEL2 = 1001,
  IDC_TRACE1 = 1002,
  IDC_TRACE2 = 1003,
  IDC_DISPLAY = 1004,
  IDC_TIME = 1017,
  IDC_FREQUENCY = 1018,
  IDC_TRIGGER_LEVEL = 1035,
  IDC_TRACE_DELAY = 1037,
  IDC_TRACE_DELAY_CAPTION = 1038,
  IDC_TRIGGER_DELAY = 1041,
  IDC_INVERT1 = 1048,
  IDC_INVERT2 = 1049,
  IDC_SETTINGS1 = 1050,
  IDC_SETTINGS2 = 1051,
  IDC_RAW1 = 1052,
  IDC_RAW2 = 1053,
  IDC_TRIGGER_GROUP = 1054,
  IDC_SOURCE_CAPTION = 1056,
  IDC_SLOPE_CAPTION = 1057,
  IDC_LEVEL_CAPTION = 1059,
  IDC_DELAY_CAPTION = 1060,
  IDC_SCOPE_SLIDER = 1068,
  IDC_HISTORY_SLIDER = 1077,
  IDC_FREQ_SLIDER = 1078,
  IDC_MS_PER_DIV = 1079,
  IDC_RANGE1 = 1080,
  IDC_RANGE2 = 1081,
  IDC_FREQ_RANGE2 = 1082,
  IDC_FREQ_RANGE1 = 1083,
  IDC_HORIZONTAL_GROUP = 1084,
  IDC_COLOR1 = 1085,
  IDC_COLOR2 = 1086,
  IDC_FRAME = 1087,
  IDC_HLABEL0 = 1088,
  IDC_RISING = 1089,
  IDC_HLABEL1 = 1090,
  IDC_FALLING = 1091,
  IDC_HLABEL2 = 1092,
  IDC_SOURCE1 = 1093,
  IDC_HLABEL3 = 1094,
  IDC_SOURCE2 = 1095,
  IDC_HLABEL4 = 1096,
  IDC_MODE_OFF = 1097,
  IDC_HLABEL5 = 1098,
  IDC_T1_LABEL5 = 1099,
  IDC_T1_LABEL3 = 1100,
  IDC_T1_LABEL4 = 1101,
  IDC_MODE_AUTO = 1102,
  IDC_MODE_NORMAL = 1103,
  IDC_MODE_SINGLE = 1104,
  IDC_T1_LABEL1 = 1105,
  IDC_T1_LABEL2 = 1106,
  IDC_T1_LABEL0 = 1107,
  IDC_T2_LABEL3 = 1108,
  IDC_T2_LABEL4 = 1109,
  IDC_T2_LABEL1 = 1110,
  IDC_T2_LABEL2 = 1111,
  IDC_T2_LABEL0 = 1112,
  IDC_T2_LABEL5 = 1113,
  IDC_DELAY_SLIDER = 1114,
};

// Commands of the frame.
constexpr UINT ID_PAUSE = 32772;
// Absent from the tool bar template; CMainFrame::SetPlaying puts it on the pause button while
// paused.
constexpr UINT ID_PLAY = 32773;
constexpr UINT ID_TOOL_TIP = 32779;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

// Status panes.
constexpr UINT ID_INDICATOR_PLAY = 101;
// The numbers do not set the order on the bar, which comes from kIndicators in MainFrame.cpp.
constexpr UINT ID_INDICATOR_HORIZONTAL = 102;
constexpr UINT ID_INDICATOR_VERTICAL1 = 103;
constexpr UINT ID_INDICATOR_VERTICAL2 = 104;
constexpr UINT ID_INDICATOR_STATE = 105;
constexpr UINT ID_INDICATOR_NUM = 59138;

// Tool bar pictures: 0 play, 2 pause, 3 open, 4 save.
constexpr int kImagePlay = 0;
constexpr int kImagePause = 2;

// Trace 1's and trace 2's axis labels from the top down; the horizontal ones from the left.
constexpr int kTraceLabels[2][6] = {
    {IDC_T1_LABEL0, IDC_T1_LABEL1, IDC_T1_LABEL2, IDC_T1_LABEL3, IDC_T1_LABEL4, IDC_T1_LABEL5},
    {IDC_T2_LABEL0, IDC_T2_LABEL1, IDC_T2_LABEL2, IDC_T2_LABEL3, IDC_T2_LABEL4, IDC_T2_LABEL5}};
constexpr int kTimeLabels[6] = {IDC_HLABEL0, IDC_HLABEL1, IDC_HLABEL2, IDC_HLABEL3, IDC_HLABEL4, IDC_HLABEL5};

// Namespace-level constants are local to their source file by default; these extern declarations
// let the definitions be shared.
extern const DialogTemplate kOscilloscopeForm;
extern const std::vector<MenuTemplate> kMainMenu;
extern const ToolBarTemplate kMainToolBar;
void RegisterOscilloscopeStrings();
void RegisterOscilloscopeIcon();
