#pragma once
// The texts an impedance run leaves behind: the CSV run record of the log folder, the
// summary the main program shows, the lines of the suite's log file and the research
// cart's archive path.

#include "ChannelGrid/core/ChannelRuns.h"
#include "Ohmsweep/core/ArrayInfo.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace ohmsweep {

// The local time now, as every text of a run shows it.
std::tm LocalNow();

inline constexpr const char* kCsvFolder = "C:\\Veltrane\\Log\\";
inline constexpr const char* kCsvFileName = "QVImpedanceInfo.csv";
inline constexpr const char* kArchiveFolder = "c:\\data.archives\\";
// The field of a channel a run has no value for in its CSV record.
inline constexpr const char* kCsvNotMeasured = "not measured";

// A CSV field as written: quoted (inner quotes doubled) when it holds a comma, a quote
// or a line break, so a comment never shifts the columns.
std::string CsvField(const std::string& text);
// "Run Date,Serial Num,Implant Date,Sterilization,Comment,Chan1,...,Chan<F>\n".
std::string CsvHeader(unsigned frontEndCount);
// One run: time, the array information and every front-end channel's value text (a
// channel without a value: kCsvNotMeasured).
std::string CsvRecord(const std::tm& now, const ArrayInfo& info, const std::vector<std::string>& valueTexts);
// How many columns a header line holds (0 for none): a file whose header has another
// count is started anew, so the channels stay under their headings.
std::size_t CsvColumnCount(const std::string& headerLine);

struct RangeCount {
  unsigned tested = 0;  // front-end channels with a value
  unsigned below = 0;   // impedance < minimum
  unsigned above = 0;   // impedance > maximum
  std::vector<uint32_t> notMeasured;  // front-end channels without a value
};
// The impedances of the front-end `channels` (in the same order); 0 is no value.
RangeCount CountOutOfRange(const std::vector<uint32_t>& channels, const std::vector<double>& impedances, double minimum,
                           double maximum);
// Channel numbers in ascending order as runs: "5, 9-11, 273-512".
using grid::ChannelRuns;

// The counts of the channels measured, and the channels that were not.
std::string SummaryText(const std::tm& now, const RangeCount& count);
// A run that measured nothing: the summary says why instead of reporting every
// electrode out of range.
std::string NotMeasuredSummaryText(const std::tm& now, const std::string& why);
// "No impedances were measured: <why>.": the last sentence of that summary, and the line
// that says so in the log file and, unattended, on standard error.
std::string NotMeasuredSentence(const std::string& why);
// "The Impedance run is incomplete: 27 channels were not measured: 3, 5-9, 20-40.": what a
// background run that measured only some of its channels says on standard error.
std::string IncompleteSentence(const std::vector<uint32_t>& notMeasured);
// The log's event of a run that measured: "Ohmsweep ran calculation group!", then a tab
// and the sentence that names the channels it did not measure, when any; the line end.
std::string RanCalculationEvent(const std::vector<uint32_t>& notMeasured);
// "The switch check did not run: <why>.": what a "special" check that could not say
// whether a switch is left in impedance mode says on standard error.
std::string SwitchCheckNotRunSentence(const std::string& why);
// The sentence that follows the counts of a run whose values were kept nowhere:
// "\r\n  " and NothingSavedSentence.
std::string NothingSavedText(const std::string& why);
// "Nothing was saved: <why>.".
std::string NothingSavedSentence(const std::string& why);

enum LogKind { kLogLoadCritical = 0, kLogRanCalculation = 1 };
// "%m/%d/%Y\t%H:%M:%S\tOhmsweep: " and the kind's event text.
std::string LogLineText(const std::tm& now, int kind);
std::string LogLineText(const std::tm& now, const std::string& event);

// The archive file of a research cart, as a Windows path; nothing when the patient
// identifier or cable serial number is empty or unfit to be part of a file name.
std::optional<std::string> ArchivePath(const std::string& patientId, const std::string& cableSerial,
                                       const std::tm& now);

}  // namespace ohmsweep
