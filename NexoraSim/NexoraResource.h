/*
 * Gives the numbers by which the main program's dialogs, menus, messages and timers are wired to
 * their handlers. The message map entries in NexoraDlgLaunch.h bind many of them to CNexoraDlg,
 * and launch ids are then looked up in a table to find the program. Some numbers are used as ends
 * of a range, so their values matter as well as their names. Control numbers need to be unique
 * only within their own dialog, while messages and timers share one number space per window.
 */
#pragma once
// Template, control, command and message numbers of the main program's windows.

#include "NexoraSim/engine/PumpMessages.h"
#include "instlib/qzConfigImage.h"
#include "platform/ui/Messages.h"

namespace nexora {

// Main window (template 102).
constexpr UINT IDD_NEXORA_DIALOG = 102;
constexpr int IDC_STATUS = 1000;
constexpr int IDC_DATA_RATE = 1001;
// Lower end of the range 1003 to 1052 that the message map sends to OnLaunchControl. A control
// numbered inside it reaches that handler unless another entry takes it first.
constexpr int IDC_HEATGRID = 1003;
constexpr int IDC_HARDWARE_CONFIG = 1004;
constexpr int IDC_CLOSE_APPS = 1005;
constexpr int IDC_SPIKE_PANEL = 1006;
constexpr int IDC_RASTER = 1007;
constexpr int IDC_SINGLE = 1008;
constexpr int IDC_FILE_STORAGE = 1009;
constexpr int IDC_SENT = 1010;
constexpr int IDC_SNR = 1011;
constexpr int IDC_RESET = 1012;
constexpr int IDC_MODULATION = 1013;
constexpr int IDC_RECEIVED = 1014;
constexpr int IDC_RATE_CHART = 1015;
constexpr int IDC_THRESHOLDING = 1016;
// Lies inside the launch range but has no row in the launch table; its own click entry calls
// OnFilterEditor.
constexpr int IDC_FILTER_EDITOR = 1017;
constexpr int IDC_IMPEDANCE = 1023;
constexpr int IDC_CROSSTALK = 1026;
constexpr int IDC_RATE_LABEL = 1033;
constexpr int IDC_RATE_UNIT = 1034;
constexpr int IDC_FULL_SCALE = 1035;
constexpr int IDC_HALF_SCALE = 1036;
constexpr int IDC_ZERO_SCALE = 1037;
constexpr int IDC_SENT_LABEL = 1038;
constexpr int IDC_RECEIVED_LABEL = 1039;
constexpr int IDC_PLAY_SLIDER = 1040;
constexpr int IDC_PLAY = 1041;
constexpr int IDC_PAUSE = 1042;
constexpr int IDC_PLAY_TIME = 1043;
constexpr int IDC_PLAY_FILE = 1044;
constexpr int IDC_PLAYBACK = 1045;
constexpr int IDC_PLAY_LENGTH = 1046;
constexpr int IDC_NTRODE = 1049;
constexpr int IDC_TAVREL = 1050;
constexpr int IDC_PULSEWIRE = 1051;
// Upper end of the launch range. A launch button with a higher number needs a message map entry of
// its own besides its table row.
constexpr int IDC_OSCILLOSCOPE = 1052;
constexpr int IDC_LUMIVO = 1059;
constexpr int IDC_SORT_PROGRESS = 1064;
constexpr int IDC_ADD_COMMENT = 1065;

// Menu and system commands.
constexpr UINT IDM_ABOUTBOX = 16;
constexpr UINT ID_SAVE_SYSTEM_SETTINGS = 32771;
constexpr UINT ID_LOAD_SYSTEM_SETTINGS = 32773;
constexpr UINT ID_HARDWARE_SHUTDOWN_CLOSE = 32775;
constexpr UINT ID_ABOUT_NEXORA = 32776;
constexpr UINT ID_HARDWARE_STANDBY_CLOSE = 32777;
// Mapped as a range of one, as is ID_IMPEDANCE_TESTER, because OnLaunchControl needs the id passed
// to it.
constexpr UINT ID_THRESHOLDING = 32778;
constexpr UINT ID_OPTIONS = 32779;
constexpr UINT ID_SAVE_SORTING_RULES = 32782;
constexpr UINT ID_LOAD_SORTING_RULES = 32783;
constexpr UINT ID_IMPEDANCE_TESTER = 32784;
constexpr UINT ID_REBUILD_SORTING_MODEL = 32785;
constexpr UINT ID_SYSTEM_SUMMARY = 32786;
constexpr UINT ID_OPEN_NEV_FILE = 32787;
constexpr UINT ID_CLOSE_NEV_FILE = 32788;
constexpr UINT ID_OPEN_VIDEO_FILE = 32791;
constexpr UINT ID_CLOSE_VIDEO_FILE = 32792;
constexpr UINT ID_MINDARA_OPTIONS = 32794;
constexpr UINT ID_LOCK_UNIT_STATISTICS = 32796;
constexpr UINT ID_CONTINUOUS_SORTING = 32797;
constexpr UINT ID_LOAD_PCA_BASIS = 32800;
constexpr UINT ID_SAVE_PCA_BASIS = 32801;
constexpr UINT ID_LOAD_FILTER_FILES = 32802;
constexpr UINT ID_BUILD_PCA = 32808;
constexpr UINT ID_KMEANS_PCA = 32809;
constexpr UINT ID_DBSCAN_PCA = 32810;
constexpr UINT ID_ALL_PCA_SORTING = 32811;
constexpr UINT ID_CLOSE_APPLICATIONS = 57602;

// Messages of the main window (WM_USER + n) that only the window posts; the ones the
// engine asks for (1034 to 1049, 1052) are its table's, engine/PumpMessages.h.
constexpr UINT WM_DISABLE_CROSSTALK = 1040;
// Sets the mark that keeps UpdateSystemSummary from showing the dialog again. Its number lies
// among the engine's, so a new message must be checked against both lists.
constexpr UINT WM_SUMMARY_DISMISSED = 1042;
constexpr UINT WM_NOTHING = 1044;
constexpr UINT WM_LAUNCH_IMPEDANCE = 1046;
constexpr UINT WM_CLOSE_PROGRAM = 1050;
constexpr UINT WM_PCA_PROGRESS = 1051;  // wParam 1: one step of the PCA sorting
// Taken from the library's constant, since sender and receiver are different programs and must
// agree on the value.
constexpr UINT WM_SET_RMS_MULTIPLIER = qzMSG_SET_RMS_MULTIPLIER;  // 1124, from other programs

// Timers of the main window.
constexpr UINT_PTR kTimerSortRestart = 0;
// The diagnostics chain sets its timers on this same window through LaunchHost, so a new id must
// differ from the chain's too: setting an id already in use replaces that timer.
constexpr UINT_PTR kTimerImpedanceSwitch = 4;
// 300000 ms is five minutes.
constexpr UINT kImpedanceSwitchPeriodMs = 300000;
constexpr UINT_PTR kTimerRecordingWatch = 5;
constexpr UINT kRecordingWatchPeriodMs = 3000;
constexpr UINT_PTR kTimerSortTimeout = 6;

// Small dialogs.
constexpr UINT IDD_DATA_LOST = 136;
// Same value as IDC_FILTER_EDITOR; harmless because each is looked up in its own dialog.
constexpr int IDC_DATA_LOST_TEXT = 1017;
constexpr int IDC_EXIT_NEXORA = 1062;
constexpr UINT IDD_SS_CANCEL_OPTIONS = 138;
constexpr int IDC_REBUILD_MODEL = 1019;
constexpr int IDC_LOCK_UNITS = 1020;
constexpr int IDC_LOCK_UNITS_STATISTICS = 1048;
constexpr int IDC_LOAD_RULES = 1021;
constexpr int IDC_SORTING_OFF = 1022;
constexpr UINT IDD_SYSTEM_SUMMARY = 139;
constexpr int IDC_DISABLE_CROSSTALK = 1028;
constexpr int IDC_SUMMARY_TEXT = 1030;
// Hidden by UpdateSystemSummary when the impedance program's file is not in the program folder.
constexpr int IDC_LAUNCH_IMPEDANCE = 1031;
constexpr UINT IDD_NO_SORT_NOTICE = 147;
constexpr UINT IDD_CONTINUE_SORT = 140;

}  // namespace nexora
