#include "platform/kernel/Registry.h"

#include "platform/kernel/Names.h"

#include <QSettings>
#include <QString>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Names fold to lower case; everything but letters, digits, '-', '_' and '.' is written
// as %XX, so a backslash inside a value name ("Log File Name\\Instance1") stays part of it.
std::string EncodeName(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    const unsigned char lower = static_cast<unsigned char>(std::tolower(c));
    if (std::isalnum(lower) || lower == '-' || lower == '_' || lower == '.') {
      out += static_cast<char>(lower);
    } else {
      out += '%';
      out += kHex[lower >> 4];
      out += kHex[lower & 15];
    }
  }
  return out;
}

// A sub-key as a settings group. The settings file keeps a group named "general" as
// "[%General]" and reads that back as "General", which no longer matches: such a group
// has its first letter escaped.
std::string EncodeGroup(std::string_view name) {
  std::string group = EncodeName(name);
  if (group == "general") group.replace(0, 1, "%67");
  return group;
}

std::vector<std::string> SplitKeyPath(std::string_view keyPath) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : keyPath) {
    if (c == '\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Where a value lives: the file of the program key and the settings key inside it.
struct Location {
  std::string file;
  QString key;
};

Location Locate(const std::string& folder, std::string_view keyPath, std::string_view valueName) {
  std::vector<std::string> parts = SplitKeyPath(keyPath);
  std::string file = "registry";
  std::size_t first = 0;
  if (parts.size() >= 3 && EqualsNoCase(parts[0], "Software") && EqualsNoCase(parts[1], "Veltrane")) {
    file = EncodeName(parts[2]);
    first = 3;
  }
  std::string key;
  for (std::size_t i = first; i < parts.size(); ++i) key += EncodeGroup(parts[i]) + "/";
  key += valueName.empty() ? std::string("%40") : EncodeName(valueName);
  return {folder + "/" + file + ".ini", QString::fromLatin1(key.c_str())};
}

bool EnsureFolder(const std::string& path) {
  std::string partial;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      partial = path.substr(0, i);
      if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file created here is private to the user; the settings writer keeps the mode
// of an existing file when it replaces it.
bool EnsurePrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

long long ModifiedMs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Readers in other processes notice a changed file by its modification time, to the
// millisecond, and its size. Writers of a file take turns, and each leaves the file a
// time later than the one before, so no change hides behind an unchanged time and size.
class WriterTurn {
 public:
  explicit WriterTurn(std::string file) : file_(std::move(file)) {
    fd_ = open((file_ + ".writer").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
    before_ = ModifiedMs(file_);
  }
  ~WriterTurn() {
    const long long after = ModifiedMs(file_);
    if (after >= 0 && after <= before_) {
      const long long later = before_ + 1;
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(later / 1000), static_cast<long>(later % 1000) * 1000000}};
      utimensat(AT_FDCWD, file_.c_str(), times, 0);
    }
    if (fd_ >= 0) close(fd_);  // ends the turn
  }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

 private:
  std::string file_;
  int fd_ = -1;
  long long before_ = -1;
};

QString EncodeValue(std::uint32_t type, const void* data, std::size_t size) {
  const QByteArray bytes(static_cast<const char*>(data), static_cast<int>(size));
  return QStringLiteral("t%1:").arg(type) + QString::fromLatin1(bytes.toHex());
}

std::optional<RegistryValue> DecodeValue(const QString& text) {
  const int colon = text.indexOf(':');
  if (!text.startsWith('t') || colon < 2) return std::nullopt;
  bool ok = false;
  const std::uint32_t type = text.mid(1, colon - 1).toUInt(&ok);
  if (!ok) return std::nullopt;
  const QByteArray bytes = QByteArray::fromHex(text.mid(colon + 1).toLatin1());
  RegistryValue value;
  value.type = type;
  value.data.assign(bytes.begin(), bytes.end());
  return value;
}

}  // namespace

RegistryTree::RegistryTree(std::string folder, bool readOnly)
    : folder_(std::move(folder)), readOnly_(readOnly) {}

RegistryTree RegistryTree::CurrentUser() {
  const std::string config = EnvironmentOr("XDG_CONFIG_HOME", EnvironmentOr("HOME", "/tmp") + "/.config");
  return RegistryTree(config + "/Veltrane", false);
}

RegistryTree RegistryTree::LocalMachine() {
  return RegistryTree(EnvironmentOr("VELTRANE_MACHINE_CONFIG", "/etc/xdg/Veltrane"), true);
}

std::optional<RegistryValue> RegistryTree::Query(std::string_view keyPath, std::string_view valueName) const {
  const Location where = Locate(folder_, keyPath, valueName);
  if (access(where.file.c_str(), R_OK) != 0) return std::nullopt;
  QSettings settings(QString::fromStdString(where.file), QSettings::IniFormat);
  const QVariant stored = settings.value(where.key);
  if (!stored.isValid()) return std::nullopt;
  return DecodeValue(stored.toString());
}

bool RegistryTree::Set(std::string_view keyPath, std::string_view valueName, std::uint32_t type,
                       const void* data, std::size_t size) const {
  if (readOnly_ || (size > 0 && data == nullptr)) return false;
  const Location where = Locate(folder_, keyPath, valueName);
  if (!EnsureFolder(folder_) || !EnsurePrivateFile(where.file)) return false;
  const WriterTurn turn(where.file);
  QSettings settings(QString::fromStdString(where.file), QSettings::IniFormat);
  settings.setValue(where.key, EncodeValue(type, data, size));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

bool RegistryTree::Delete(std::string_view keyPath, std::string_view valueName) const {
  if (readOnly_) return false;
  const Location where = Locate(folder_, keyPath, valueName);
  if (access(where.file.c_str(), F_OK) != 0) return false;
  const WriterTurn turn(where.file);
  QSettings settings(QString::fromStdString(where.file), QSettings::IniFormat);
  if (!settings.contains(where.key)) return false;
  settings.remove(where.key);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::optional<std::uint32_t> RegistryTree::QueryDword(std::string_view keyPath, std::string_view valueName) const {
  const auto value = Query(keyPath, valueName);
  if (!value || value->data.size() != sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t number = 0;
  std::memcpy(&number, value->data.data(), sizeof number);
  return number;
}

std::optional<std::string> RegistryTree::QueryString(std::string_view keyPath, std::string_view valueName) const {
  const auto value = Query(keyPath, valueName);
  if (!value) return std::nullopt;
  if (value->data.empty()) return std::string();  // a stored value without bytes
  const char* text = reinterpret_cast<const char*>(value->data.data());
  return std::string(text, strnlen(text, value->data.size()));
}

bool RegistryTree::SetDword(std::string_view keyPath, std::string_view valueName, std::uint32_t value) const {
  return Set(keyPath, valueName, kRegDword, &value, sizeof value);
}

bool RegistryTree::SetString(std::string_view keyPath, std::string_view valueName, std::string_view value) const {
  std::string withNul(value);
  withNul.push_back('\0');
  return Set(keyPath, valueName, kRegSz, withNul.data(), withNul.size());
}

}  // namespace platform
