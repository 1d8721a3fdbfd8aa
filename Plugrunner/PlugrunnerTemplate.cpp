#include "Plugrunner/PlugrunnerDlg.h"

// Dialog units; OnSize keeps the right-hand buttons, the output window and the bottom
// rows with the window's edges.
const DialogTemplate kPlugrunnerTemplate{IDD_PLUGRUNNER_DIALOG, kDialogTitle, 380, 250, {
    {IDC_CONNECT, ControlKind::PushButton, "Connect", 7, 6, 50, 14, WS_TABSTOP},
    {IDC_DISCONNECT, ControlKind::PushButton, "Disconnect", 61, 6, 50, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_RUN, ControlKind::PushButton, "State: Run", 115, 6, 60, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_STANDBY, ControlKind::PushButton, "State: Standby", 179, 6, 60, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_REBOOT, ControlKind::PushButton, "Reboot", 323, 6, 50, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_FILE_LIST, ControlKind::ComboEdit, "", 7, 26, 288, 100, WS_TABSTOP | WS_DISABLED | CBS_SORT},
    {IDC_BROWSE, ControlKind::PushButton, "...", 297, 26, 16, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_UPLOAD, ControlKind::PushButton, "Upload", 323, 26, 50, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_OUTPUT, ControlKind::Edit, "", 7, 46, 365, 160, ES_MULTILINE | WS_VSCROLL},
    {IDC_INSTANCE_LIST, ControlKind::ComboBox, "", 7, 211, 66, 70, WS_TABSTOP | CBS_SORT},
    {IDC_COMMAND_LIST, ControlKind::ComboEdit, "", 75, 211, 246, 100, WS_TABSTOP | WS_DISABLED},
    {IDC_COMMAND, ControlKind::PushButton, "Command", 323, 211, 50, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_STATUS, ControlKind::Static, "", 1, 231, 327, 12},
    {IDC_RUNLEVEL, ControlKind::Static, "", 330, 231, 43, 12},
}};
