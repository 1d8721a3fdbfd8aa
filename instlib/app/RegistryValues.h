#pragma once
// Registry-backed values: one value named by a path (key path, a backslash, value name),
// with a default, cached after the first successful read and written through at once
// when it changes (or on every get and set with the force flag).
//
// They share the registry store with the programs' profiles, so a value written here is
// read by GetProfileInt/String and the other way round.

#include "platform/kernel/Registry.h"
#include "platform/ui/String.h"
#include "platform/ui/Types.h"

#include <string>

// The two trees of the registry store.
enum class HKEY { CurrentUser, LocalMachine };
constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

// Result codes of Write.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_ACCESS_DENIED = 5;   // the machine-wide tree is read-only
constexpr LONG ERROR_WRITE_FAULT = 29;    // the store could not be written

namespace registry_values {

// Splits a path as the CString classes do: leading backslashes dropped, key path before
// the last backslash (without trailing backslashes), value name after it.
void SplitPath(const std::string& path, std::string& keyPath, std::string& valueName);
// Splits a path as the standard-string classes do: at the last backslash; with none,
// the whole path is both key path and value name.
void SplitPathStd(const std::string& path, std::string& keyPath, std::string& valueName);

platform::RegistryTree TreeOf(HKEY root);

// The common part: where the value lives and the two flags.
class Location {
 public:
  Location() = default;
  Location(HKEY root, std::string keyPath, std::string valueName, BOOL force)
      : root_(root), keyPath_(std::move(keyPath)), valueName_(std::move(valueName)), force_(force) {}
  std::optional<platform::RegistryValue> Query() const;
  // -> 0 on success, else an error code; sets the read flag on success.
  LONG Store(std::uint32_t type, const void* data, std::size_t size);
  bool UseCache() const { return read_ && !force_; }
  void MarkRead() { read_ = TRUE; }
  const std::string& KeyPath() const { return keyPath_; }
  const std::string& ValueName() const { return valueName_; }

 private:
  HKEY root_ = HKEY_CURRENT_USER;
  std::string keyPath_;
  std::string valueName_;
  BOOL read_ = FALSE;
  BOOL force_ = FALSE;
};

}  // namespace registry_values

class CRegistryDword {
 public:
  CRegistryDword() = default;
  CRegistryDword(CString path, DWORD defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
  DWORD GetValue();
  void SetValue(DWORD value);
  DWORD Read();
  LONG Write();

 protected:
  // standardSplit: the path rule of the standard-string classes.
  CRegistryDword(const std::string& path, DWORD defaultValue, BOOL force, HKEY base, bool standardSplit);

 private:
  registry_values::Location where_;
  DWORD value_ = 0;
  DWORD default_ = 0;
};

class CRegistryPoint {
 public:
  CRegistryPoint() = default;
  CRegistryPoint(CString path, CPoint defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
  CPoint GetValue();
  void SetValue(CPoint value);
  CPoint Read();
  LONG Write();

 private:
  registry_values::Location where_;
  CPoint value_;
  CPoint default_;
};

class CRegistryRect {
 public:
  CRegistryRect() = default;
  CRegistryRect(CString path, CRect defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
  CRect GetValue();
  void SetValue(CRect value);
  CRect Read();
  LONG Write();

 private:
  registry_values::Location where_;
  CRect value_;
  CRect default_;
};

class CRegistryString {
 public:
  CRegistryString() = default;
  CRegistryString(CString path, CString defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
  CString GetValue();
  void SetValue(const CString& value);
  CString Read();
  LONG Write();

 private:
  registry_values::Location where_;
  CString value_;
  CString default_;
};

class CRegistryStdString {
 public:
  CRegistryStdString() = default;
  CRegistryStdString(std::string path, std::string defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
  std::string GetValue();
  // The characters stay valid while the object lives and its value does not change.
  const char* GetValueChars();
  void SetValue(const std::string& value);
  std::string Read();
  LONG Write();

 private:
  const std::string& ReadRef();
  registry_values::Location where_;
  std::string value_;
  std::string default_;
};

// The DWORD value addressed with the standard-string classes' path rule.
class CRegistryStdDword : public CRegistryDword {
 public:
  CRegistryStdDword() = default;
  CRegistryStdDword(std::string path, DWORD defaultValue, BOOL force = FALSE, HKEY base = HKEY_CURRENT_USER);
};
