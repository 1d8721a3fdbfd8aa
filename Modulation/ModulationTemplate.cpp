// The menu, tool bar, settings dialogs and texts of the modulation program.

#include "ListenerView/ListenerFrame.h"
#include "ListenerView/ListenerToolBar.h"
#include "Modulation/ModulationResource.h"

// Entries with id 0 and a null text stand between groups. Save, the two unit toggles and the three
// options entries are answered by CViewModulation::OnViewCommand, which returns false for the
// toolbar, status bar, exit and about ids. The two toggles also have a case in IsCommandChecked,
// which reports their present setting; a new toggle needs both.
const std::vector<MenuTemplate> kMainMenu{
    {0, "&File", {{ID_FILE_SAVE, "Save...", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "E&xit", {}}}},
    {0,
     "&View",
     {{ID_VIEW_TOOLBAR, "&Toolbar", {}},
      {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
      {0, nullptr, {}},
      {ID_ALL_UNITS, "All Units", {}},
      {ID_UNCLASSIFIED_UNITS, "Unclassified Units", {}},
      {0, nullptr, {}},
      {ID_TIMING_OPTIONS, "Timing Options...", {}},
      {ID_FREQUENCY_RANGE, "Screen Options...", {}},
      {ID_WINDOW_COUNT, "Algorithm Options...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Modulation...", {}}}},
};

// The zeros stand between groups of ids. Restart, pause and the two font commands are here but not
// in the menu, so this bar is their place on screen. The last four ids belong to the labels and
// counters, not to commands: OnViewCommand has no case for them.
const ToolBarTemplate kMainToolBar{IDR_MAINFRAME,
                                   CSize(16, 15),
                                   {ID_FILE_SAVE, 0, ID_RESTART, ID_PAUSE, 0, ID_FONT_LARGER, ID_FONT_SMALLER, 0,
                                    ID_INDEX_LABEL, ID_INDEX_COUNTER, 0, ID_SECONDS_LABEL, ID_SECONDS_COUNTER},
                                   9,
                                   &listener::ToolPicture};

// Wide enough for the caption beside the title bar's buttons.
const DialogTemplate kFrequencyRangeTemplate{IDD_FREQUENCY_RANGE, "Frequency Range Selection", 204, 112, {
    {IDC_STATIC, ControlKind::GroupBox, "Select a Frequency Range", 7, 5, 190, 36},
    {IDC_STATIC, ControlKind::Static, "From:", 14, 20, 22, 10},
    {IDC_LOW_FREQUENCY, ControlKind::Edit, "", 38, 18, 34, 13, WS_TABSTOP | ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, "Hz", 76, 20, 12, 10},
    {IDC_STATIC, ControlKind::Static, "To:", 98, 20, 16, 10},
    {IDC_HIGH_FREQUENCY, ControlKind::Edit, "", 116, 18, 34, 13, WS_TABSTOP | ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, "Hz", 154, 20, 12, 10},
    {IDC_STATIC, ControlKind::GroupBox, "Select the number of frequency bins", 7, 46, 190, 36},
    {IDC_BIN_COUNT, ControlKind::Edit, "", 38, 61, 34, 13, WS_TABSTOP | ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, "Bins", 76, 63, 20, 10},
    {IDOK, ControlKind::DefPushButton, "Apply", 45, 90, 50, 14, WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 109, 90, 50, 14, WS_TABSTOP},
}};

// EditFrequencyRange shows this after the range dialog has closed. The 2 Hz is plain text, so a
// change to the rule in IsFrequencyRangeAccepted needs a change here too.
const DialogTemplate kRangeWarningTemplate{IDD_RANGE_WARNING, "Warning", 200, 70, {
    {IDC_STATIC, ControlKind::Static, "Warning  !!!", 10, 8, 180, 10, SS_CENTER},
    {IDC_STATIC, ControlKind::Static, "High Frequency must be at least 2 Hz greater than Low Frequency", 10, 22, 180, 20,
     SS_CENTER},
    {IDOK, ControlKind::DefPushButton, "OK", 75, 48, 50, 14, WS_GROUP | WS_TABSTOP},
}};

// ES_NUMBER keeps out all but digits while typing; the limits are checked later, in
// CDlgWindowCount::DoDataExchange.
const DialogTemplate kWindowCountTemplate{IDD_WINDOW_COUNT, "Algorithm Refinements", 200, 62, {
    {IDC_STATIC, ControlKind::Static, "Select a Data Collection Window (50 ms slots)", 10, 12, 150, 10},
    {IDC_WINDOW_COUNT, ControlKind::Edit, "", 164, 10, 26, 13, WS_TABSTOP | ES_NUMBER},
    {IDOK, ControlKind::DefPushButton, "OK", 40, 38, 50, 14, WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 110, 38, 50, 14, WS_TABSTOP},
}};

// InitInstance calls this before the frame is made. The two font entries hold two texts split by a
// newline, in the MFC manner of a status prompt followed by a tool tip.
void RegisterModulationStrings() {
  RegisterStringTable({
      {ID_INDICATOR_CAPS, "CAP"},
      {ID_INDICATOR_NUM, "NUM"},
      {ID_INDICATOR_SCRL, "SCRL"},
      {ID_FILE_SAVE, "Save the current modulation data to disk."},
      {ID_ALL_UNITS, "Are ALL units visible"},
      {ID_UNCLASSIFIED_UNITS, "Are the unclassified units visible"},
      {ID_TIMING_OPTIONS, "Update/Change the Window Timing Options."},
      {ID_FREQUENCY_RANGE, "Check/Change the Modulation Window display options."},
      {ID_WINDOW_COUNT, "Update/Change the Data View Algorithm options."},
      {ID_FONT_LARGER, "make text larger \nmake text larger"},
      {ID_FONT_SMALLER, "make text smaller \nmake text smaller"},
  });
}
