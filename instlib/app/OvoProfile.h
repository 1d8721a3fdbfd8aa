#pragma once
// COvoProfile: what every program of the suite knows of itself without a window: its
// name and instance, the names derived from them, and the settings shared by all
// programs ("GlobalSettings"). COvoApp is one; window-free code takes this part alone.

#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <strings.h>

#include <string_view>

// The cart type (shared setting "CartType") of a research cart, whose tests also leave
// archive copies under the patient's folder: "mindara" in any letter case.
inline bool IsResearchCart(std::string_view cartType) {
  return cartType.size() == 7 && strncasecmp(cartType.data(), "mindara", 7) == 0;
}

class COvoProfile {
 public:
  COvoProfile() = default;
  // A program's profile without an application (window-free programs and tests).
  COvoProfile(const char* appName, int instance) : m_nInstance(instance), m_strAppName(appName) {}

  int GetInstance() const { return m_nInstance; }
  CString& GetAppName(CString& out) const;
  // "section" for instance 0, else "section\\Instance<N>".
  CString& GetInstanceSection(CString& out, const char* section) const;
  // "qz<name>AppMutex", followed by the instance number for instances 1 to 3. A negative
  // instance means the program's own.
  CString& GetAppMutexName(CString& out, int instance = -1) const;

  // Settings shared by all programs, under Software\Veltrane\GlobalSettings. Integers
  // never get the per-instance suffix; strings do for instances 1 to 3 (on the section,
  // or on the entry when the section is empty), except "AnainUI", "FileUI", "SingleUI".
  // "CartType" and "SystemType" are read from the machine-wide tree only (at most 15
  // characters; anything else gives the default).
  UINT GetGlobalProfileInt(const char* section, const char* entry, int defaultValue) const;
  BOOL WriteGlobalProfileInt(const char* section, const char* entry, int value) const;
  CString& GetGlobalProfileString(CString& out, const char* section, const char* entry, const char* defaultValue) const;
  BOOL WriteGlobalProfileString(const char* section, const char* entry, const char* value) const;

 protected:
  int m_nInstance = 0;
  CString m_strAppName;
};
