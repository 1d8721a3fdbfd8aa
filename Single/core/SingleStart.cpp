/*
 * Works out the channel, workspace and dialog layout at start from plain strings. The functions
 * share no state and can be called in any order; input they cannot use gives 0, nothing or the
 * compact layout.
 */
#include "Single/core/SingleStart.h"

#include <cctype>
#include <charconv>
#include <strings.h>

namespace single {

int ChannelFromCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 1; i < argv.size(); ++i) line += (i > 1 ? " " : "") + argv[i];
  size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  int channel = 0;
  const char* first = line.data() + start;
  // from_chars accepts a minus but no plus, so the plus is stepped over first.
  if (start < line.size() && line[start] == '+') ++first;
  const auto [end, error] = std::from_chars(first, line.data() + line.size(), channel);
  (void)end;
  return error == std::errc() ? channel : 0;
}

std::optional<int> WorkspaceFromCommandLine(const std::vector<std::string>& argv) {
  static constexpr std::string_view kOption = "--workspace=";
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg.rfind(kOption, 0) != 0) continue;
    int number = 0;
    const char* first = arg.data() + kOption.size();
    const char* last = arg.data() + arg.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // The whole rest must be a number in range; otherwise the search goes on, so "--workspace=5x
    // --workspace=7" gives 7.
    if (error == std::errc() && end == last && number >= 0 && number <= 99) return number;
  }
  return std::nullopt;
}

int ChooseTemplate(const std::string& cartType, const std::string& anainUI, const std::string& singleUI) {
  // Stays in force for "Meridane" without "FilterRate", where singleUI has no say and the compact
  // layout results.
  std::string word = "Properties";
  if (strcasecmp(cartType.c_str(), "Meridane") != 0)
    word = singleUI;
  else if (anainUI == "FilterRate")
    word = singleUI;
  return strcasecmp(word.c_str(), "On Window") == 0 ? kConfigurationTemplate : kCompactTemplate;
}

}  // namespace single
