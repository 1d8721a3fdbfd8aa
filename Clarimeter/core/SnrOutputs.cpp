/*
 * Takes the texts built for a run to their places: files under mapped folders, the log file, and
 * an entry of the shared profile. Paths stay in the user's Windows form until MachinePath maps
 * them, just before the folders are made and the file is written. The profile is held by
 * reference, so it must outlive this object.
 */
#include "Clarimeter/core/SnrOutputs.h"

#include "ListenerView/core/ListenerReports.h"
#include "platform/kernel/FolderPath.h"
#include "platform/kernel/Names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace clarimeter {

using listener::WriteTextFile;

std::string SnrOutputs::MachinePath(const std::string& path) { return platform::MapFixedFolder(path); }

std::string SnrOutputs::GlobalString(const char* entry, const char* defaultValue) const {
  CString value;
  profile_.GetGlobalProfileString(value, "", entry, defaultValue);
  return std::string(value);
}

int SnrOutputs::WriteDiagnosticsReport(const std::string& path, const std::tm& now, const SnrStatistics& stats,
                                       const std::vector<ReportRow>& rows, bool logLine) {
  const std::string file = MachinePath(path);
  platform::CreateDirectoryPath(file);
  // Returning here also skips the log line, so a report that could not be opened leaves no
  // statistics in the log from this call.
  if (!WriteTextFile(file, DiagnosticsReportText(now, stats, rows))) return kReportCannotOpen;
  if (logLine) WriteLogLine(LogLineText(now, stats, rows.size() >= kEnoughUnits));
  return 0;
}

void SnrOutputs::WriteLogLine(const std::string& line) const {
  const std::string file = MachinePath(GlobalString("Log File Name", "C:\\Veltrane\\Log\\"));
  platform::CreateDirectoryPath(file);
  WriteTextFile(file, line, true);  // a log that cannot be written is not reported
}

void SnrOutputs::WriteSummary(const std::string& text) const {
  profile_.WriteGlobalProfileString("Summary", "Signal To Noise", text.c_str());
}

void SnrOutputs::WriteNotRun(const std::tm& now, const std::string& why) const {
  WriteSummary(NotRunSummaryText(now, why));
  WriteLogLine(NotRunLogLineText(now, why));
}

bool SnrOutputs::WriteArchiveCopy(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows) {
  // Without the setting the default is used, which fails the comparison below, so no archive copy
  // is made.
  std::string cart = GlobalString("CartType", "meridane");
  std::transform(cart.begin(), cart.end(), cart.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (cart != "mindara") return false;
  const std::string patient = GlobalString("PatientId", "");
  const std::string cable = GlobalString("CableSN", "");
  // Both values become parts of a folder or file name, so they are checked before ArchivePath
  // joins them in unchanged.
  if (!platform::IsSafeNameComponent(patient) || !platform::IsSafeNameComponent(cable)) {
    char when[40];
    std::strftime(when, sizeof when, "%m/%d/%Y\t%H:%M:%S\t", &now);
    WriteLogLine(std::string(when) +
                 "SNR: no archive copy: the patient identifier or cable serial number is missing or unfit for a "
                 "folder name\r\n");
    return false;
  }
  return WriteDiagnosticsReport(ArchivePath(patient, cable, now), now, stats, rows, false) == 0;
}

void SnrOutputs::WriteBackgroundEnd(const std::tm& now, const SnrStatistics& stats,
                                    const std::vector<ReportRow>& rows) {
  // The results of the report and the archive copy are ignored, so a failure in either still lets
  // the summary be written.
  WriteDiagnosticsReport(DiagnosticsReportPath(now), now, stats, rows, true);
  WriteArchiveCopy(now, stats, rows);
  WriteSummary(SummaryText(now, stats, rows.size() >= kEnoughUnits));
}

}  // namespace clarimeter
