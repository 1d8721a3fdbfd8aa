/*
 * Builds, saves and reads back the text of measured impedances. ValuesFileText puts comment lines
 * above one line per row, and WriteValuesFile stores the result. ReadValuesFile loads a file and
 * hands its text to ParseValuesText, which checks the first line, skips the comments that follow
 * and keeps the rest as cell texts. Writer and reader depend on each other through the leading '*'
 * and the tab after the label.
 */
#include "ChannelGrid/impedance/ValuesFile.h"
#include "platform/kernel/RegularFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

namespace impedance {
namespace {

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kStars = "******************";
constexpr const char* kFirstLine = "* Ohmsweep measurements";
// Must stay contained in kFirstLine, or the parser would reject the files written here.
constexpr const char* kFirstLineMark = "Ohmsweep measurement";
constexpr std::size_t kLineLimit = 79;

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would need, so a 300-character result is clamped
  // to the 255 that line holds. A negative return appends nothing.
  if (n > 0) out.append(line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
}

void AppendColumnHeader(std::string& out, const ValuesFileHeader& header) {
  if (!header.patientCable) {
    out += "*\n";
    AppendFormat(out, "*%17s\t%9s\n", "Chan", "Impedance");
    // The precision in "%9.9s" cuts the stars to nine. The first column is filled with stars, so
    // the line starts with '*' and reads back as a comment.
    AppendFormat(out, "%18s\t%9.9s\n", kStars, kStars);
    return;
  }
  AppendFormat(out, "* m = %4.2f\n", header.calibration.m);
  AppendFormat(out, "* expected = %7.2f\n", header.calibration.expectedRms);
  AppendFormat(out, "* b = %5.2f\n", header.calibration.b);
  // Without the RMS there is no column header; the channel lines follow the calibration directly,
  // and the parser copes because it looks only for a leading '*'.
  if (!header.displayRms) return;
  AppendFormat(out, "* patient ground rms = %7.2f\n", header.referenceRms);
  out += "*\n";
  AppendFormat(out, "*%17s\t%4s\t%7s\n", "Chan", "RMS", "Impedance");
  AppendFormat(out, "%18s\t%7s\t%7s\n", kStars, kStars, kStars);
}

bool IsCommentLine(const std::string& line) { return !line.empty() && line[0] == '*'; }

// Cuts at the first tab, so a value holding its own tab stays whole: "chan1\t1.50 uV\t20 kOhm"
// becomes "\t1.50 uV\t20 kOhm\n".
std::string CellText(const std::string& line) {
  const std::size_t tab = line.find('\t');
  return (tab == std::string::npos ? line : line.substr(tab)) + "\n";
}

}  // namespace

std::string ValuesFileText(const ValuesFileHeader& header, const std::vector<ValuesFileRow>& rows) {
  std::string out;
  out += kFirstLine;
  out += "\n* Impedance values are estimates and may be affected by noise.\n";
  const std::tm& t = header.written;
  // A month outside 0 to 11 falls back to January instead of indexing past kMonths.
  const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  AppendFormat(out, "* %2d %s %4d", t.tm_mday, kMonths[month], t.tm_year + 1900);
  AppendFormat(out, " %2d:%02d:%02d\n", t.tm_hour, t.tm_min, t.tm_sec);
  out += "*\n";
  AppendColumnHeader(out, header);
  for (const ValuesFileRow& row : rows) AppendFormat(out, "%18s\t%9s\n", row.label.c_str(), row.valueText.c_str());
  return out;
}

bool WriteValuesFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "we");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = std::fflush(file) == 0;
  // fclose comes first so that it runs even after a failed write or flush, and its own failure
  // counts too.
  return std::fclose(file) == 0 && written && flushed;
}

ValuesFileContent ParseValuesText(const std::string& text, std::size_t maxCells) {
  ValuesFileContent content;
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Bounds the memory a long file can take: with maxCells 96 at most 113 lines are kept. The
  // longest header written here has 11 lines, which leaves room for all the cells.
  while (at < text.size() && lines.size() <= maxCells + 16) {  // header lines and the cells
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // One character over the limit is taken so that a 79-character line ending in "\r\n" loses
    // only its '\r'; without a '\r', the 80th character is dropped below.
    std::string line = text.substr(at, std::min(end - at, kLineLimit + 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    lines.push_back(std::move(line));
    // After a last line without '\n' this passes the end of the text and stops the loop.
    at = end + 1;
  }
  if (lines.empty() || lines[0].find(kFirstLineMark) == std::string::npos) {
    content.result = ValuesFileContent::kNotValuesFile;
    return content;
  }
  content.result = ValuesFileContent::kRead;
  // The column header and its row of stars, when the file has them, are comment lines
  // too: the channel lines start after the comments at the top, so no label or comment
  // that happens to hold "Chan" can move the texts onto other channels.
  std::size_t first = 1;
  while (first < lines.size() && IsCommentLine(lines[first])) ++first;
  // An empty line here still yields a cell of "\n", so the later texts keep their positions.
  for (std::size_t i = first; i < lines.size() && content.cellTexts.size() < maxCells; ++i)
    content.cellTexts.push_back(CellText(lines[i]));
  return content;
}

ValuesFileContent ReadValuesFile(const std::string& path, std::size_t maxCells) {
  // A values file of the largest system is a few tens of kilobytes.
  constexpr std::size_t kMostBytes = 4u << 20;
  const std::optional<std::string> text = platform::ReadRegularFile(path, kMostBytes);
  // The default result is kCannotOpen.
  if (!text) return {};
  return ParseValuesText(*text, maxCells);
}

}  // namespace impedance
