#pragma once
// The main program's own behaviour switches (registry-backed values under
// Software\Veltrane\Nexora\Settings, per instance), the user-interface choices it shares
// with the other programs (global profile), and the values of the "Window Options"
// dialog with their way into and out of the registry.

#include "instlib/app/RegistryValues.h"

#include <string>

class COvoProfile;

namespace nexora {

// Workspace rules.
enum WorkspaceRule : DWORD { kWorkspaceAlways = 0, kWorkspacePrompt = 1, kWorkspaceNever = 2 };

struct NexoraSettings {
  // Reads every value at once. instanceSection: "Settings" or "Settings\\Instance<N>".
  explicit NexoraSettings(const std::string& instanceSection);
  explicit NexoraSettings(const COvoProfile& profile);

  CRegistryDword sortLogRule;      // SrtChngRule: 0, 1, 2
  CRegistryDword pcaLogRule;       // PCARule: 1 logs PCA coordinates on "Record"
  CRegistryDword autoloadEnabled;  // AutoloadEnabled
  CRegistryDword autoloadPrompt;   // AutoloadPrompt
  CRegistryString autoloadFilename;
  CRegistryDword workspaceRule;    // WorkspaceRule
};

// The "several windows" switch of a program (Rigtree, Panel, Raster, Single).
CRegistryDword MultiWindowValue(const char* program, DWORD defaultValue);

// The installation kind ("CartType", machine-wide), default "meridane".
std::string CartType(const COvoProfile& profile);
bool IsCartType(const COvoProfile& profile, const char* kind);

// The values the "Window Options" dialog edits, named as its members.
struct WindowOptionsValues {
  int m_bMultiRigtree = 0;
  int m_bMultiPanel = 0;
  int m_bMultiRaster = 0;
  int m_bMultiSingle = 1;
  int m_nSortLogRule = 0;
  int m_bPcaLog = 0;
  int m_nFileUI = 0;
  int m_nSingleUI = 0;
  int m_nImpedanceType = 0;
  int m_bMeridane = 0;
  int m_nAnainUI = 0;
  int m_bImpedanceSwitchCheck = 0;
  int m_nWorkspaceRule = 0;
  CString m_strAutoloadFile;
  int m_bAutoloadEnabled = 0;
  int m_bAutoloadPrompt = 0;
};

// What accepting the dialog does to the periodic impedance switch check (timer 4).
enum class SwitchCheckTimer { kUntouched, kStart, kStop };

WindowOptionsValues LoadWindowOptions(NexoraSettings& settings, const COvoProfile& profile);
// Stores the accepted values: registry values, global profile, "several windows" switches.
SwitchCheckTimer StoreWindowOptions(const WindowOptionsValues& values, NexoraSettings& settings,
                                    const COvoProfile& profile);

}  // namespace nexora
