#pragma once
// The threshold program's numbers and texts: its frame values, dialog controls and
// messages.

#include "platform/ui/Messages.h"
#include "utilities/frame/SingleDialogProgram.h"

// Launcher number 6; several copies may run.
constexpr SingleDialogProgram kLevelgateProgram{
    .name = "Levelgate",
    .singleCopy = false,
    .attachCaption = nullptr,  // the application's name
    .workspaceKind = 6,
    .aboutEntry = "&About Levelgateer...",
    .aboutLine = "RMS Auto Thresholder",
};

// Controls of the dialog.
constexpr int IDC_RMS_MODE = 1001;
constexpr int IDC_VALUE_MODE = 1002;
constexpr int IDC_MULTIPLIER = 1005;
constexpr int IDC_SET_ALL = 1006;
constexpr int IDC_VALUE = 1007;
constexpr int IDC_CANCEL_COLLECTION = 1008;
constexpr int IDC_PROGRESS = 1009;

// Texts.
constexpr const char kLevelgateTitle[] = "Thresholding";
constexpr const char kConfirmAllText[] = "All channels will be affected\nAre you REALLY sure you want to do this?";
constexpr const char kWithoutSignalText[] =
    "It appears that some channels are disconnected.\n\nThe threshold has not been altered on channels with no "
    "signal";
constexpr const char kStartValue[] = "-65";
// A box that holds no number sets no threshold.
constexpr const char kNotAValueText[] =
    "The value must be a whole number of \xC2\xB5V, such as -65.\nNo threshold was set.";
constexpr const char kNotAMultiplierText[] =
    "The RMS multiplier must be a number, such as -6.25.\nNo threshold was set.";

// The thresholds have been set (wParam: 1 when some channels had no signal): the dialog
// tells so and closes, outside the packet handling.
constexpr UINT WM_THRESHOLDS_SET = WM_USER + 1;
// The timer whose first tick closes the dialog.
constexpr UINT_PTR kCloseTimer = 0;
