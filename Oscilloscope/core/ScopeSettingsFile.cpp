#include "Oscilloscope/core/ScopeSettings.h"

namespace oscilloscope {

std::string OcfSavePath(const std::string& chosen) { return chosen; }
ScopeSettings OcfDefaultSettings(const ScopeSettings& current) { return current; }
std::string FormatOcf(const ScopeSettings&) { return {}; }
bool SaveOcfFile(const std::string&, const ScopeSettings&, std::string&) { return false; }
bool ParseOcf(std::string_view, ScopeSettings&, std::string&) { return false; }
bool LoadOcfFile(const std::string&, ScopeSettings&, std::string&) { return false; }

}  // namespace oscilloscope
