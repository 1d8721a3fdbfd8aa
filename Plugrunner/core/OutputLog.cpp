/*
 * Copies the text out of raw log records and stores messages as a deque of lines, which Text joins
 * with a newline between neighbours.
 */
#include "Plugrunner/core/OutputLog.h"

#include "instlib/qzRecords.h"

#include <cstring>

namespace plugrunner {

constexpr uint16_t kHiddenMode = 6;

std::optional<std::string> LogRecordText(const void* record) {
  qzPKT_LOG log;
  std::memcpy(&log, record, sizeof log);
  if (log.mode == kHiddenMode) return std::nullopt;
  // A text that fills desc has no terminator, so the length stops at the array's end.
  return std::string(log.desc, strnlen(log.desc, sizeof log.desc));
}

// Each message starts a new line; its own line breaks stay, carriage returns and the
// breaks at its end go.
void OutputLog::Append(const std::string& text) {
  // With 253 lines kept, the oldest 3 go; the lines of this message then come on top of the 250.
  if (m_lines.size() > kOutputLines) m_lines.erase(m_lines.begin(), m_lines.end() - kOutputLines);
  std::string clean;
  for (char c : text)
    if (c != '\r') clean += c;
  while (!clean.empty() && clean.back() == '\n') clean.pop_back();
  size_t start = 0;
  while (true) {
    const size_t end = clean.find('\n', start);
    // An empty text finds no break and still adds one empty line.
    m_lines.push_back(clean.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

std::string OutputLog::Text() const {
  std::string text;
  for (size_t k = 0; k < m_lines.size(); ++k) {
    if (k) text += '\n';
    text += m_lines[k];
  }
  return text;
}

}  // namespace plugrunner
