#pragma once
// Plugrunner's numbers: its dialog template, controls, icon, texts and messages.

#include "platform/ui/Messages.h"

constexpr UINT IDD_PLUGRUNNER_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 131;

constexpr int IDC_STATUS = 1000;
constexpr int IDC_RUNLEVEL = 1001;
constexpr int IDC_CONNECT = 1003;
constexpr int IDC_DISCONNECT = 1004;
constexpr int IDC_COMMAND_LIST = 1008;
constexpr int IDC_COMMAND = 1009;
constexpr int IDC_RUN = 1010;
constexpr int IDC_REBOOT = 1011;
constexpr int IDC_STANDBY = 1012;
constexpr int IDC_OUTPUT = 1013;
constexpr int IDC_BROWSE = 1014;
constexpr int IDC_UPLOAD = 1015;
constexpr int IDC_INSTANCE_LIST = 1018;
constexpr int IDC_FILE_LIST = 1019;

constexpr char kDialogTitle[] = "Plugrunner";
constexpr char kAboutEntryText[] = "&About Plugrunner...";  // string 101
constexpr char kAppMutexName[] = "qzPlugrunnerAppMutex";    // one for the whole machine
constexpr char kSourceFilter[] =
    "C code & headers (*.c;*.h)|*.c;*.h|C code(*.c)|*.c|C headers(*.h)|*.h|All Files(*.*)|*.*||";

// Log messages arrived from the library's thread (the dialog drains its queue).
constexpr UINT WM_LOG_ARRIVED = WM_USER + 1;
// A Connect's open has answered on its own thread: wParam the attempt, lParam the result.
constexpr UINT WM_CONNECT_ENDED = WM_USER + 2;

constexpr UINT kStateTimer = 0;
constexpr UINT kStateTimerMs = 500;
constexpr int kMostFiles = 10;
constexpr int kMostCommands = 20;
