#pragma once
// Where the texts of SnrReports.h go: report files (their folders made first), the
// suite's log file named by the shared setting "Log File Name", the archive copy on
// "mindara" carts, and the summary "Signal To Noise" of the shared "Summary" section
// that the main program reads once the background run has ended. Fixed Windows folders
// ("C:\Veltrane\Diagnostics\", "c:\data.archives\") are mapped onto this machine.
//
// A background run asks nothing: an archive copy without a usable patient identifier
// and cable serial number is skipped with a line in the log file.

#include "Clarimeter/core/SnrReports.h"
#include "instlib/app/OvoProfile.h"

#include <string>

namespace clarimeter {

constexpr int kReportCannotOpen = 4;

class SnrOutputs {
 public:
  explicit SnrOutputs(const COvoProfile& profile) : profile_(profile) {}

  // The diagnostics report at a path as the user sees it: 0, or kReportCannotOpen.
  // With `logLine` the log file gets the run's line as well.
  int WriteDiagnosticsReport(const std::string& path, const std::tm& now, const SnrStatistics& stats,
                             const std::vector<ReportRow>& rows, bool logLine);
  void WriteLogLine(const std::string& line) const;
  void WriteSummary(const std::string& text) const;
  // On "mindara" carts (any case) only: the diagnostics report again at the archive
  // path, without a second log line. True when written.
  bool WriteArchiveCopy(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows);
  // A background run that measured nothing: the summary and the log line say why.
  void WriteNotRun(const std::tm& now, const std::string& why) const;
  // The end of a background run: diagnostics report (with the log line), archive copy,
  // summary.
  void WriteBackgroundEnd(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows);

  // The folder a shared setting or a fixed folder names on this machine.
  static std::string MachinePath(const std::string& path);

 private:
  std::string GlobalString(const char* entry, const char* defaultValue) const;
  const COvoProfile& profile_;
};

}  // namespace clarimeter
