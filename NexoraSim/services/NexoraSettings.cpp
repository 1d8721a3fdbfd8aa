/*
 * Moves the window options between storage and the dialog's values. LoadWindowOptions and
 * StoreWindowOptions are mirror images over three sources: the NexoraSettings registry values, the
 * per-program "several windows" switches and strings in the global profile. The strings become 0
 * or 1 on loading and are turned back into words on storing, so a change to a word or a default
 * has to be made in both functions.
 */
#include "NexoraSim/services/NexoraSettings.h"

#include "instlib/app/OvoProfile.h"

#include <strings.h>

namespace nexora {

namespace {

// With section "Settings" and value "PCARule" this gives
// "Software\Veltrane\Nexora\Settings\PCARule".
CString ValuePath(const std::string& section, const char* value) {
  return CString("Software\\Veltrane\\Nexora\\") + section.c_str() + "\\" + value;
}

std::string GlobalString(const COvoProfile& profile, const char* entry, const char* defaultValue) {
  CString text;
  profile.GetGlobalProfileString(text, "", entry, defaultValue);
  return std::string(text);
}

// The comparison ignores case. The default takes part in it too, so an entry that is not set gives
// true exactly when the default equals the wanted word.
bool GlobalStringIs(const COvoProfile& profile, const char* entry, const char* defaultValue, const char* wanted) {
  return strcasecmp(GlobalString(profile, entry, defaultValue).c_str(), wanted) == 0;
}

std::string InstanceSection(const COvoProfile& profile) {
  CString section;
  profile.GetInstanceSection(section, "Settings");
  return std::string(section);
}

struct MultiWindowProgram {
  const char* name;
  DWORD defaultValue;
  // Points at the dialog value that belongs to the program, so loading and storing can share one
  // loop.
  int WindowOptionsValues::*member;
};
// Single is the one program whose switch is on by default, which agrees with the initial values of
// WindowOptionsValues.
constexpr MultiWindowProgram kMultiWindowPrograms[] = {
    {"Rigtree", 0, &WindowOptionsValues::m_bMultiRigtree},
    {"Panel", 0, &WindowOptionsValues::m_bMultiPanel},
    {"Raster", 0, &WindowOptionsValues::m_bMultiRaster},
    {"Single", 1, &WindowOptionsValues::m_bMultiSingle},
};

}  // namespace

// The defaults given here apply to values not yet stored: autoload is off, but its prompt is on,
// and the workspace rule is to ask.
NexoraSettings::NexoraSettings(const std::string& section)
    : sortLogRule(ValuePath(section, "SrtChngRule"), 0),
      pcaLogRule(ValuePath(section, "PCARule"), 0),
      autoloadEnabled(ValuePath(section, "AutoloadEnabled"), 0),
      autoloadPrompt(ValuePath(section, "AutoloadPrompt"), 1),
      autoloadFilename(ValuePath(section, "AutoloadFilename"), ""),
      workspaceRule(ValuePath(section, "WorkspaceRule"), kWorkspacePrompt) {}

// The profile picks the section of the program's instance, so instances can keep separate
// settings.
NexoraSettings::NexoraSettings(const COvoProfile& profile) : NexoraSettings(InstanceSection(profile)) {}

CRegistryDword MultiWindowValue(const char* program, DWORD defaultValue) {
  return CRegistryDword(CString("\\Software\\Veltrane\\") + program + "\\Window\\MultiWnd", defaultValue);
}

std::string CartType(const COvoProfile& profile) { return GlobalString(profile, "CartType", "meridane"); }

bool IsCartType(const COvoProfile& profile, const char* kind) {
  return strcasecmp(CartType(profile).c_str(), kind) == 0;
}

WindowOptionsValues LoadWindowOptions(NexoraSettings& settings, const COvoProfile& profile) {
  WindowOptionsValues v;
  // Only a stored 1 counts as on; a 2, for example, loads as off. The yes/no registry values below
  // follow the same rule.
  for (const MultiWindowProgram& program : kMultiWindowPrograms)
    v.*program.member = MultiWindowValue(program.name, program.defaultValue).GetValue() == 1;
  v.m_nSortLogRule = int(settings.sortLogRule.GetValue());
  v.m_bPcaLog = settings.pcaLogRule.GetValue() == 1;
  v.m_bAutoloadEnabled = settings.autoloadEnabled.GetValue() == 1;
  v.m_bAutoloadPrompt = settings.autoloadPrompt.GetValue() == 1;
  v.m_strAutoloadFile = settings.autoloadFilename.GetValue();
  v.m_nWorkspaceRule = int(settings.workspaceRule.GetValue());
  // Other kinds leave m_bMeridane at 0 and take 1 for AnainUI, the "FilterRate" choice, without
  // reading the entry.
  if (IsCartType(profile, "meridane")) {
    v.m_bMeridane = 1;
    v.m_nAnainUI = GlobalStringIs(profile, "AnainUI", "AcqGroup", "FilterRate");
  } else {
    v.m_nAnainUI = 1;
  }
  // The wanted word is the one that stands for 1, and the default is the one for 0, so an unset
  // entry loads as 0.
  v.m_nFileUI = GlobalStringIs(profile, "FileUI", "2x", "TOC");
  v.m_nSingleUI = GlobalStringIs(profile, "SingleUI", "Properties", "On Window");
  // Negated: every word except "PatientCable" loads as 1, and so does an unset entry, through the
  // default "Halvix".
  v.m_nImpedanceType = !GlobalStringIs(profile, "ImpedanceType", "Halvix", "PatientCable");
  // Everything but "0" switches the check on; an unset entry leaves it off.
  v.m_bImpedanceSwitchCheck = !GlobalStringIs(profile, "ImpedanceSwitchCheck", "0", "0");
  return v;
}

SwitchCheckTimer StoreWindowOptions(const WindowOptionsValues& v, NexoraSettings& settings,
                                    const COvoProfile& profile) {
  for (const MultiWindowProgram& program : kMultiWindowPrograms)
    MultiWindowValue(program.name, program.defaultValue).SetValue(v.*program.member ? 1 : 0);
  settings.sortLogRule.SetValue(DWORD(v.m_nSortLogRule));
  settings.pcaLogRule.SetValue(v.m_bPcaLog ? 1 : 0);
  settings.workspaceRule.SetValue(DWORD(v.m_nWorkspaceRule));
  profile.WriteGlobalProfileString("", "FileUI", v.m_nFileUI ? "TOC" : "2x");
  profile.WriteGlobalProfileString("", "SingleUI", v.m_nSingleUI ? "On Window" : "Properties");
  profile.WriteGlobalProfileString("", "ImpedanceType", v.m_nImpedanceType ? "Halvix" : "PatientCable");
  profile.WriteGlobalProfileString("", "AnainUI", v.m_nAnainUI ? "FilterRate" : "AcqGroup");
  settings.autoloadEnabled.SetValue(v.m_bAutoloadEnabled ? 1 : 0);
  settings.autoloadPrompt.SetValue(v.m_bAutoloadPrompt ? 1 : 0);
  settings.autoloadFilename.SetValue(v.m_strAutoloadFile);
  profile.WriteGlobalProfileString("", "ImpedanceSwitchCheck", v.m_bImpedanceSwitchCheck ? "1" : "0");
  // The switch check choice has been stored by now for every kind, but for these two the running
  // timer is left alone. For other kinds the caller learns whether to start or stop it.
  if (IsCartType(profile, "meridane") || IsCartType(profile, "mindara")) return SwitchCheckTimer::kUntouched;
  return v.m_bImpedanceSwitchCheck ? SwitchCheckTimer::kStart : SwitchCheckTimer::kStop;
}

}  // namespace nexora
