#include "Levelgate/DlgLevelgate.h"

// Dialog units. The two modes form one radio group; each has its edit beside it.
const DialogTemplate kLevelgateTemplate{IDD_SINGLE_DIALOG, kLevelgateTitle, 196, 94, {
    {IDC_RMS_MODE, ControlKind::RadioButton, "RMS Multiplier", 10, 11, 80, 10, WS_GROUP | WS_TABSTOP},
    {IDC_VALUE_MODE, ControlKind::RadioButton, "Value (\xC2\xB5V)", 10, 31, 80, 10},
    {IDC_MULTIPLIER, ControlKind::Edit, "", 96, 9, 90, 13, WS_GROUP | WS_TABSTOP},
    {IDC_VALUE, ControlKind::Edit, "", 96, 29, 90, 13, WS_TABSTOP | WS_DISABLED},
    {IDC_PROGRESS, ControlKind::Progress, "", 10, 52, 176, 10},
    {IDC_SET_ALL, ControlKind::PushButton, "Set All Thresholds", 10, 71, 90, 15, WS_TABSTOP},
    {IDC_CANCEL_COLLECTION, ControlKind::PushButton, "Ca&ncel", 126, 71, 60, 15, WS_TABSTOP},
}};
