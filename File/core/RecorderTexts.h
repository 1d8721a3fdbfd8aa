#pragma once
// The recording program's own texts and numbers: the two window layouts, the timers, the
// event-log codes and every text the user sees, exactly as the program shows them.

#include <string>
#include <string_view>

namespace filecore {

// Plain files (one NEV + NSx set per start) or table-of-contents sessions.
enum class Layout : int { Files = 147, Sessions = 148 };

// The window's timers.
enum TimerId : unsigned {
  kTimerSecond = 0,     // the one-second tick
  kTimerPulseStep = 1,  // one step of the sync-pulse train
  kTimerPulseTrain = 2, // arms the next train
};
constexpr unsigned kSecondMs = 1000;
constexpr unsigned kPulseStepMs = 30;
constexpr unsigned kPulseFirstStepMs = 1000;
constexpr unsigned kPulseTrainMs = 14063;

// Event-log codes.
enum LogCode : int {
  kLogLevelLow = 0,
  kLogLevelMedium = 1,
  kLogLevelHigh = 2,
  kLogLevelCritical = 3,
  kLogCriticalRestart = 4,
  kLogDiskLow = 5,
  kLogDiskFull = 7,
  kLogNoDisk = 8,
  kLogDiskLost = 9,
  kLogStarted = 10,
  kLogStartedByRequest = 11,
  kLogStartedByCommandLine = 12,
  kLogStartedRemotely = 13,
  kLogStopped = 14,
  kLogStoppedByRequest = 15,
  kLogStoppedRemotely = 16,
  kLogHaltedClosed = 17,
  kLogPaused = 18,
  kLogResumed = 19,
  kLogSplit = 20,
  kLogNoTcf = 21,
  kLogNoCsr = 22,
  kLogPausedByRequest = 23,
  kLogResumedByRequest = 24,
  kLogNoPacket = 25,
  kLogClosedByRequest = 28,
};
// The text of a code in a layout; empty for an unknown code.
std::string_view LogText(int code, Layout layout);

inline constexpr std::string_view kRecordingTitle = " - R E C O R D I N G";
inline constexpr std::string_view kPausedTitle = " - Recording P A U S E D";
inline constexpr std::string_view kStoppedTitle = " - Recording S T O P P E D";

inline constexpr char kBlockedText[] =
    "Recording is currently blocked by another utility.  Please close that utility and try again.";
inline constexpr char kOverwriteQuestion[] = "\n\nalready exists. Overwrite?";
inline constexpr char kQueryCaption[] = "Query";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kNoFolderText[] = "Unable to create main directory, please check path and hardware";
inline constexpr char kNoFileText[] = "Unable to create file, please check path and filename";
inline constexpr char kNoInstrumentText[] = "No instrument is running: there is nothing to record.";
inline constexpr char kNothingSelectedText[] =
    "Nothing is chosen for recording: choose spike events, external events or a sample group.";
inline constexpr char kDiskErrorText[] = "An error has been detected accessing the HDD.  Please check the disk!";
inline constexpr char kDiskErrorCaption[] = "Disk Error";
inline constexpr char kDiskFullText[] =
    "Data Recording Terminated.\r\n\r\nThe disk is out of space!\r\n\r\n"
    "Please free up disk space on your PC and restart data collection.\r\n\r\n";
inline constexpr char kClosingQuestion[] =
    "Files are currently being recorded.  Do you want to stop recording and close the app?";
inline constexpr char kClosingCaption[] = "Nexora";
inline constexpr char kRemoteDisabledText[] =
    "The Remote Recording Control is DISABLED!\n\nDespite the fact that you might have set values,\nthey are not "
    "going to be used.";
inline constexpr char kSpikeLoadPendingText[] =
    "Calculating current spike load, please wait 60 seconds and try again...";
inline constexpr char kCommentRestartText[] = "critical load restart";

inline constexpr char kSerialMissingText[] = "Serial port does not exist";
inline constexpr char kSerialErrorText[] = "Serial port error";
inline constexpr char kSerialSettingsText[] = "Can't set serial port properties";
inline constexpr char kSerialWriteText[] = "Can't write to serial port";

// The notice shown when the receive load forced a restart of the recording.
std::string CriticalLoadNotice(Layout layout);
// The notice shown when the free-space query of the storage failed; `when` is the local
// time of the failure.
std::string StorageFailureNotice(time_t when);
// The text of a file name or comment the program refuses to record under.
std::string RefusedNameText(std::string_view name);

// Status-line warnings of formats without events.
inline constexpr char kNoCommentsWarning[] = "File format does not support comments or custom events!";
inline constexpr char kNoLogWarning[] = "File format does not support log events!";
inline constexpr char kNoTriggerWarning[] = "File format does not support trigger events!";
inline constexpr char kNoSynchWarning[] = "File format does not support synch events!";
inline constexpr char kNoTrackingWarning[] = "File format does not support tracking events!";
inline constexpr char kNoKinetraWarning[] = "File format does not support Kinetra events!";

}  // namespace filecore
