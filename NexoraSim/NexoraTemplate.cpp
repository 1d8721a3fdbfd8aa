// The main window's template and menus.

#include "NexoraSim/NexoraDlg.h"
#include "NexoraSim/NexoraMenus.h"
#include "NexoraSim/NexoraResource.h"

namespace nexora {

namespace {
// Left edge of the buttons, the status line, the progress bar and the rate chart. The right margin
// follows from it: 7 + 130 = 137, which leaves 7 of the window's 144 units.
constexpr short kColumnX = 7;
// The status line and the progress bar share this width. The right-hand controls further down
// reach the same edge through literal numbers (the slider 50 + 87 = 137, the counters 88 + 49 =
// 137), so changing the width here does not move them.
constexpr short kButtonWidth = 130;
// Reset, Playback and the slider use this height too. It must stay below kRow, or neighbouring
// buttons overlap.
constexpr short kButtonHeight = 14;
// Distance between the tops of two rows: the button height plus a gap of 2. The eighth permanent
// button therefore starts at 7 + 7 * 16 = 119 and ends at 133.
constexpr short kRow = 16;
// Every optional button starts hidden just under the last permanent one; each one shown
// moves down by its own height and opens a row.
constexpr short kOptionalY = 7 + 7 * kRow + 2;
// Top of everything under the buttons: 121 + 16 = 137 while no optional button is shown. The 2 in
// kOptionalY is the gap of a row: a button moved from 121 by its height of 14 lands on 135,
// exactly the next row, 7 + 8 * 16.
constexpr short kBelowY = kOptionalY + kRow;
}  // namespace

// The height follows kBelowY: 137 + 134 = 271, two units more than the last row needs (122 + 10).
// A further permanent button thus needs its own row and a higher row count in kOptionalY; the
// lower part and the window's height then follow. Optional buttons pass 0 as their style only to
// reach the last value, which marks them as hidden at the start. The three scale labels are 19
// units apart, so the lowest ends level with the chart, at 60 below kBelowY.
const DialogTemplate kNexoraTemplate{IDD_NEXORA_DIALOG, "Nexora", 144, kBelowY + 134, {
    // Launch buttons that are always there.
    {IDC_HARDWARE_CONFIG, ControlKind::PushButton, "Hardware Configuration", kColumnX, 7 + 0 * kRow, kButtonWidth, kButtonHeight, WS_GROUP},
    {IDC_SPIKE_PANEL, ControlKind::PushButton, "Spike Panel", kColumnX, 7 + 1 * kRow, kButtonWidth, kButtonHeight},
    {IDC_RASTER, ControlKind::PushButton, "Raster Plot", kColumnX, 7 + 2 * kRow, kButtonWidth, kButtonHeight},
    {IDC_SINGLE, ControlKind::PushButton, "Single Neural Channel", kColumnX, 7 + 3 * kRow, kButtonWidth, kButtonHeight},
    {IDC_HEATGRID, ControlKind::PushButton, "Heatgrid", kColumnX, 7 + 4 * kRow, kButtonWidth, kButtonHeight},
    {IDC_FILE_STORAGE, ControlKind::PushButton, "File Storage", kColumnX, 7 + 5 * kRow, kButtonWidth, kButtonHeight},
    {IDC_MODULATION, ControlKind::PushButton, "Neural Modulation", kColumnX, 7 + 6 * kRow, kButtonWidth, kButtonHeight},
    {IDC_SNR, ControlKind::PushButton, "Signal to Noise Ratio", kColumnX, 7 + 7 * kRow, kButtonWidth, kButtonHeight},
    // Optional launch buttons: each one shown opens a row under the ones above.
    {IDC_THRESHOLDING, ControlKind::PushButton, "Thresholding", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_IMPEDANCE, ControlKind::PushButton, "Impedance Tester", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_CROSSTALK, ControlKind::PushButton, "Crosstalk", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_NTRODE, ControlKind::PushButton, "N-Trode", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_PULSEWIRE, ControlKind::PushButton, "Pulsewire", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_OSCILLOSCOPE, ControlKind::PushButton, "Oscilloscope", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_FILTER_EDITOR, ControlKind::PushButton, "Digital Filter Editor", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_LUMIVO, ControlKind::PushButton, "Lumivo", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_ADD_COMMENT, ControlKind::PushButton, "Add Comment", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    {IDC_TAVREL, ControlKind::PushButton, "Tavrel", kColumnX, kOptionalY, kButtonWidth, kButtonHeight, 0, true},
    // The packet rate and the instruments' state.
    {IDC_RATE_LABEL, ControlKind::Static, "Data Rate:", kColumnX, kBelowY, 44, 10},
    {IDC_DATA_RATE, ControlKind::Static, "0.000", 52, kBelowY, 36, 10, SS_RIGHT},
    {IDC_RATE_UNIT, ControlKind::Static, "MB/s", 92, kBelowY, 30, 10},
    {IDC_RATE_CHART, ControlKind::Custom, "", kColumnX, kBelowY + 12, 110, 48},
    {IDC_FULL_SCALE, ControlKind::Static, "24", 120, kBelowY + 12, 20, 10},
    {IDC_HALF_SCALE, ControlKind::Static, "12", 120, kBelowY + 31, 20, 10},
    {IDC_ZERO_SCALE, ControlKind::Static, "0", 120, kBelowY + 50, 20, 10},
    {IDC_STATUS, ControlKind::Static, "Initializing", kColumnX, kBelowY + 64, kButtonWidth, 10},
    {IDC_SORT_PROGRESS, ControlKind::Progress, "", kColumnX, kBelowY + 76, kButtonWidth, 8},
    {IDC_RESET, ControlKind::PushButton, "Reset", kColumnX, kBelowY + 88, 40, kButtonHeight},
    {IDC_SENT_LABEL, ControlKind::Static, "Sent:", 52, kBelowY + 87, 34, 8},
    {IDC_SENT, ControlKind::Static, "0", 88, kBelowY + 87, 49, 8},
    {IDC_RECEIVED_LABEL, ControlKind::Static, "Received:", 52, kBelowY + 96, 34, 8},
    {IDC_RECEIVED, ControlKind::Static, "0", 88, kBelowY + 96, 49, 8},
    // Playback controls (hidden by the simulated instrument's window).
    {IDC_PLAYBACK, ControlKind::PushButton, "Playback", kColumnX, kBelowY + 106, 40, kButtonHeight},
    {IDC_PLAY_SLIDER, ControlKind::Slider, "", 50, kBelowY + 106, 87, kButtonHeight},
    {IDC_PLAY, ControlKind::PushButton, "Play", kColumnX, kBelowY + 122, 30, 10},
    {IDC_PAUSE, ControlKind::PushButton, "Pause", 40, kBelowY + 122, 30, 10},
    {IDC_PLAY_TIME, ControlKind::Static, "", 74, kBelowY + 122, 20, 10},
    {IDC_PLAY_FILE, ControlKind::Static, "", 96, kBelowY + 122, 20, 10},
    {IDC_PLAY_LENGTH, ControlKind::Static, "", 118, kBelowY + 122, 20, 10},
}};

// The Windows menu repeats the ids of the launch buttons, permanent and optional, in the same
// order, so a button and its menu item name the same command; a new launch button needs an entry
// in both lists. Thresholding also appears under Settings, but with an id of its own. A pair of 0
// and nullptr divides groups and has no title, so code that walks the items must test for null
// before it reads the text. An ampersand marks the access key: Sorting uses its o because Settings
// already has the S.
const std::vector<MenuTemplate>& NexoraMenus() {
  // Built at the first call and not at program start, so a caller that runs during static
  // initialization still finds the menus complete.
  static const std::vector<MenuTemplate> menus{
      {"&File",
       {{ID_LOAD_SYSTEM_SETTINGS, "Load System Settings..."},
        {ID_SAVE_SYSTEM_SETTINGS, "Save System Settings..."},
        {0, nullptr},
        {ID_OPEN_NEV_FILE, "Open Nev File..."},
        {ID_CLOSE_NEV_FILE, "Close NEV File"},
        {ID_OPEN_VIDEO_FILE, "Open Video File..."},
        {ID_CLOSE_VIDEO_FILE, "Close Video File"},
        {0, nullptr},
        {ID_HARDWARE_SHUTDOWN_CLOSE, "Hardware Shutdown and Close"},
        {ID_HARDWARE_STANDBY_CLOSE, "Hardware Standby and Close"},
        {ID_CLOSE_APPLICATIONS, "Close Applications"}}},
      {"&Settings",
       {{ID_MINDARA_OPTIONS, "Mindara Options"},
        {0, nullptr},
        {ID_OPTIONS, "Options..."},
        {ID_THRESHOLDING, "Thresholding..."},
        {ID_LOAD_FILTER_FILES, "Load Digital Filters..."}}},
      {"&Windows",
       {{IDC_HARDWARE_CONFIG, "Hardware Configuration"},
        {IDC_SPIKE_PANEL, "Spike Panel"},
        {IDC_RASTER, "Raster Plot"},
        {IDC_SINGLE, "Single Neural Channel"},
        {IDC_HEATGRID, "Heatgrid"},
        {IDC_FILE_STORAGE, "File Storage"},
        {IDC_MODULATION, "Neural Modulation"},
        {IDC_SNR, "Signal to Noise Ratio"},
        {IDC_THRESHOLDING, "Thresholding"},
        {IDC_IMPEDANCE, "Impedance Tester"},
        {IDC_CROSSTALK, "Crosstalk"},
        {IDC_NTRODE, "N-Trode"},
        {IDC_PULSEWIRE, "Pulsewire"},
        {IDC_OSCILLOSCOPE, "Oscilloscope"},
        {IDC_FILTER_EDITOR, "Digital Filter Editor"},
        {IDC_LUMIVO, "Lumivo"},
        {IDC_ADD_COMMENT, "Add Comment"},
        {IDC_TAVREL, "Tavrel"},
        {0, nullptr},
        {ID_SYSTEM_SUMMARY, "System Summary"}}},
      {"S&orting",
       {{ID_REBUILD_SORTING_MODEL, "Rebuild Spike Sorting Model"},
        {ID_LOCK_UNIT_STATISTICS, "Lock Unit Statistics"},
        {ID_CONTINUOUS_SORTING, "Continuous Spike Sorting"},
        {0, nullptr},
        {ID_BUILD_PCA, "Build PCA"},
        {ID_KMEANS_PCA, "K-means PCA"},
        {ID_DBSCAN_PCA, "DBSCAN PCA"},
        {ID_ALL_PCA_SORTING, "All PCA Spike Sorting"},
        {0, nullptr},
        {ID_LOAD_SORTING_RULES, "Load Sorting Rules..."},
        {ID_SAVE_SORTING_RULES, "Save Sorting Rules..."},
        {ID_LOAD_PCA_BASIS, "Load PCA Basis..."},
        {ID_SAVE_PCA_BASIS, "Save PCA Basis..."}}},
      {"&Help", {{ID_ABOUT_NEXORA, "About Nexora"}, {IDM_ABOUTBOX, "&About Nexora Sim..."}}},
  };
  // Each call hands out the same list, which stays valid until the program's statics are
  // destroyed.
  return menus;
}

}  // namespace nexora
