#pragma once
// The output window's text: the instrument's log messages, each on a line of its own,
// cut to the last 250 lines before each new message.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace plugrunner {

constexpr size_t kOutputLines = 250;

// The text of a log record (qzPKT_LOG layout) the output window shows; nothing for
// the records of mode 6, which are not shown.
std::optional<std::string> LogRecordText(const void* record);

class OutputLog {
 public:
  void Append(const std::string& text);
  void Clear() { m_lines.assign(1, std::string()); }
  std::string Text() const;
  size_t LineCount() const { return m_lines.size(); }

 private:
  std::deque<std::string> m_lines{std::string()};
};

}  // namespace plugrunner
