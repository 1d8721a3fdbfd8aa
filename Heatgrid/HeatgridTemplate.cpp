#include "Heatgrid/HeatgridDlg.h"

// Dialog units. The grid window and the colour bar are placeholders the dialog replaces
// with its own windows.
const DialogTemplate kHeatgridTemplate{IDD_HEATGRID_DIALOG, kHeatgridName, 330, 300, {
    {IDC_CORNER_TOP_LEFT, ControlKind::Static, "(7, 0)", 8, 4, 60, 8},
    {IDC_ACTIVITY, ControlKind::Static, "", 8, 14, 314, 178},
    {IDC_CORNER_TOP_RIGHT, ControlKind::Static, "(7, 15)", 262, 4, 60, 8, SS_RIGHT},
    {IDC_CORNER_BOTTOM_LEFT, ControlKind::Static, "(0, 0)", 8, 194, 60, 8},
    {IDC_CORNER_BOTTOM_RIGHT, ControlKind::Static, "(0, 15)", 262, 194, 60, 8, SS_RIGHT},
    {IDC_MAX_SCALE_LABEL, ControlKind::Static, "Maximum Scale Range", 8, 208, 100, 8},
    {IDC_MAX_SCALE_SLIDER, ControlKind::Slider, "", 4, 218, 104, 16, WS_TABSTOP | TBS_AUTOTICKS},
    {IDC_ECCENTRICITY_LABEL, ControlKind::Static, "Scale Eccentricity", 116, 208, 64, 8},
    {IDC_ECCENTRICITY_VALUE, ControlKind::Static, "", 182, 208, 28, 8},
    {IDC_ECCENTRICITY_SLIDER, ControlKind::Slider, "", 112, 218, 104, 16, WS_TABSTOP | TBS_AUTOTICKS},
    {IDC_TIME_CONSTANT_LABEL, ControlKind::Static, "Time Constant (s)", 224, 208, 64, 8},
    {IDC_TIME_CONSTANT_VALUE, ControlKind::Static, "", 290, 208, 32, 8},
    {IDC_TIME_CONSTANT_SLIDER, ControlKind::Slider, "", 220, 218, 104, 16, WS_TABSTOP | TBS_AUTOTICKS},
    {IDC_COLOUR_SCALE_LABEL, ControlKind::Static, "Color Scale (spikes/sec)", 8, 240, 100, 8},
    {IDC_COLOUR_ZERO, ControlKind::Static, "0", 8, 252, 8, 8},
    {IDC_COLOUR_BAR, ControlKind::Static, "", 18, 250, 176, 12},
    {IDC_MAX_SCALE_VALUE, ControlKind::Static, "", 198, 252, 24, 8},
    {IDC_PAUSE, ControlKind::CheckBox, "Pause", 232, 240, 40, 10, WS_TABSTOP},
    {IDC_RESET, ControlKind::PushButton, "Reset", 272, 250, 50, 14, WS_TABSTOP},
    {IDC_LOAD_MAPFILE, ControlKind::PushButton, "Load Mapfile", 8, 268, 60, 14, WS_TABSTOP},
    {IDC_MAPFILE_PATH_LABEL, ControlKind::Static, "Mapfile path and name:", 74, 270, 92, 8},
    {IDC_MAPFILE_PATH, ControlKind::Static, "", 168, 270, 154, 8},
    {IDC_DEFAULT_MAPFILE, ControlKind::PushButton, "Default Mapfile", 8, 284, 60, 14, WS_TABSTOP},
    {IDC_MAPFILE_DESCRIPTION_LABEL, ControlKind::Static, "Mapfile description:", 74, 286, 92, 8},
    {IDC_MAPFILE_DESCRIPTION, ControlKind::Static, "", 168, 286, 154, 8},
}};
