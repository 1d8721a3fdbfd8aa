#include "NexoraSim/services/NexoraSettings.h"

#include "instlib/app/OvoApp.h"

#include <strings.h>

namespace nexora {

namespace {

CString ValuePath(const std::string& section, const char* value) {
  return CString("Software\\Veltrane\\Nexora\\") + section.c_str() + "\\" + value;
}

std::string GlobalString(const COvoApp& app, const char* entry, const char* defaultValue) {
  CString text;
  app.GetGlobalProfileString(text, "", entry, defaultValue);
  return std::string(text);
}

bool GlobalStringIs(const COvoApp& app, const char* entry, const char* defaultValue, const char* wanted) {
  return strcasecmp(GlobalString(app, entry, defaultValue).c_str(), wanted) == 0;
}

std::string InstanceSection(const COvoApp& app) {
  CString section;
  app.GetInstanceSection(section, "Settings");
  return std::string(section);
}

struct MultiWindowProgram {
  const char* name;
  DWORD defaultValue;
  int WindowOptionsValues::*member;
};
constexpr MultiWindowProgram kMultiWindowPrograms[] = {
    {"Rigtree", 0, &WindowOptionsValues::m_bMultiRigtree},
    {"Panel", 0, &WindowOptionsValues::m_bMultiPanel},
    {"Raster", 0, &WindowOptionsValues::m_bMultiRaster},
    {"Single", 1, &WindowOptionsValues::m_bMultiSingle},
};

}  // namespace

NexoraSettings::NexoraSettings(const std::string& section)
    : sortLogRule(ValuePath(section, "SrtChngRule"), 0),
      pcaLogRule(ValuePath(section, "PCARule"), 0),
      autoloadEnabled(ValuePath(section, "AutoloadEnabled"), 0),
      autoloadPrompt(ValuePath(section, "AutoloadPrompt"), 1),
      autoloadFilename(ValuePath(section, "AutoloadFilename"), ""),
      workspaceRule(ValuePath(section, "WorkspaceRule"), kWorkspacePrompt) {}

NexoraSettings::NexoraSettings(const COvoApp& app) : NexoraSettings(InstanceSection(app)) {}

CRegistryDword MultiWindowValue(const char* program, DWORD defaultValue) {
  return CRegistryDword(CString("\\Software\\Veltrane\\") + program + "\\Window\\MultiWnd", defaultValue);
}

std::string CartType(const COvoApp& app) { return GlobalString(app, "CartType", "meridane"); }

bool IsCartType(const COvoApp& app, const char* kind) { return strcasecmp(CartType(app).c_str(), kind) == 0; }

WindowOptionsValues LoadWindowOptions(NexoraSettings& settings, const COvoApp& app) {
  WindowOptionsValues v;
  for (const MultiWindowProgram& program : kMultiWindowPrograms)
    v.*program.member = MultiWindowValue(program.name, program.defaultValue).GetValue() == 1;
  v.m_nSortLogRule = int(settings.sortLogRule.GetValue());
  v.m_bPcaLog = settings.pcaLogRule.GetValue() == 1;
  v.m_bAutoloadEnabled = settings.autoloadEnabled.GetValue() == 1;
  v.m_bAutoloadPrompt = settings.autoloadPrompt.GetValue() == 1;
  v.m_strAutoloadFile = settings.autoloadFilename.GetValue();
  v.m_nWorkspaceRule = int(settings.workspaceRule.GetValue());
  if (IsCartType(app, "meridane")) {
    v.m_bMeridane = 1;
    v.m_nAnainUI = GlobalStringIs(app, "AnainUI", "AcqGroup", "FilterRate");
  } else {
    v.m_nAnainUI = 1;
  }
  v.m_nFileUI = GlobalStringIs(app, "FileUI", "2x", "TOC");
  v.m_nSingleUI = GlobalStringIs(app, "SingleUI", "Properties", "On Window");
  v.m_nImpedanceType = !GlobalStringIs(app, "ImpedanceType", "Halvix", "PatientCable");
  v.m_bImpedanceSwitchCheck = !GlobalStringIs(app, "ImpedanceSwitchCheck", "0", "0");
  return v;
}

SwitchCheckTimer StoreWindowOptions(const WindowOptionsValues& v, NexoraSettings& settings, const COvoApp& app) {
  for (const MultiWindowProgram& program : kMultiWindowPrograms)
    MultiWindowValue(program.name, program.defaultValue).SetValue(v.*program.member ? 1 : 0);
  settings.sortLogRule.SetValue(DWORD(v.m_nSortLogRule));
  settings.pcaLogRule.SetValue(v.m_bPcaLog ? 1 : 0);
  settings.workspaceRule.SetValue(DWORD(v.m_nWorkspaceRule));
  app.WriteGlobalProfileString("", "FileUI", v.m_nFileUI ? "TOC" : "2x");
  app.WriteGlobalProfileString("", "SingleUI", v.m_nSingleUI ? "On Window" : "Properties");
  app.WriteGlobalProfileString("", "ImpedanceType", v.m_nImpedanceType ? "Halvix" : "PatientCable");
  app.WriteGlobalProfileString("", "AnainUI", v.m_nAnainUI ? "FilterRate" : "AcqGroup");
  settings.autoloadEnabled.SetValue(v.m_bAutoloadEnabled ? 1 : 0);
  settings.autoloadPrompt.SetValue(v.m_bAutoloadPrompt ? 1 : 0);
  settings.autoloadFilename.SetValue(v.m_strAutoloadFile);
  app.WriteGlobalProfileString("", "ImpedanceSwitchCheck", v.m_bImpedanceSwitchCheck ? "1" : "0");
  if (IsCartType(app, "meridane") || IsCartType(app, "mindara")) return SwitchCheckTimer::kUntouched;
  return v.m_bImpedanceSwitchCheck ? SwitchCheckTimer::kStart : SwitchCheckTimer::kStop;
}

}  // namespace nexora
