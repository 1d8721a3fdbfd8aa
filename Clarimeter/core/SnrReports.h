#pragma once
// The texts a signal-to-noise measurement leaves: the report the user saves, the
// diagnostics report of a background run and its archive copy, the line of the suite's
// log file, and the summary the main program shows. Each is built from the rows in list
// order and the local time given, so it is the same text for the same run.

#include "Clarimeter/core/SnrStatistics.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace clarimeter {

// What the reports need of one list row.
struct ReportRow {
  std::string label;  // the channel's label (at most 16 bytes)
  uint32_t channel = 0;
  uint32_t unit = 0;
  uint32_t count = 0;
  int signal = 0;     // the stored peak-to-peak value
  double noise = 0;   // computed at report time
  double snr = 0;     // the stored ratio
  std::string sortMethod;
};

// Fewer rows than this give the "Insufficient channels" lines instead of statistics.
constexpr size_t kEnoughUnits = 5;

// The name of the sorting method in a channel's spike options (bits 0x1FF000).
std::string SortMethodName(uint32_t spikeOptions);

std::string SavedReportText(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows);
std::string DiagnosticsReportText(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows);
std::string LogLineText(const std::tm& now, const SnrStatistics& stats, bool enough);
std::string SummaryText(const std::tm& now, const SnrStatistics& stats, bool enough);
// The summary of a background start that could not measure, and why ("another copy of
// it is running").
std::string NotRunSummaryText(const std::tm& now, const std::string& why);
// Why a background run measured nothing, as its one line on standard error says it:
// "The Signal to Noise tool could not run: <why>."
std::string NotRunSentence(const std::string& why);
// Its line in the suite's log file in place of the "ran a calculation group" line.
std::string NotRunLogLineText(const std::tm& now, const std::string& why);
// What a background run's summary says from its start until the run has ended, so that
// the main program never takes an earlier run's summary for this one's (killed too).
constexpr const char* kRunNotFinished = "the test did not finish";

// "C:\Veltrane\Diagnostics\SNR%Y%m%d-%H%M%S.txt" as the user sees it.
std::string DiagnosticsReportPath(const std::tm& now);
// "c:\data.archives\<P>.<yyyy.mm.dd>\Documents\<P>.<C>.<yyyy.mm.dd>.SNR.txt".
std::string ArchivePath(const std::string& patientId, const std::string& cableSN, const std::tm& now);

// The command line asks for an unattended run: "background" anywhere, in any case.
bool IsBackgroundRun(const std::vector<std::string>& arguments);

}  // namespace clarimeter
