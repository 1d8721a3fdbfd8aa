/*
 * Builds each text of a measurement as a string and writes nothing itself; SnrOutputs passes the
 * diagnostics, log and summary texts on. The time and the statistics come from the caller, so
 * nothing here reads a clock or computes a ratio. Where there are too few units, the shared
 * insufficient-channels text takes the place of the figures; the saved report alone prints them
 * whatever the number of rows.
 */
#include "Clarimeter/core/SnrReports.h"

#include "ListenerView/core/ListenerReports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace clarimeter {

namespace {

std::string Format(const char* format, auto... values) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, format, values...);
  // snprintf returns the length the full text would have had, so it is capped at the 511
  // characters that fit; a failure gives an empty string.
  return n < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(n), sizeof text - 1));
}

std::string Time(const char* format, const std::tm& when) {
  char text[256];
  // strftime returns 0 when the result does not fit, which gives an empty string instead of an
  // undefined buffer.
  const size_t n = std::strftime(text, sizeof text, format, &when);
  return std::string(text, n);
}

constexpr const char* kInsufficient = "  Insufficient channels collected to create meaningful statistics ";

}  // namespace

std::string SortMethodName(uint32_t spikeOptions) {
  // Each method has its own bit and bits outside the mask are ignored: 0x2005 gives "Histogram
  // Correlation", while two method bits together, as in 0x3000, give an empty name.
  switch (spikeOptions & 0x1FF000) {
    case 0: return "No Sorting";
    case 0x1000: return "Spread";
    case 0x2000: return "Histogram Correlation";
    case 0x4000: return "Histogram Peak Major";
    case 0x8000: return "Histogram Peak Fisher";
    case 0x10000: return "Hoops";
    case 0x20000: return "Manual PCA";
    case 0x40000: return "K-means PCA";
    case 0x80000: return "EM-clustering PCA";
    case 0x100000: return "DBSCAN PCA";
    default: return "";
  }
}

std::string SavedReportText(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows) {
  const std::string stars(20, '*');
  std::string text = "* Signal To Noise measurements\n";
  text += listener::ReportDateLines(now);
  text += Format("* Hi  SNR = %8.2f\n* Low SNR = %8.2f\n* Avg SNR = %8.2f\n* Med SNR = %8.2f\n*\n", stats.highest,
                 stats.lowest, stats.average, stats.median);
  text += Format("*%17.17s\t%8.8s\t%8.8s\t%8.8s\t%8.8s\t%8.8s\t%11.11s\n", "  Chan  ", "  Unit  ", "   N    ",
                 " Signal ", " Noise  ", "  SNR   ", "Sort Method");
  // The precision in the format cuts the 20 stars to each column's width, 18, 8 or 11.
  const char* s = stars.c_str();
  text += Format("%18.18s\t%8.8s\t%8.8s\t%8.8s\t%8.8s\t%8.8s\t%11.11s\n", s, s, s, s, s, s, s);
  for (const ReportRow& row : rows)
    text += Format("%-18s\t%8d\t%8d\t%8d\t%8.2f\t%8.2f\t%s\n", row.label.c_str(), int(row.unit), int(row.count),
                   row.signal, row.noise, row.snr, row.sortMethod.c_str());
  return text;
}

std::string DiagnosticsReportText(const std::tm& now, const SnrStatistics& stats, const std::vector<ReportRow>& rows) {
  std::ostringstream out;  // the stream's own number format: 6 significant digits
  out << "* Signal to Noise Measurements\n";
  // Numbers here are not zero-padded, so five past nine and three seconds reads 9:5:3.
  out << now.tm_mon + 1 << "/" << now.tm_mday << "/" << now.tm_year + 1900 << "     " << now.tm_hour << ":"
      << now.tm_min << ":" << now.tm_sec << "\n";
  out << "*\n";
  if (rows.size() < kEnoughUnits) {
    out << kInsufficient << "\t\n\n";
  } else {
    out << "* Highest SNR = " << stats.highest << "\tLowest SNR = " << stats.lowest << "\t\n";
    out << "* Average SNR = " << stats.average << "\tMedian SNR = " << stats.median << "\t\n";
    out << "*\n";
  }
  out << "*Chan \t Unit \t SNR  \n";
  out << "******\t******\t******\n";
  for (const ReportRow& row : rows) out << row.channel << "\t" << row.unit << "\t" << row.snr << "\n";
  return out.str();
}

std::string LogLineText(const std::tm& now, const SnrStatistics& stats, bool enough) {
  std::string line = Time("%m/%d/%Y\t%H:%M:%S\t", now) + "SNR: SNR ran a calculation group!\t";
  if (!enough) return line + kInsufficient + "\r\n";
  line += Format("Highest SNR = %4.2f\tLowest SNR = %4.2f\t", stats.highest, stats.lowest);
  return line + Format("Average SNR = %4.2f\tMedian SNR = %4.2f\r\n", stats.average, stats.median);
}

std::string SummaryText(const std::tm& now, const SnrStatistics& stats, bool enough) {
  std::string text =
      Time("Signal to Noise Summary\r\n  Signal to Noise tool was last run on  %m/%d/%Y  at  %H:%M:%S \r\n", now);
  if (!enough) return text + kInsufficient + "\r\n";
  return text + Format("  Highest SNR = %5.3f   Lowest SNR = %5.3f   Avg SNR = %5.3f   Median SNR = %5.3f",
                       stats.highest, stats.lowest, stats.average, stats.median);
}

std::string NotRunSummaryText(const std::tm& now, const std::string& why) {
  // The reason is added after strftime has run, so a percent sign in it stays plain text and its
  // length cannot overflow the time buffer.
  return Time("Signal to Noise Summary\r\n  Signal to Noise tool could not run on  %m/%d/%Y  at  %H:%M:%S : ", now) +
         why + " \r\n";
}

std::string NotRunSentence(const std::string& why) { return "The Signal to Noise tool could not run: " + why + "."; }

std::string NotRunLogLineText(const std::tm& now, const std::string& why) {
  return Time("%m/%d/%Y\t%H:%M:%S\t", now) + "SNR: SNR could not run: " + why + "\r\n";
}

std::string DiagnosticsReportPath(const std::tm& now) {
  return "C:\\Veltrane\\Diagnostics\\" + Time("SNR%Y%m%d-%H%M%S.txt", now);
}

std::string ArchivePath(const std::string& patientId, const std::string& cableSN, const std::tm& now) {
  // The month and day are padded to two digits, so March gives 03; the two identifiers go in
  // unchanged, so the caller must check them first.
  const std::string date = Format("%4.4i.%2.2i.%2.2i", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  return "c:\\data.archives\\" + patientId + "." + date + "\\Documents\\" + patientId + "." + cableSN + "." + date +
         ".SNR.txt";
}

bool IsBackgroundRun(const std::vector<std::string>& arguments) {
  std::string line;
  // The space keeps arguments apart: "back" and "ground" do not match, while "/BACKGROUND" does
  // after lowercasing.
  for (const std::string& a : arguments) line += a + " ";
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return line.find("background") != std::string::npos;
}

}  // namespace clarimeter
