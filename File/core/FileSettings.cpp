/*
 * Loads the recording program's settings from a store and saves them back, with a default for each
 * missing entry. ProfileSettingsStore implements the store on the current user's registry tree,
 * with separate keys for each nonzero instance. LoadFileSettings also replaces out-of-range modes
 * and types, so its callers get values the program knows, whereas SaveFileSettings writes what it
 * is given. Both walk the same kRules table, which keeps the entry names of the remote rules
 * identical in the two directions.
 */
#include "File/core/FileSettings.h"

#include "platform/kernel/Registry.h"

#include <strings.h>

namespace filecore {

namespace {

constexpr const char* kRemote = "RemoteCtrl";
constexpr const char* kOptions = "Options";
constexpr const char* kGeneral = "General";

// Ties a remote rule's three entry names to the member that holds it. The pointer to member lets
// one loop serve all the rules, so a new rule needs just another row in kRules.
struct RuleNames {
  const char* mask;
  const char* value;
  const char* mode;
  RemoteRule RemoteSettings::*rule;
};
// Mind the entry names: the plain one, such as "Start", stores the mask, and the one with "Res"
// stores the value to compare.
constexpr RuleNames kRules[] = {
    {"Start", "ResStart", "StartMode", &RemoteSettings::start},
    {"Stop", "ResStop", "StopMode", &RemoteSettings::stop},
    {"PauseOn", "ResPauseOn", "PauseOnMode", &RemoteSettings::pauseOn},
    {"PauseOff", "ResPauseOff", "PauseOffMode", &RemoteSettings::pauseOff},
};

// Any nonzero number counts as true here, unlike "Enabled" and "AutoIncrement" below, which must
// be exactly 1: a stored 2 reads as false there.
bool Flag(const ISettingsStore& store, const char* section, const char* entry, bool fallback) {
  return store.GetInt(section, entry, fallback ? 1 : 0) != 0;
}

}  // namespace

// Instance 0 uses the section's key itself; instance 2 uses the subkey Instance2 below it.
// Settings of one instance are thus not seen by another.
std::string ProfileSettingsStore::KeyPath(const char* section) const {
  std::string path = "Software\\Veltrane\\" + program_ + "\\" + section;
  if (instance_ != 0) path += "\\Instance" + std::to_string(instance_);
  return path;
}

// The default is returned when the query yields no value, and it is not written back.
uint32_t ProfileSettingsStore::GetInt(const char* section, const char* entry, uint32_t defaultValue) const {
  return platform::RegistryTree::CurrentUser().QueryDword(KeyPath(section), entry).value_or(defaultValue);
}

std::string ProfileSettingsStore::GetString(const char* section, const char* entry, const char* defaultValue) const {
  return platform::RegistryTree::CurrentUser().QueryString(KeyPath(section), entry).value_or(defaultValue);
}

void ProfileSettingsStore::WriteInt(const char* section, const char* entry, uint32_t value) {
  platform::RegistryTree::CurrentUser().SetDword(KeyPath(section), entry, value);
}

void ProfileSettingsStore::WriteString(const char* section, const char* entry, const std::string& value) {
  platform::RegistryTree::CurrentUser().SetString(KeyPath(section), entry, value);
}

Layout ChooseLayout(std::string_view cartType, std::string_view fileUI) {
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
  };
  // Either condition is enough, and letter case is ignored; anything else, empty texts included,
  // gives the plain-file layout.
  return same(cartType, "meridane") || same(fileUI, "TOC") ? Layout::Sessions : Layout::Files;
}

