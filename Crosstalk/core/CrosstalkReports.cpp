/*
 * Builds the texts a run leaves from the counts, the channels and the local time passed in, and
 * keeps no state between calls. The small helpers format numbers, times and percentages, and the
 * public functions join their results into the report, the summary, the log lines and the file
 * paths. The sentence about unmeasured channels has one source, so the summary, the log line and
 * the incomplete message word it alike. The report ends its lines with a bare newline, while the
 * summary and the log use carriage return and newline.
 */
#include "Crosstalk/core/CrosstalkReports.h"

#include "ChannelGrid/core/ChannelRuns.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace crosstalk {
namespace {

// Indexed by tm_mon, which counts from 0. Spelled out here, the names don't change with the C
// locale as strftime's would.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first vsnprintf writes nothing and returns the length needed, the
// second fills a string of that size. An empty result or a formatting error (a negative length)
// gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up `args`, so the writing pass needs its own copy, taken before it.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  // The extra byte is for the terminator vsnprintf writes, which lands on the string's own.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// strftime returns 0 when the text doesn't fit, which gives an empty string here. The longest
// format in use, the "last run" sentence, takes 58 of the 128 bytes with a four-digit year.
std::string Time(const std::tm& now, const char* format) {
  char text[128];
  const size_t length = std::strftime(text, sizeof text, format, &now);
  return std::string(text, length);
}

// A label as the instrument keeps it: at most 16 bytes.
std::string Bounded(const std::string& label) { return label.substr(0, 16); }

// `format` must take exactly one double. It is not used when nothing was tested, so that case
// never divides by zero and a caller may then pass an empty one. 24 of 96 channels with "%0.2f%%"
// gives "25.00%".
std::string Percentage(const RunCounts& counts, const char* format) {
  if (counts.tested == 0) return "no channels tested";
  return Format(format, double(counts.withCrosstalk) / double(counts.tested) * 100.0);
}

// "240 channels were not measured: 273-512."; empty when every channel was. When their
// samples did not arrive whole, the sentence says so: "... 273-512 (samples were lost)."
std::string NotMeasuredSentence(const RunCounts& counts) {
  const std::size_t n = counts.notMeasured.size();
  if (n == 0) return {};
  const std::string why = NotWholeText(counts.notWhole);
  return std::to_string(n) + (n == 1 ? " channel was" : " channels were") +
         " not measured: " + grid::ChannelRuns(counts.notMeasured) + (why.empty() ? "" : " (" + why + ")") + ".";
}

}  // namespace

// The reasons come in the fixed order of the calls below, whatever the bits' values, and unknown
// bits are ignored.
std::string NotWholeText(uint32_t breaks) {
  std::string text;
  const auto add = [&](uint32_t bit, const char* words) {
    if (!(breaks & bit)) return;
    if (!text.empty()) text += ", ";
    text += words;
  };
  add(impedance::kSamplesLost, "samples were lost");
  add(impedance::kSamplesRepeated, "samples were repeated");
  add(impedance::kSamplesLate, "samples came with other settings than those asked for");
  return text;
}

std::string ReportText(const std::tm& now, const std::vector<ReportChannel>& channels) {
  // Keeps the index inside the twelve names even if the month given is out of range.
  const int month = std::clamp(now.tm_mon, 0, 11);
  std::string text = "* Crosstalk measurement\n";
  text += Format("* %2d %s %4d", now.tm_mday, kMonths[month], now.tm_year + 1900);
  text += Format(" %2d:%02d:%02d\n*\n", now.tm_hour, now.tm_min, now.tm_sec);
  text += Format("*%18s\t%18s\t%11s\n", "Chan ", "Crosstalk", "Correlation");
  text += Format("%18s\t%18s\t%11s\n", "*****************", "*****************", "*****************");
  for (const ReportChannel& channel : channels) {
    // Labels are data: they go in as arguments, never as a format.
    text += Format("%18s", Bounded(channel.label).c_str());
    if (!channel.measured)
      text += Format("\t%18s\t%11s\n", "-", "Not measured");
    else if (channel.partners.empty())
      text += Format("\t%18s\t%11s\n", "-", "None");
    // The first partner finishes the line the label began; later ones start with blanks in the
    // label's place, so the columns stay aligned.
    bool first = true;
    for (const auto& [partner, crosstalkClass] : channel.partners) {
      text += Format(first ? "\t%18s\t%11s\n" : "                  \t%18s\t%11s\n", Bounded(partner).c_str(),
                     ClassWord(crosstalkClass));
      first = false;
    }
  }
  return text;
}

