/*
 * Builds the texts of a run as strings and leaves writing or showing them to the caller. The time
 * is passed in, so several texts of one run can carry the same moment. CountOutOfRange sorts
 * impedances into counts and unmeasured channels, and SummaryText words that result; the sentence
 * naming unmeasured channels is shared by the summary, the log event and the incomplete-run
 * message. CSV lines end in "\n", while the summary and log texts use "\r\n".
 */
#include "Ohmsweep/core/Reports.h"

#include "platform/kernel/FolderPath.h"

#include <cmath>
#include <cstdio>

namespace ohmsweep {
namespace {

std::string Format(const std::tm& now, const char* format) {
  char text[128];
  // strftime returns 0 when the text does not fit, and the buffer is then unspecified; building
  // the string from n gives an empty text in that case.
  const std::size_t n = std::strftime(text, sizeof text, format, &now);
  return std::string(text, n);
}

// The share printed with two decimals, a half rounded up as the summary has always
// shown it (3 of 96 is "3.13%"), not to the even neighbour.
double HalfAwayFromZero(double percent) { return std::round(percent * 100.0) / 100.0; }

// "27 channels were not measured: 3, 5-9, 20-40.": the sentence that names the channels a
// run could not measure.
std::string NotMeasuredChannelsSentence(const std::vector<uint32_t>& channels) {
  const std::size_t n = channels.size();
  return std::to_string(n) + (n == 1 ? " channel was" : " channels were") + " not measured: " + ChannelRuns(channels) +
         ".";
}

// That sentence on a line of the summary; empty when every channel was measured.
std::string NotMeasuredText(const std::vector<uint32_t>& channels) {
  if (channels.empty()) return {};
  return "\r\n  " + NotMeasuredChannelsSentence(channels);
}

}  // namespace

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would return a shared static one.
  localtime_r(&now, &local);
  return local;
}

std::string CsvField(const std::string& text) {
  // Text without these characters is written unchanged. The field a "b", c becomes "a ""b"", c"
  // with its outer quotes.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvHeader(unsigned frontEndCount) {
  std::string header = "Run Date,Serial Num,Implant Date,Sterilization,Comment";
  // Five fixed columns come before the channels, so 256 channels make 261 columns, the number
  // CsvColumnCount finds in this header.
  for (unsigned chan = 1; chan <= frontEndCount; ++chan) header += ",Chan" + std::to_string(chan);
  return header + "\n";
}

std::string CsvRecord(const std::tm& now, const ArrayInfo& info, const std::vector<std::string>& valueTexts) {
  // The format ends with the comma that parts the time from the serial number.
  std::string record = Format(now, "%m/%d/%Y %H:%M:%S,");
  record += CsvField(info.serialNumber) + "," + CsvField(info.implantDate) + "," + CsvField(info.sterilization) +
            "," + CsvField(info.comment);
  // The texts must come in channel order with one for each channel, since a left-out entry would
  // move the later values under the wrong headings.
  for (const std::string& text : valueTexts) record += "," + CsvField(text);
  return record + "\n";
}

std::size_t CsvColumnCount(const std::string& headerLine) {
  // SplitFields gives one field even for an empty text, so 0 has to be returned here. The plain
  // split ignores quotes, which suits CsvHeader, whose headings contain no commas.
  if (headerLine.empty()) return 0;
  return SplitFields(headerLine, ',').size();
}

RangeCount CountOutOfRange(const std::vector<uint32_t>& channels, const std::vector<double>& impedances, double minimum,
                           double maximum) {
  RangeCount count;
  // Stops at the end of the shorter list, so an impedance is counted only with its channel number.
  for (std::size_t i = 0; i < impedances.size() && i < channels.size(); ++i) {
    const double z = impedances[i];
    if (z <= 0.0) {
      count.notMeasured.push_back(channels[i]);
      continue;
    }
    // The limits themselves are in range: with 50 and 800, a value of 50 or 800 adds to tested
    // only, while 49.9 also adds to below.
    ++count.tested;
    if (z < minimum) ++count.below;
    if (z > maximum) ++count.above;
  }
  return count;
}

std::string SummaryText(const std::tm& now, const RangeCount& count) {
  std::string text = "Impedance Summary" + Format(now, "\r\n  The Impedance tool was last run %m/%d/%Y at %H:%M:%S");
  // Also keeps the percentage below from dividing by zero.
  if (count.tested == 0) return text + "\r\n  No channels were tested." + NotMeasuredText(count.notMeasured);
  char line[256];
  // For 3 of 96 the share is 3.125; rounding takes 312.5 to 313 and the text reads 3.13%. Left to
  // the format alone, the exact half could print as 3.12%.
  std::snprintf(line, sizeof line,
                "\r\n  Of the %u channels tested, %u are below expected and %u are above expected which is %0.2f%% "
                "out of range.",
                count.tested, count.below, count.above, HalfAwayFromZero(double(count.below + count.above) / count.tested * 100.0));
  return text + line + NotMeasuredText(count.notMeasured);
}

std::string NotMeasuredSummaryText(const std::tm& now, const std::string& why) {
  return "Impedance Summary" + Format(now, "\r\n  The Impedance tool was last run %m/%d/%Y at %H:%M:%S") + "\r\n  " +
         NotMeasuredSentence(why);
}

std::string NotMeasuredSentence(const std::string& why) { return "No impedances were measured: " + why + "."; }

std::string SwitchCheckNotRunSentence(const std::string& why) { return "The switch check did not run: " + why + "."; }

std::string IncompleteSentence(const std::vector<uint32_t>& notMeasured) {
  return "The Impedance run is incomplete: " + NotMeasuredChannelsSentence(notMeasured);
}

std::string RanCalculationEvent(const std::vector<uint32_t>& notMeasured) {
  const std::string event = "Ohmsweep ran calculation group!";
  // The line end is added last, so the channel sentence stays on the same log line as its event.
  return (notMeasured.empty() ? event : event + "\t" + NotMeasuredChannelsSentence(notMeasured)) + "\r\n";
}

std::string NothingSavedText(const std::string& why) { return "\r\n  " + NothingSavedSentence(why); }

std::string NothingSavedSentence(const std::string& why) { return "Nothing was saved: " + why + "."; }

std::string LogLineText(const std::tm& now, const std::string& event) {
  return Format(now, "%m/%d/%Y\t%H:%M:%S\t") + "Ohmsweep: " + event;
}

std::string LogLineText(const std::tm& now, int kind) {
  switch (kind) {
    case kLogLoadCritical: return LogLineText(now, "Load Level became critical!\r\n");
    case kLogRanCalculation:
      // The empty list gives the event without a channel sentence.
      return LogLineText(now, RanCalculationEvent({}));
    // An unknown kind still gives the time and the program's prefix, but no event and no line end.
    default: return LogLineText(now, "");
  }
}

std::optional<std::string> ArchivePath(const std::string& patientId, const std::string& cableSerial,
                                       const std::tm& now) {
  // Both texts become parts of folder and file names, so if either is turned down there is no path
  // at all.
  if (!platform::IsSafeNameComponent(patientId) || !platform::IsSafeNameComponent(cableSerial)) return std::nullopt;
  char date[32];
  // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give "2024.03.05". With patient P1
  // and cable C7 the file is then P1.C7.2024.03.05.TD1.txt in the Documents folder below
  // P1.2024.03.05.
  std::snprintf(date, sizeof date, "%4.4i.%2.2i.%2.2i", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  return std::string(kArchiveFolder) + patientId + "." + date + "\\Documents\\" + patientId + "." + cableSerial +
         "." + date + ".TD1.txt";
}

}  // namespace ohmsweep
