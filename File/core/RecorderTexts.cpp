/*
 * Words the recorder's messages: a fixed text for each known event code, and longer notices put
 * together for heavy load, failed storage and refused names. Nothing is kept between calls, so a
 * result follows from the arguments, except that StorageFailureNotice also depends on the time
 * zone of the PC. The layout chooses between wordings in LogText and CriticalLoadNotice. Showing
 * or logging the text is left to the caller.
 */
#include "File/core/RecorderTexts.h"

#include <cstdio>
#include <ctime>

namespace filecore {

// The views point at string literals, so they stay valid for the life of the program and a caller
// may keep them without a copy.
std::string_view LogText(int code, Layout layout) {
  switch (code) {
    case kLogLevelLow: return "Load Level became low";
    case kLogLevelMedium: return "Load Level became medium";
    case kLogLevelHigh: return "Load Level became high";
    case kLogLevelCritical: return "Load Level became critical!";
    case kLogCriticalRestart:
      // The two wordings differ only in the closing exclamation mark; this is the one code whose
      // text depends on the layout.
      return layout == Layout::Files ? "Load Level became critical while recording! Recording Restarted!"
                                     : "Load Level became critical while recording! Recording Restarted";
    case kLogDiskLow: return "Disk Free Space Low - Below 5GB!";
    case kLogDiskFull: return "Disk Out of Free Space!";
    case kLogNoDisk: return "No HDD found on save attempt!";
    case kLogDiskLost: return "Connection to HDD lost - Data Save halted!";
    case kLogStarted: return "Patient Data Save started!";
    case kLogStartedByRequest: return "Patient Data Save started Programmatically!";
    case kLogStartedByCommandLine: return "Patient Data Save started from command line!";
    case kLogStartedRemotely: return "Patient Data Save started via Remote Control!";
    case kLogStopped: return "Patient Data Save stopped!";
    case kLogStoppedByRequest: return "Patient Data Save stopped Programmatically!";
    case kLogStoppedRemotely: return "Patient Data Save stopped via Remote Control!";
    case kLogHaltedClosed: return "Patient Data Halted - Dlg Closed!";
    case kLogPaused: return "Patient Data Save paused!";
    case kLogResumed: return "Patient Data Save resumed!";
    case kLogSplit: return "NXX files Split!";
    case kLogNoTcf: return "Could NOT open TCF File!";
    case kLogNoCsr: return "Could NOT open CSR file!";
    case kLogPausedByRequest: return "Patient Data Save paused Programmatically!";
    case kLogResumedByRequest: return "Patient Data Save resumed programmatically!";
    case kLogNoPacket: return "Packet is NULL";
    case kLogClosedByRequest: return "File application programatically closed";
    // Numbers that the code list leaves out, such as 6, 26 and 27, end here, so a caller has to
    // expect an empty view.
    default: return {};
  }
}

std::string CriticalLoadNotice(Layout layout) {
  // Plain files get two extra hints, to restart data collection and to adjust the thresholds;
  // sessions get the shorter text.
  const bool files = layout == Layout::Files;
  std::string text = "Data Recording Restarted.\r\n\r\n";
  text += "The data load to the PC is extremely high and data storage has been restarted.\r\n";
  text += files ? "Please reduce the burden on your PC and restart data collection.\r\n\r\n"
                : "Please reduce the burden on your PC.\r\n\r\n";
  text += "Suggestions:\r\n";
  text += " - Check the ground and electrode connections.\r\n";
  if (files) text += " - Adjust your thresholds so that less noise is captured.\r\n";
  text += " - Close other applications which may be active.\r\n";
  text += " - Reduce the number and rate of continuously sampled channels.\r\n";
  text += files ? " - Close other parts of the Tessaly Suite so only Nexora and File are active.\r\n"
                : " - Close other parts of the Suite so only Nexora and File are active.\r\n";
  text += " - Consider using a faster PC and hard disk.";
  return text;
}

std::string StorageFailureNotice(time_t when) {
  tm local{};
  // localtime_r fills the caller's own struct, so no buffer is shared with other threads.
  localtime_r(&when, &local);
  char stamp[64];
  // tm_mon counts from 0 and tm_year from 1900: the values 2 and 124 print as 03 and 2024. "%2.2i"
  // pads to two digits but does not cut the year to two.
  std::snprintf(stamp, sizeof stamp, "On %2.2i/%2.2i/%2.2i at %2.2i:%2.2i:%2.2i", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  std::string text = "The File Storage system has experienced a FAILURE.\r\n\r\n";
  text += "File Storage halted " + std::string(stamp) + "\r\n\r\n";
  text += "The program will keep trying to restart when/if the problem has been resolved.\r\n";
  text += "If that happens, the .Nxx files will be split and new files started.\r\n\r\n";
  text += "Possible problems:\r\n\r\n";
  text += " - Removable disk has been disconnected.\r\n";
  text += " - Problems with the Network (if you are saving to a Network Disk).\r\n";
  return text;
}

std::string RefusedNameText(std::string_view name) {
  // A copy is needed because the view's characters cannot be changed.
  std::string shown(name);
  // Each control byte becomes one '?', so a tab in "a\tb" shows as "a?b". The cast keeps bytes
  // from 0x80 up, as in UTF-8 names, from turning negative and being replaced too.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "The file name or comment \"" + shown +
         "\" was refused: it holds control characters or \"..\" folders. Nothing was recorded.";
}

}  // namespace filecore
