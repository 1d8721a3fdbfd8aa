// The recording window's two templates (plain files and sessions) and its menu.

#include "File/FileDlg.h"
#include "File/FileResource.h"
#include "platform/ui/ListCtrl.h"

namespace {

constexpr short kRight = 323;  // the right edge of every row

// Rows from the file description down, shared by both layouts and placed at `top`.
std::vector<ControlTemplate> LowerRows(short top, bool sessions) {
  // The Record, Pause and Stop row ends at top + 84 (62 + 22), so the statistics start 6 units
  // below it: at 266 for top = 176, at 218 for top = 128.
  const short stats = top + 90;
  // Sums such as top + 12 are computed as int, and a braced list refuses to narrow them to short,
  // hence the casts. A control added here appears in both layouts; rows that must differ take a
  // value from `sessions`, as Disable File Splitting and Stop Recording do with opposite last
  // values.
  std::vector<ControlTemplate> rows = {
      {IDC_STATIC, ControlKind::GroupBox, "File description", 7, top, 180, 56},
      {IDC_DESCRIPTION, ControlKind::Edit, "", 14, short(top + 12), 166, 38, ES_MULTILINE | WS_VSCROLL | WS_TABSTOP},
      {IDC_FORMAT, ControlKind::ComboBox, "", 194, short(top + 4), 110, 12, WS_TABSTOP},
      {IDC_FORMAT_HELP, ControlKind::PushButton, "?", 308, short(top + 3), 15, 14},
      {IDC_RECORD_FOR, ControlKind::CheckBox, "Record for (sec)", 194, short(top + 21), 74, 10},
      {IDC_RECORD_FOR_SECONDS, ControlKind::Edit, "", 272, short(top + 20), 34, 12, ES_NUMBER},
      {IDC_REMOTE_ENABLED, ControlKind::CheckBox, "Remote Recording Control", 194, short(top + 35), 129, 10},
      {IDC_REMOTE_SETUP, ControlKind::PushButton, "Setup", 194, short(top + 47), 30, 13},
      {IDC_DISABLE_SPLITTING, ControlKind::CheckBox, "Disable File Splitting", 228, short(top + 49), 95, 10, 0, !sessions},
      {IDC_START, ControlKind::CheckBox, "Record", 7, short(top + 62), 102, 22, BS_PUSHLIKE | WS_TABSTOP},
      {IDC_PAUSE, ControlKind::CheckBox, "Pause Recording", 114, short(top + 62), 102, 22, BS_PUSHLIKE | WS_TABSTOP},
      {IDC_STOP, ControlKind::PushButton, "Stop Recording", 221, short(top + 62), 102, 22, 0, sessions},
  };
  // Pairs a readout's control id with its caption. The caption goes out as IDC_STATIC, so only the
  // value beside it has an id of its own to be addressed by.
  struct Stat {
    int id;
    const char* label;
  };
  // Both arrays need exactly four entries, listed from top to bottom: the loop below reads left[k]
  // and right[k] together for k = 0 to 3.
  const Stat left[] = {{IDC_ELAPSED, "Elapsed"}, {IDC_RECORDED, "Recorded"}, {IDC_SPIKE_COUNT, "Spike Count"},
                       {IDC_PACKET_COUNT, "Packet Count"}};
  const Stat right[] = {{IDC_FILE_SIZE, "File Size (MB)"},
                        {IDC_AVAILABLE, sessions ? "Available (MB)" : "Available(MB)"},
                        {IDC_CURRENT_TIME, "Current Time"},
                        {IDC_SECTION, "Section"}};
  for (short k = 0; k < 4; ++k) {
    // Rows are 11 units apart and 10 high, which leaves one unit between them: for top = 176 they
    // lie at 266, 277, 288 and 299.
    const short y = short(stats + 11 * k);
    rows.push_back({IDC_STATIC, ControlKind::Static, left[k].label, 7, y, 60, 10});
    rows.push_back({left[k].id, ControlKind::Static, "", 70, y, 80, 10});
    rows.push_back({IDC_STATIC, ControlKind::Static, right[k].label, 170, y, 66, 10});
    rows.push_back({right[k].id, ControlKind::Static, "", 240, y, 80, 10});
  }
  // Starting at x = 7, a width of kRight - 7 = 316 ends the line at 323. The last statistics row
  // ends at stats + 43, so this line sits 3 units below it.
  rows.push_back({IDC_STATUS_LINE, ControlKind::Static, "", 7, short(stats + 46), short(kRight - 7), 10});
  return rows;
}

// Places the name, numbering and options controls at fixed coordinates and appends the shared
// rows. Nothing flows: if an upper group grows, whatever lies below it has to be moved by hand.
std::vector<ControlTemplate> FilesControls() {
  std::vector<ControlTemplate> controls = {
      {IDC_STATIC, ControlKind::GroupBox, "File Name", 7, 4, 316, 44},
      {IDC_FILE_NAME, ControlKind::Edit, "", 14, 15, 238, 12, WS_TABSTOP},
      {IDC_BROWSE, ControlKind::PushButton, "Browse ...", 258, 15, 58, 14},
      {IDC_PATH_DISPLAY, ControlKind::Static, "", 14, 32, 302, 10},
      {IDC_TRACKER_INFO, ControlKind::PushButton, "s", 308, 52, 15, 12, 0, true},
      {IDC_AUTO_INCREMENT, ControlKind::CheckBox, "Auto-Increment", 14, 54, 70, 10},
      {IDC_FILE_NUMBER, ControlKind::Edit, "", 86, 53, 24, 12, ES_NUMBER},
      {IDC_ONE_CHAN_PER_FILE, ControlKind::CheckBox, "1 chan/file", 120, 54, 60, 10, 0, true},
      {IDC_SELECT, ControlKind::PushButton, "Select", 186, 52, 40, 14, 0, true},
      {IDC_STATIC, ControlKind::GroupBox, "File Options", 7, 68, 316, 104},
      {IDC_FILE_OPTIONS, ControlKind::ListView, "", 14, 79, 302, 87, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP},
  };
  // The File Options box ends at 68 + 104 = 172; the shared rows follow 4 units below.
  const std::vector<ControlTemplate> lower = LowerRows(176, false);
  controls.insert(controls.end(), lower.begin(), lower.end());
  return controls;
}

// Reuses IDC_FILE_NAME, IDC_BROWSE and IDC_PATH_DISPLAY under the heading Storage Folder, so code
// that reads that edit must know which layout is in use.
std::vector<ControlTemplate> SessionsControls() {
  std::vector<ControlTemplate> controls = {
      {IDC_STATIC, ControlKind::GroupBox, "Storage Folder", 7, 4, 316, 44},
      {IDC_FILE_NAME, ControlKind::Edit, "", 14, 15, 238, 12, WS_TABSTOP},
      {IDC_BROWSE, ControlKind::PushButton, "Browse ...", 258, 15, 58, 14},
      {IDC_PATH_DISPLAY, ControlKind::Static, "", 14, 32, 302, 10},
      {IDC_STATIC, ControlKind::GroupBox, "Patient Information", 7, 52, 316, 44},
      {IDC_STATIC, ControlKind::Static, "Id", 14, 65, 14, 10},
      {IDC_PATIENT_ID, ControlKind::Edit, "", 30, 63, 80, 12, WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "First", 116, 65, 20, 10},
      {IDC_PATIENT_FIRST, ControlKind::Edit, "", 138, 63, 70, 12, WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "MI", 212, 65, 12, 10},
      {IDC_PATIENT_MI, ControlKind::Edit, "", 226, 63, 16, 12, WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "Last", 246, 65, 18, 10},
      {IDC_PATIENT_LAST, ControlKind::Edit, "", 266, 63, 50, 12, WS_TABSTOP},
      {IDC_STATIC, ControlKind::Static, "DOB (MM/DD/YYYY)", 14, 81, 74, 10},
      {IDC_DOB_MONTH, ControlKind::Edit, "", 90, 79, 18, 12, ES_NUMBER | WS_TABSTOP},
      {IDC_DOB_DAY, ControlKind::Edit, "", 112, 79, 18, 12, ES_NUMBER | WS_TABSTOP},
      {IDC_DOB_YEAR, ControlKind::Edit, "", 134, 79, 28, 12, ES_NUMBER | WS_TABSTOP},
      {IDC_TRACKER_INFO, ControlKind::PushButton, "s", 308, 78, 15, 12, 0, true},
      {IDC_STATIC, ControlKind::GroupBox, "Institution Information", 7, 98, 316, 26},
      {IDC_STATIC, ControlKind::Static, "Name", 14, 109, 24, 10},
      {IDC_INSTITUTION, ControlKind::Edit, "", 40, 109, 276, 12, WS_TABSTOP},
  };
  // The institution box ends at 98 + 26 = 124, so the shared rows begin 48 units higher than in
  // the plain-file layout.
  const std::vector<ControlTemplate> lower = LowerRows(128, true);
  controls.insert(controls.end(), lower.begin(), lower.end());
  return controls;
}

}  // namespace

// The height has to cover the status line, which ends 146 units below the top of the shared rows:
// 176 + 146 = 322 of 330 here, 128 + 146 = 274 of 276 for sessions.
const DialogTemplate kFilesTemplate{IDD_FILE_FILES, "File Storage", 330, 330, FilesControls()};
const DialogTemplate kSessionsTemplate{IDD_FILE_SESSIONS, "File Storage", 330, 276, SessionsControls()};

// The entry between New Session and Exit has id 0 and a null text, so code that walks this table
// must test the label before using it.
const std::vector<MenuTemplate> kFileMenu = {
    {0, "File", {{ID_NEW_SESSION, "New Session", {}}, {0, nullptr, {}}, {ID_APP_EXIT, "Exit", {}}}},
    {0, "View", {{ID_STORAGE_OPTIONS, "Options...", {}}}},
    {0, "Help", {{ID_ABOUT, "About...", {}}}},
};
