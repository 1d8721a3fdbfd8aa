#pragma once
// What Single's start decides from its command line and the shared settings.

#include <optional>
#include <string>
#include <vector>

namespace single {

// Template numbers of the two layouts.
constexpr int kConfigurationTemplate = 130;  // "Single Neural Channel Configuration"
constexpr int kCompactTemplate = 131;        // "Single Neural Channel"

// The channel to show: the leading decimal number of the command line (the arguments
// after the program, joined by blanks), 0 when it does not begin with one (the dialog
// then takes its saved channel). Numbers beyond an int read as 0.
int ChannelFromCommandLine(const std::vector<std::string>& argv);

// "--workspace=N" anywhere on the command line; nothing without one or for a bad number.
std::optional<int> WorkspaceFromCommandLine(const std::vector<std::string>& argv);

// The layout: the configuration layout when the layout word is "On Window" (any case).
// The word is "SingleUI" for a cart type other than "Meridane" (any case), and for
// "Meridane" only when "AnainUI" is exactly "FilterRate"; otherwise "Properties".
int ChooseTemplate(const std::string& cartType, const std::string& anainUI, const std::string& singleUI);

}  // namespace single
