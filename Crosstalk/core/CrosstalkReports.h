#pragma once
// The texts a crosstalk run leaves: the report of every measured channel with its
// crosstalk partners (saved on request, and in the diagnostics folder after a background run),
// the summary the main program shows, and the line of the suite's log file. Each is
// built from the data and the local time given, so the same run gives the same text.

#include "Crosstalk/core/CrosstalkMeasurement.h"

#include <ctime>
#include <string>
#include <vector>

namespace crosstalk {

enum LogKind : int {
  kLogLoadCritical = 0,
  kLogRun = 1,
};

// The crosstalk report: five header lines, then the lines of every channel given: one
// per partner, one saying "None" for a channel without crosstalk, or one saying "Not
// measured".
std::string ReportText(const std::tm& now, const std::vector<ReportChannel>& channels);
// "Crosstalk Summary" with the run's counts, the channels it did not measure and, when
// any, the channels with crosstalk.
std::string SummaryText(const std::tm& now, const RunCounts& counts);
// Why records were not whole (impedance::RecordBreak bits), e.g. "samples were lost";
// empty for none.
std::string NotWholeText(uint32_t breaks);
// The summary of a run that could not measure, and why.
std::string NotRunSummaryText(const std::tm& now, const std::string& why);
// "The Crosstalk tool could not run: <why>.": the summary's last sentence, and what a
// background run that measured nothing says on standard error.
std::string NotRunSentence(const std::string& why);
// "The Crosstalk run is incomplete: <why>. 240 channels were not measured: 273-512.":
// what a background run that measured only part of its channels says on standard error
// (`why` may be empty).
std::string IncompleteSentence(const std::string& why, const RunCounts& counts);
// The log file's line of `kind` (a run's line names the channels it did not measure);
// any other kind gives the time and the program only.
std::string LogLineText(const std::tm& now, int kind, const RunCounts& counts);
std::string NotRunLogLineText(const std::tm& now, const std::string& why);
// A line of its own about what happened in a run nobody attends.
std::string EventLogLineText(const std::tm& now, const std::string& event);

// "C:\Veltrane\Diagnostics\Crosstalk%Y%m%d-%H%M%S.txt" as the user sees it.
std::string DiagnosticsReportPath(const std::tm& now);
// "c:\data.archives\<P>.<yyyy.mm.dd>\Documents\<P>.<C>.<yyyy.mm.dd>.xtalk.txt".
std::string ArchivePath(const std::string& patientId, const std::string& cableSN, const std::tm& now);

// The command line asks for an unattended run: "background" anywhere, in any case.
bool IsBackgroundRun(const std::vector<std::string>& arguments);

// How many channel indices the summary and the log count: 96 with a patient cable (at
// most the channel count), else the front-end channels.
uint32_t TestedChannelCount(const std::string& cartType, const std::string& impedanceType, uint32_t frontEnd,
                            uint32_t total);

}  // namespace crosstalk
