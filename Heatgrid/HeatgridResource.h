#pragma once
// Heatgrid's numbers: its dialog template, controls, icon and messages.

#include "platform/ui/Messages.h"

constexpr UINT IDD_HEATGRID_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 128;

// Controls of the dialog.
constexpr int IDC_MAX_SCALE_SLIDER = 1000;
constexpr int IDC_LOAD_MAPFILE = 1001;
constexpr int IDC_TIME_CONSTANT_SLIDER = 1003;
constexpr int IDC_ECCENTRICITY_SLIDER = 1004;
constexpr int IDC_MAPFILE_PATH_LABEL = 1005;
constexpr int IDC_ECCENTRICITY_VALUE = 1006;
constexpr int IDC_TIME_CONSTANT_VALUE = 1007;
constexpr int IDC_MAPFILE_DESCRIPTION_LABEL = 1008;
constexpr int IDC_MAPFILE_PATH = 1009;
constexpr int IDC_MAX_SCALE_VALUE = 1010;
constexpr int IDC_ACTIVITY = 1011;
constexpr int IDC_RESET = 1012;
constexpr int IDC_COLOUR_BAR = 1013;
constexpr int IDC_PAUSE = 1014;
constexpr int IDC_MAPFILE_DESCRIPTION = 1015;
constexpr int IDC_CORNER_BOTTOM_LEFT = 1016;
constexpr int IDC_CORNER_BOTTOM_RIGHT = 1017;
constexpr int IDC_CORNER_TOP_LEFT = 1018;
constexpr int IDC_CORNER_TOP_RIGHT = 1019;
constexpr int IDC_MAX_SCALE_LABEL = 1020;
constexpr int IDC_ECCENTRICITY_LABEL = 1021;
constexpr int IDC_TIME_CONSTANT_LABEL = 1022;
constexpr int IDC_COLOUR_SCALE_LABEL = 1023;
constexpr int IDC_COLOUR_ZERO = 1024;
constexpr int IDC_DEFAULT_MAPFILE = 1025;

// Posted by the rate thread: an update interval passed; a map was announced; the main
// program has gone.
constexpr UINT WM_HEATGRID_UPDATE = WM_USER + 10;
constexpr UINT WM_HEATGRID_MAPFILE = WM_USER + 11;
constexpr UINT WM_HEATGRID_GONE = WM_USER + 12;

// The launcher's number of the program (its workspace entries) and of Single.
constexpr uint32_t kHeatgridApplication = 4;
constexpr int kSingleProgram = 3;

constexpr const char kHeatgridName[] = "Heatgrid";
constexpr const char kAboutEntryText[] = "&About Heatgrid...";
