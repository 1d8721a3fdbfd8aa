#pragma once
// The registry store: typed values under case-insensitive key paths, kept in INI files.
//
// The per-user tree lives under $XDG_CONFIG_HOME/Veltrane/ (else ~/.config/Veltrane/),
// the machine-wide tree under $VELTRANE_MACHINE_CONFIG (else /etc/xdg/Veltrane) and is
// read-only for the programs. A key path keeps the system's names
// ("Software\\Veltrane\\GlobalSettings\\SpikeSorting"); the third component names the file
// ("globalsettings.ini") and the rest is the group inside it. Names compare without regard
// to case. Every value keeps its type and its exact bytes, so a value's size is what was
// written. Several processes may write one file at once: each write re-reads, merges and
// replaces the file under a lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Value types, numbered as the programs know them.
enum RegistryType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
};

struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
};

class RegistryTree {
 public:
  RegistryTree(std::string folder, bool readOnly);

  static RegistryTree CurrentUser();
  static RegistryTree LocalMachine();

  const std::string& Folder() const { return folder_; }
  bool IsReadOnly() const { return readOnly_; }

  // The value, or nothing when the key or the value is missing or the file unreadable.
  std::optional<RegistryValue> Query(std::string_view keyPath, std::string_view valueName) const;

  // Stores the value with its type and exact bytes. False when the tree is read-only
  // or the file cannot be written.
  bool Set(std::string_view keyPath, std::string_view valueName, std::uint32_t type,
           const void* data, std::size_t size) const;
  bool Delete(std::string_view keyPath, std::string_view valueName) const;

  // Typed helpers. A DWORD needs exactly four stored bytes; a string is read up to its
  // first NUL and never beyond its stored size.
  std::optional<std::uint32_t> QueryDword(std::string_view keyPath, std::string_view valueName) const;
  std::optional<std::string> QueryString(std::string_view keyPath, std::string_view valueName) const;
  bool SetDword(std::string_view keyPath, std::string_view valueName, std::uint32_t value) const;
  // Written with its terminating NUL (length + 1 bytes).
  bool SetString(std::string_view keyPath, std::string_view valueName, std::string_view value) const;

 private:
  std::string folder_;
  bool readOnly_;
};

}  // namespace platform
