/*
 * Writes finished texts to files and to the shared summary, and reads the settings that decide
 * where they go. Report and log paths are first mapped onto this machine, then their folders are
 * made, then the text is written. Failures of the diagnostics report and unfit archive identifiers
 * end as a log line, while the log's own failure goes no further.
 */
#include "Crosstalk/core/CrosstalkOutputs.h"

#include "Crosstalk/core/CrosstalkReports.h"
#include "platform/kernel/FolderPath.h"
#include "platform/kernel/Names.h"

#include <cstdio>
#include <strings.h>

namespace crosstalk {
namespace {

bool WriteTextFile(const std::string& path, const std::string& text, bool append) {
  FILE* file = std::fopen(path.c_str(), append ? "ae" : "we");
  if (!file) return false;
  // A short write still goes on to the close below, so the file handle is released on either
  // outcome.
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered text may reach the disk only at the close, so a failed close counts as a failed
  // write.
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string CrosstalkOutputs::GlobalString(const char* entry, const char* defaultValue) const {
  CString value;
  profile_.GetGlobalProfileString(value, "", entry, defaultValue);
  return std::string(value);
}

bool CrosstalkOutputs::WriteReport(const std::string& path, const std::string& text) const {
  const std::string file = platform::MapFixedFolder(path);
  platform::CreateDirectoryPath(file);
  return WriteTextFile(file, text, false);
}

void CrosstalkOutputs::WriteLogLine(const std::string& line) const {
  const std::string file = platform::MapFixedFolder(GlobalString("Log File Name", "C:\\Veltrane\\Log\\"));
  platform::CreateDirectoryPath(file);
  WriteTextFile(file, line, true);  // a log that cannot be written is not reported
}

void CrosstalkOutputs::WriteSummary(const std::string& text) const { summary_.Write(text); }

void CrosstalkOutputs::WriteNotRun(const std::tm& now, const std::string& why) const {
  WriteSummary(NotRunSummaryText(now, why));
  WriteLogLine(NotRunLogLineText(now, why));
}

bool CrosstalkOutputs::WriteDiagnosticsReport(const std::tm& now, const std::string& report) const {
  const std::string path = DiagnosticsReportPath(now);
  if (WriteReport(path, report)) return true;
  WriteLogLine(NotRunLogLineText(now, "the diagnostics report " + path + " could not be written"));
  return false;
}

// False has three causes: another cart type, an unfit identifier or a failed write. Only the unfit
// identifier leaves a log line here.
bool CrosstalkOutputs::WriteArchive(const std::tm& now, const std::string& report) const {
  if (strcasecmp(GlobalString("CartType", "meridane").c_str(), "mindara") != 0) return false;
  const std::string patient = GlobalString("PatientId", "");
  const std::string cable = GlobalString("CableSN", "");
  // Both values become parts of the archive path, so they are checked before the path is built.
  if (!platform::IsSafeNameComponent(patient) || !platform::IsSafeNameComponent(cable)) {
    WriteLogLine(NotRunLogLineText(
        now, "no archive copy: the patient identifier or cable serial number is missing or unfit for a folder name"));
    return false;
  }
  return WriteReport(ArchivePath(patient, cable, now), report);
}

}  // namespace crosstalk
