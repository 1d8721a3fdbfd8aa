#include "Oscilloscope/core/ScopeSettings.h"

#include "platform/kernel/Registry.h"

namespace oscilloscope {

std::string ScopeProfileKeyPath(unsigned, std::string_view) { return {}; }
bool SaveScopeProfile(const platform::RegistryTree&, unsigned, const ScopeSettings&) { return false; }
bool SaveScopeProfile(unsigned, const ScopeSettings&) { return false; }
void LoadScopeProfile(const platform::RegistryTree&, unsigned, ScopeSettings&) {}
void LoadScopeProfile(unsigned, ScopeSettings&) {}

}  // namespace oscilloscope
