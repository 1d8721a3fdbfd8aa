#pragma once
// The recording program's one table of template, control, command, timer and message
// numbers.

#include "platform/ui/Messages.h"

// Templates.
constexpr UINT IDD_FILE_FILES = 147;     // plain files
constexpr UINT IDD_FILE_SESSIONS = 148;  // table-of-contents sessions
constexpr UINT IDD_NOTICE = 146;
constexpr UINT IDD_STORAGE_ALERT = 145;

// Controls of the recording window.
enum : int {
  IDC_FILE_NAME = 1000,  // plain files: the file name; sessions: the storage folder
  IDC_BROWSE = 1001,
  IDC_DESCRIPTION = 1002,
  IDC_RECORD_FOR = 1003,
  IDC_RECORD_FOR_SECONDS = 1004,
  IDC_START = 1005,
  IDC_FORMAT = 1007,
  IDC_PAUSE = 1009,
  IDC_ELAPSED = 1010,
  IDC_RECORDED = 1011,
  IDC_STOP = 1012,
  IDC_SPIKE_COUNT = 1014,
  IDC_PACKET_COUNT = 1015,
  IDC_FILE_SIZE = 1016,
  IDC_AVAILABLE = 1017,
  IDC_CURRENT_TIME = 1018,
  IDC_SECTION = 1019,
  IDC_TRACKER_INFO = 1022,
  IDC_REMOTE_SETUP = 1035,
  IDC_REMOTE_ENABLED = 1037,
  IDC_DISABLE_SPLITTING = 1038,
  IDC_FILE_NUMBER = 1044,
  IDC_AUTO_INCREMENT = 1045,
  IDC_PATH_DISPLAY = 1046,
  IDC_FORMAT_HELP = 1049,
  IDC_PATIENT_FIRST = 1052,
  IDC_PATIENT_MI = 1053,
  IDC_PATIENT_LAST = 1054,
  IDC_PATIENT_ID = 1055,
  IDC_DOB_MONTH = 1056,
  IDC_DOB_DAY = 1057,
  IDC_DOB_YEAR = 1058,
  IDC_INSTITUTION = 1059,
  IDC_SNOOZE_MINUTES = 1061,
  IDC_NOTICE_TEXT = 1062,
  IDC_ONE_CHAN_PER_FILE = 1064,
  IDC_STATUS_LINE = 1078,
  IDC_SELECT = 1080,
};

// Menu commands.
constexpr UINT ID_NEW_SESSION = 32771;
constexpr UINT ID_STORAGE_OPTIONS = 32774;
constexpr UINT ID_ABOUT = 32775;
constexpr UINT ID_APP_EXIT = 0xE141;

// The recorder's deferred work runs in a dispatch of its own.
constexpr UINT WM_FILE_DEFERRED = WM_USER + 1;
