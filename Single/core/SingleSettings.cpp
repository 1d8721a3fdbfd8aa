/*
 * Loads and saves the view settings of one program instance in the current user's registry, and
 * reads a workspace's window rectangle from the shared profile. Loading and saving build their
 * keys through the same Section helper, so both must keep the same entry names for a setting to
 * survive a restart. An entry that is absent gives its default.
 */
#include "Single/core/SingleSettings.h"

#include "Single/core/SortingControls.h"
#include "platform/kernel/Registry.h"

#include <cstdio>
#include <string>

namespace single {
namespace {

std::string Section(unsigned instance, const char* section) {
  std::string path = std::string("Software\\Veltrane\\Single\\") + section;
  // Instance 0 uses the plain section, while instance 2 gets "\Instance2" below it.
  if (instance != 0) path += "\\Instance" + std::to_string(instance);
  return path;
}

int ReadInt(const std::string& key, const char* entry, int fallback) {
  // The fallback goes through uint32_t and back, as saved values do, so negative numbers come
  // through unchanged.
  return int(platform::RegistryTree::CurrentUser().QueryDword(key, entry).value_or(uint32_t(fallback)));
}

void WriteInt(const std::string& key, const char* entry, int value) {
  platform::RegistryTree::CurrentUser().SetDword(key, entry, uint32_t(value));
}

constexpr const char* kUnitEntries[5] = {"Unit1", "Unit2", "Unit3", "Unit4", "Unit5"};

}  // namespace

SingleSettings LoadSingleSettings(unsigned instance) {
  SingleSettings s;
  const std::string window = Section(instance, "Window");
  const std::string settings = Section(instance, "Settings");
  s.unitFlags = uint32_t(ReadInt(window, "UnitAll", 0)) & kViewDefineAll;
  for (int unit = 1; unit <= 5; ++unit) {
    const int value = ReadInt(window, kUnitEntries[unit - 1], 0);
    if (value == 0) continue;
    s.unitFlags |= WaveBit(unit);
    // Overwritten by each set unit, so with units 2 and 4 saved it ends as 4; with none it stays
    // -1.
    s.selectedUnit = unit;
  }
  s.sort = ReadInt(window, "Sort", 0);
  s.continuous = ReadInt(window, "Continuous", 1);
  s.zoom = ReadInt(settings, "Zoom", 3);
  s.persist = ReadInt(settings, "Persist", 1);
  s.toolTip = ReadInt(settings, "ToolTip", 1);
  s.channel = ReadInt(settings, "Channel", 0);
  return s;
}

void SaveSingleSettings(unsigned instance, const SingleSettings& s) {
  const std::string window = Section(instance, "Window");
  const std::string settings = Section(instance, "Settings");
  WriteInt(window, "UnitAll", int(s.unitFlags & kViewDefineAll));
  // Stores the bit itself, so unit 3 is written as 32 or 0; loading asks only whether it is
  // nonzero.
  for (int unit = 1; unit <= 5; ++unit) WriteInt(window, kUnitEntries[unit - 1], int(s.unitFlags & WaveBit(unit)));
  WriteInt(window, "Sort", s.sort);
  WriteInt(window, "Continuous", s.continuous);
  WriteInt(settings, "Zoom", s.zoom);
  WriteInt(settings, "Persist", s.persist);
  WriteInt(settings, "ToolTip", s.toolTip);
  WriteInt(settings, "Channel", s.channel);
}

std::optional<WorkspaceRect> ReadWorkspaceRect(const COvoProfile& profile, int number) {
  // Two digits are all the section name provides for: 5 becomes "Workspace05".
  if (number < 0 || number > 99) return std::nullopt;
  char section[32];
  std::snprintf(section, sizeof section, "Workspace\\Workspace%2.2d", number);
  auto read = [&](const char* entry) { return int(profile.GetGlobalProfileInt(section, entry, 0)); };
  if (read("Valid") == 0) return std::nullopt;
  return WorkspaceRect{read("Left"), read("Top"), read("Right"), read("Bottom")};
}

}  // namespace single
