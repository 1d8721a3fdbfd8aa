#pragma once
// TavrelGUI's numbers: its dialog template, controls, icons, texts and messages.

#include "platform/ui/Messages.h"

constexpr UINT IDD_TAVRELGUI_DIALOG = 131;

// Icons.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDI_REPEAT = 129;
constexpr UINT IDI_PLAY = 133;
constexpr UINT IDI_PAUSE = 134;
constexpr UINT IDI_STEP = 135;

// Controls of the dialog.
constexpr int IDC_POSITION_SLIDER = 1001;
constexpr int IDC_START = 1003;
constexpr int IDC_STEP = 1004;
constexpr int IDC_BROWSE = 1005;
constexpr int IDC_STEP_SAMPLES = 1008;
constexpr int IDC_FILE_LIST = 1009;
constexpr int IDC_POSITION_TEXT = 1010;
constexpr int IDC_LENGTH_TEXT = 1011;
constexpr int IDC_FROM_HOURS = 1012;
constexpr int IDC_FORMAT_TEXT = 1013;
constexpr int IDC_FROM_MINUTES = 1015;
constexpr int IDC_FROM_SECONDS = 1016;
constexpr int IDC_TO_HOURS = 1017;
constexpr int IDC_TO_MINUTES = 1018;
constexpr int IDC_TO_SECONDS = 1019;
constexpr int IDC_REPEAT = 1021;
constexpr int IDC_SPEED_SLIDER = 1022;

// Texts.
constexpr const char kDialogTitle[] = "Tavrel File Control";
constexpr const char kAboutEntryText[] = "&About Tavrel File Control...";  // string 101
constexpr const char kAboutApplicationLine[] = "Tavrel";                   // string 996
constexpr const char kErrorCaption[] = "Tavrel Error";
constexpr const char kNotAPlayerText[] =
    "The first instrument is not a file player: there is no playback to control.";
constexpr const char kFolderPrompt[] = "Please select a folder and press 'OK'.";

// A time field gained the focus: its text is selected once the focus has settled
// (wParam: the field's id).
constexpr UINT WM_SELECT_FIELD_TEXT = WM_USER + 1;

// How the dialog ends when the first instrument is not a player.
constexpr int kEndedNotAPlayer = IDABORT;
