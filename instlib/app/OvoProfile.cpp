/*
 * Builds the names that keep one program instance apart from another, and reads and writes the
 * shared settings in the registry. Settings go through GlobalKey to the current user's tree,
 * except that two string entries are read from the machine's tree. The per-instance suffix comes
 * from m_nInstance; the string reader and writer must apply it alike, or a written value would not
 * be found again.
 */
#include "instlib/app/OvoProfile.h"

#include "platform/kernel/Registry.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kGlobalSettingsKey = "Software\\Veltrane\\GlobalSettings";

bool IsMachineWide(const char* entry) {
  return entry && (strcasecmp(entry, "CartType") == 0 || strcasecmp(entry, "SystemType") == 0);
}

bool IsCommonToAllInstances(const char* entry) {
  return entry && (strcasecmp(entry, "AnainUI") == 0 || strcasecmp(entry, "FileUI") == 0 ||
                   strcasecmp(entry, "SingleUI") == 0);
}

// An empty section means the shared key itself, with no trailing backslash.
std::string GlobalKey(const CString& section) {
  return section.IsEmpty() ? std::string(kGlobalSettingsKey) : std::string(kGlobalSettingsKey) + "\\" + section;
}

}  // namespace

CString& COvoProfile::GetAppName(CString& out) const {
  out = m_strAppName;
  return out;
}

CString& COvoProfile::GetInstanceSection(CString& out, const char* section) const {
  out = section ? section : "";
  if (m_nInstance != 0) out.AppendFormat("\\Instance%d", m_nInstance);
  return out;
}

CString& COvoProfile::GetAppMutexName(CString& out, int instance) const {
  if (instance < 0) instance = m_nInstance;
  // Instance 2 of a program "Foo" gives "qzFooAppMutex2". CInstanceChecker's clean-up recognises
  // guards by the "qz" at the start and the "AppMutex" after it, so both must stay.
  out = "qz" + m_strAppName + "AppMutex";
  if (instance >= 1) out.AppendFormat("%d", instance);
  return out;
}

UINT COvoProfile::GetGlobalProfileInt(const char* section, const char* entry, int defaultValue) const {
  const auto value = platform::RegistryTree::CurrentUser().QueryDword(GlobalKey(section), entry ? entry : "");
  // A negative default wraps in the unsigned result: -1 comes back as 4294967295, and callers that
  // cast to int get -1 again.
  return value ? *value : UINT(defaultValue);
}

BOOL COvoProfile::WriteGlobalProfileInt(const char* section, const char* entry, int value) const {
  return platform::RegistryTree::CurrentUser().SetDword(GlobalKey(section), entry ? entry : "", std::uint32_t(value));
}

CString& COvoProfile::GetGlobalProfileString(CString& out, const char* section, const char* entry,
                                             const char* defaultValue) const {
  out = defaultValue;
  if (IsMachineWide(entry)) {
    // The terminator is checked before strlen runs, which could otherwise read past the data; when
    // a check fails, out keeps the default.
    const auto value = platform::RegistryTree::LocalMachine().Query(CString(section) + kGlobalSettingsKey, entry);
    // Taken only as a terminated, non-empty text that fits 16 bytes.
    if (value && (value->type == platform::kRegSz || value->type == platform::kRegExpandSz) &&
        value->data.size() >= 2 && value->data.size() <= 16 && value->data.back() == 0 &&
        std::strlen(reinterpret_cast<const char*>(value->data.data())) > 0) {
      out = reinterpret_cast<const char*>(value->data.data());
    }
    return out;
  }
  CString sectionName(section), entryName(entry);
  // In instance 2, section "A" with entry "B" becomes section "A\Instance2"; with an empty section
  // the entry becomes "B\Instance2" instead.
  if (m_nInstance != 0 && !IsCommonToAllInstances(entry)) {
    if (!sectionName.IsEmpty()) sectionName.AppendFormat("\\Instance%d", m_nInstance);
    else entryName.AppendFormat("\\Instance%d", m_nInstance);
  }
  if (const auto value = platform::RegistryTree::CurrentUser().QueryString(GlobalKey(sectionName), entryName))
    out = *value;
  return out;
}

BOOL COvoProfile::WriteGlobalProfileString(const char* section, const char* entry, const char* value) const {
  CString sectionName(section), entryName(entry);
  if (m_nInstance != 0 && !IsCommonToAllInstances(entry)) {
    if (!sectionName.IsEmpty()) sectionName.AppendFormat("\\Instance%d", m_nInstance);
    else entryName.AppendFormat("\\Instance%d", m_nInstance);
  }
  return platform::RegistryTree::CurrentUser().SetString(GlobalKey(sectionName), entryName, value ? value : "");
}