FileSettings LoadFileSettings(const ISettingsStore& store) {
  FileSettings s;
  s.remote.enabled = store.GetInt(kRemote, "Enabled", 0) == 1;
  for (const RuleNames& names : kRules) {
    RemoteRule& rule = s.remote.*names.rule;
    // The cast keeps the low 16 bits, so a stored 0x1FFFF becomes 0xFFFF. The default mask has all
    // 16 bits set.
    rule.mask = static_cast<uint16_t>(store.GetInt(kRemote, names.mask, 0xFFFF));
    rule.value = static_cast<uint16_t>(store.GetInt(kRemote, names.value, 0));
    const uint32_t mode = store.GetInt(kRemote, names.mode, 0);
    // Compared while still unsigned, so a huge stored number cannot turn into a negative mode;
    // anything above the last known mode switches the rule off.
    rule.mode = mode <= kRemoteDigitalBit ? static_cast<int>(mode) : kRemoteOff;
  }
  s.recordFor = store.GetInt(kOptions, "RecordFor", 10);
  s.autoIncrement = store.GetInt(kOptions, "AutoIncrement", 1) == 1;
  s.separateFileChans = Flag(store, kOptions, "SeparateFileChans", false);
  s.trainPulseEnabled = Flag(store, kOptions, "TrainPulseEnabled", false);
  s.trainPulseInverted = Flag(store, kOptions, "TrainPulseInverted", false);
  s.fileSplitInterval = store.GetInt(kOptions, "FileSplitInterval", 7200);
  s.rs232FileName = store.GetString(kOptions, "RS232Filename", "");
  s.removeNoise = Flag(store, kOptions, "RemoveNoise", false);
  s.kinetraSync = Flag(store, kOptions, "KinetraSync", true);
  s.disableRaw = Flag(store, kOptions, "DisableRaw", false);
  const uint32_t fileType = store.GetInt(kOptions, "FileType", 3);
  // A missing entry and a bad one end differently: no entry gives 3, while a stored 4 gives 2.
  s.fileType = fileType <= 3 ? static_cast<int>(fileType) : 2;
  const uint32_t tocType = store.GetInt(kOptions, "TocType", 1);
  s.tocType = tocType <= 1 ? static_cast<int>(tocType) : 1;
  s.filePath = store.GetString(kGeneral, "FilePath", "c:\\data");
  s.folderPath = store.GetString(kGeneral, "FolderPath", "c:\\data");
  s.institutionName = store.GetString(kGeneral, "InstitutionName", "");
  return s;
}

// Writes the entries that LoadFileSettings reads. An entry added to one has to be added to the
// other under the same section and name, or it will not survive a restart.
void SaveFileSettings(ISettingsStore& store, const FileSettings& s, Layout layout) {
  store.WriteInt(kRemote, "Enabled", s.remote.enabled ? 1 : 0);
  for (const RuleNames& names : kRules) {
    const RemoteRule& rule = s.remote.*names.rule;
    store.WriteInt(kRemote, names.mask, rule.mask);
    store.WriteInt(kRemote, names.value, rule.value);
    store.WriteInt(kRemote, names.mode, static_cast<uint32_t>(rule.mode));
  }
  store.WriteInt(kOptions, "RecordFor", s.recordFor);
  store.WriteInt(kOptions, "AutoIncrement", s.autoIncrement ? 1 : 0);
  // Skipped for sessions, so that running that layout leaves the value stored by the plain-file
  // layout as it was.
  if (layout == Layout::Files) store.WriteInt(kOptions, "SeparateFileChans", s.separateFileChans ? 1 : 0);
  store.WriteInt(kOptions, "TrainPulseEnabled", s.trainPulseEnabled ? 1 : 0);
  store.WriteInt(kOptions, "TrainPulseInverted", s.trainPulseInverted ? 1 : 0);
  store.WriteInt(kOptions, "FileSplitInterval", s.fileSplitInterval);
  store.WriteString(kOptions, "RS232Filename", s.rs232FileName);
  store.WriteInt(kOptions, "RemoveNoise", s.removeNoise ? 1 : 0);
  store.WriteInt(kOptions, "KinetraSync", s.kinetraSync ? 1 : 0);
  store.WriteInt(kOptions, "DisableRaw", s.disableRaw ? 1 : 0);
  store.WriteInt(kOptions, "FileType", static_cast<uint32_t>(s.fileType));
  store.WriteInt(kOptions, "TocType", static_cast<uint32_t>(s.tocType));
  store.WriteString(kGeneral, "FilePath", s.filePath);
  store.WriteString(kGeneral, "FolderPath", s.folderPath);
  store.WriteString(kGeneral, "InstitutionName", s.institutionName);
}

}  // namespace filecore