std::string SummaryText(const std::tm& now, const RunCounts& counts) {
  std::string text = "Crosstalk Summary";
  if (counts.cancelled) text += " (run cancelled \xE2\x80\x94 incomplete)";
  text += Time(now, "\r\n  The Crosstalk tool was last run %m/%d/%Y at %H:%M:%S");
  if (counts.tested == 0)
    text += Format("\r\n  Of the %.0f channels tested, %.0f have crosstalk: ", 0.0, 0.0) + Percentage(counts, "") + ".";
  else
    text += Format("\r\n  Of the %.0f channels tested, %.0f have crosstalk which is ", double(counts.tested),
                   double(counts.withCrosstalk)) +
            Percentage(counts, "%0.2f%%") + ".";
  // Before the list of channels with crosstalk: the main program switches off every
  // channel it reads after that list's heading.
  if (!counts.notMeasured.empty()) text += "\r\n  " + NotMeasuredSentence(counts);
  // The list must stay the last thing added: a number after it would be read as one more channel
  // with crosstalk.
  if (counts.withCrosstalk != 0) {
    text += "\r\n  The following channels have crosstalk:\r\n    ";
    for (uint32_t channel : counts.channels) text += Format("%u ", channel);
  }
  return text;
}

std::string NotRunSummaryText(const std::tm& now, const std::string& why) {
  return "Crosstalk Summary" + Time(now, "\r\n  The Crosstalk tool was last run %m/%d/%Y at %H:%M:%S") + "\r\n  " +
         NotRunSentence(why);
}

std::string NotRunSentence(const std::string& why) { return "The Crosstalk tool could not run: " + why + "."; }

// `why` comes without its full stop, which is added here. Either part may be missing, and each
// brings its own leading space.
std::string IncompleteSentence(const std::string& why, const RunCounts& counts) {
  std::string text = "The Crosstalk run is incomplete:";
  if (!why.empty()) text += " " + why + ".";
  if (const std::string notMeasured = NotMeasuredSentence(counts); !notMeasured.empty()) text += " " + notMeasured;
  return text;
}

// Each known kind adds its own line end, so any other kind returns the time and prefix without
// one.
std::string LogLineText(const std::tm& now, int kind, const RunCounts& counts) {
  std::string text = Time(now, "%m/%d/%Y\t%H:%M:%S\t") + "Crosstalk: ";
  if (kind == kLogLoadCritical) {
    text += "Load Level became critical!\r\n";
  } else if (kind == kLogRun) {
    text += "Crosstalk ran calculation group!\t";
    text += Format("%.0f channels tested\t%.0f have crosstalk\t", double(counts.tested), double(counts.withCrosstalk));
    text += counts.tested == 0 ? "no channels tested." : Percentage(counts, "%0.2f%% crosstalking.");
    if (!counts.notMeasured.empty()) text += "\t" + NotMeasuredSentence(counts);
    text += "\r\n";
  }
  return text;
}

std::string NotRunLogLineText(const std::tm& now, const std::string& why) {
  return Time(now, "%m/%d/%Y\t%H:%M:%S\t") + "Crosstalk: Crosstalk could not run: " + why + "\r\n";
}

std::string EventLogLineText(const std::tm& now, const std::string& event) {
  return Time(now, "%m/%d/%Y\t%H:%M:%S\t") + "Crosstalk: " + event + "\r\n";
}

std::string DiagnosticsReportPath(const std::tm& now) {
  return "C:\\Veltrane\\Diagnostics\\" + Time(now, "Crosstalk%Y%m%d-%H%M%S.txt");
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions. The precision in "%2.2i" pads
// with zeros, so month 0 becomes "01".
std::string ArchivePath(const std::string& patientId, const std::string& cableSN, const std::tm& now) {
  const std::string date = Format("%4.4i.%2.2i.%2.2i", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  return "c:\\data.archives\\" + patientId + "." + date + "\\Documents\\" + patientId + "." + cableSN + "." + date +
         ".xtalk.txt";
}

bool IsBackgroundRun(const std::vector<std::string>& arguments) {
  for (std::string argument : arguments) {
    // `argument` is a copy, so the caller's list keeps its case. The lambda takes unsigned char
    // because tolower is undefined for negative values other than EOF.
    std::transform(argument.begin(), argument.end(), argument.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (argument.find("background") != std::string::npos) return true;
  }
  return false;
}

// The cart type is compared in any case, the impedance type exactly. Both results are capped by
// `total`: 512 front-end channels with a total of 256 count as 256.
uint32_t TestedChannelCount(const std::string& cartType, const std::string& impedanceType, uint32_t frontEnd,
                            uint32_t total) {
  if (strcasecmp(cartType.c_str(), "Research") != 0 && impedanceType == "PatientCable")
    return std::min(kPatientCableChannels, total);
  return std::min(frontEnd, total);
}

}  // namespace crosstalk
