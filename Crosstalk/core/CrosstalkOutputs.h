#pragma once
// Where the texts of CrosstalkReports.h go: report files (their folders made first), the
// suite's log file named by the shared setting "Log File Name", the archive copy on
// "mindara" carts, and the summary "Crosstalk" of the shared "Summary" section that the
// main program reads once a background run has ended. Fixed Windows folders
// ("C:\Veltrane\Diagnostics\", "c:\data.archives\") are mapped onto this machine.
//
// Nothing here asks the operator: a failure is the caller's to show (attended) or is
// written to the log file (background).

#include "instlib/app/OvoProfile.h"
#include "instlib/app/RunSummary.h"

#include <ctime>
#include <string>

namespace crosstalk {

class CrosstalkOutputs {
 public:
  explicit CrosstalkOutputs(const COvoProfile& profile) : profile_(profile), summary_(profile, "Crosstalk") {}

  // Writes (truncating) a report at a path as the user sees it, its folders made first.
  bool WriteReport(const std::string& path, const std::string& text) const;
  void WriteLogLine(const std::string& line) const;
  void WriteSummary(const std::string& text) const;
  // A run another test refused: the summary holds again what it held before this run
  // wrote it (see CRunSummary).
  void GiveBackSummary() const { summary_.GiveBack(); }
  // A run that could not measure: the summary and the log line say why.
  void WriteNotRun(const std::tm& now, const std::string& why) const;
  // The diagnostics report of a background run; a failure is written to the log file.
  bool WriteDiagnosticsReport(const std::tm& now, const std::string& report) const;
  // On "mindara" carts (any case) only: the report at the patient's archive path. An
  // identifier that is missing or unfit for a folder name skips it with a log line.
  bool WriteArchive(const std::tm& now, const std::string& report) const;

 private:
  std::string GlobalString(const char* entry, const char* defaultValue) const;
  const COvoProfile& profile_;
  mutable CRunSummary summary_;
};

}  // namespace crosstalk
