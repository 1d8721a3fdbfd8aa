#include "tavrelgui/TavrelGUIDlg.h"

// Dialog units. Icon buttons are flat; Rep stays pressed while repeat is on.
const DialogTemplate kTavrelGUITemplate{IDD_TAVRELGUI_DIALOG, kDialogTitle, 262, 128, {
    {IDC_STATIC, ControlKind::Static, "File:", 7, 8, 24, 8},
    {IDC_FORMAT_TEXT, ControlKind::Static, "", 150, 8, 105, 8, SS_RIGHT},
    {IDC_FILE_LIST, ControlKind::ComboBox, "", 7, 18, 228, 100, WS_TABSTOP},
    {IDC_BROWSE, ControlKind::PushButton, "...", 239, 17, 16, 14, WS_TABSTOP | BS_FLAT},
    {IDC_POSITION_TEXT, ControlKind::Static, "00:00:00", 7, 37, 60, 8},
    {IDC_LENGTH_TEXT, ControlKind::Static, "", 195, 37, 60, 8, SS_RIGHT},
    {IDC_POSITION_SLIDER, ControlKind::Slider, "", 3, 46, 256, 18, WS_TABSTOP | TBS_ENABLESELRANGE},
    {IDC_STATIC, ControlKind::Static, "Play From:", 7, 71, 38, 8},
    {IDC_FROM_HOURS, ControlKind::Edit, "", 46, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_FROM_MINUTES, ControlKind::Edit, "", 62, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_FROM_SECONDS, ControlKind::Edit, "", 78, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, "Play To:", 146, 71, 30, 8},
    {IDC_TO_HOURS, ControlKind::Edit, "", 177, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_TO_MINUTES, ControlKind::Edit, "", 193, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_TO_SECONDS, ControlKind::Edit, "", 209, 69, 14, 12, WS_TABSTOP | ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, "Slower", 7, 91, 24, 8},
    {IDC_SPEED_SLIDER, ControlKind::Slider, "", 31, 87, 96, 18, WS_TABSTOP | TBS_AUTOTICKS},
    {IDC_STATIC, ControlKind::Static, "Faster", 128, 91, 24, 8},
    {IDC_STATIC, ControlKind::Static, "Step samples:", 158, 91, 54, 8},
    {IDC_STEP_SAMPLES, ControlKind::Edit, "", 213, 89, 42, 12, WS_TABSTOP},
    {IDC_START, ControlKind::PushButton, "", 7, 107, 26, 16, WS_TABSTOP | BS_FLAT | BS_ICON},
    {IDC_REPEAT, ControlKind::CheckBox, "", 36, 107, 26, 16, WS_TABSTOP | BS_PUSHLIKE | BS_ICON},
    {IDC_STEP, ControlKind::PushButton, "", 65, 107, 26, 16, WS_TABSTOP | BS_FLAT | BS_ICON},
}};
