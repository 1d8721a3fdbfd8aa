/*
 * Loads and saves the view settings in the current user's registry, with integers as DWORDs and
 * camera coordinates as decimal texts. Loading and saving build their keys and entry names through
 * the same helpers, and the names given to them must stay equal on both sides or a saved value is
 * not found again. Counts are checked only on loading, where the row lookup replaces a value
 * outside its list; saving writes them as given.
 */
#include "nTrode/core/NTrodeSettings.h"

#include "platform/kernel/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ntrode {
namespace {

// These are row indexes, not counts: reordering or shortening the lists below changes what they
// select.
constexpr int kSpikeCountFallbackRow = 5;
constexpr int kPointCountFallbackRow = 1;

int ReadInt(const std::string& key, const char* entry, int fallback) {
  // The unsigned round trip keeps negative values: "Never" is stored as 4294967295 and read back
  // as -1.
  return int(platform::RegistryTree::CurrentUser().QueryDword(key, entry).value_or(uint32_t(fallback)));
}

void WriteInt(const std::string& key, const char* entry, int value) {
  platform::RegistryTree::CurrentUser().SetDword(key, entry, uint32_t(value));
}

// Axis first, then plot: "Eye", axis 0 and plot 3 give "Eye0_3".
std::string CameraEntry(const char* name, int axis, int plot) {
  return std::string(name) + std::to_string(axis) + "_" + std::to_string(plot);
}

float ReadFloat(const std::string& key, const std::string& entry) {
  const auto text = platform::RegistryTree::CurrentUser().QueryString(key, entry);
  // A missing entry and a text that isn't a number both give 0, so a plot without eye entries
  // loads as a camera that is not Stored().
  return float(std::atof(text.value_or("0.0").c_str()));
}

void WriteFloat(const std::string& key, const std::string& entry, float value) {
  // Ample for a finite float: the largest takes 39 digits, a point and six decimals, plus a sign.
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(value));
  platform::RegistryTree::CurrentUser().SetString(key, entry, text);
}

// Finds the row by value, not by text. The fallback is returned unchecked and callers index the
// list with it, so it must be a valid row.
template <size_t N>
int RowOf(const std::array<CountEntry, N>& entries, int stored, int fallback) {
  for (size_t row = 0; row < N; ++row)
    if (entries[row].value == stored) return int(row);
  return fallback;
}

}  // namespace

std::string NTrodeSection(unsigned instance, const char* section) {
  // Instance 0 uses the plain section key; instance 2 of "Window" ends in "\Window\Instance2".
  std::string path = std::string("Software\\Veltrane\\NTrode\\") + section;
  if (instance != 0) path += "\\Instance" + std::to_string(instance);
  return path;
}

NTrodeSettings LoadNTrodeSettings(unsigned instance) {
  NTrodeSettings s;
  const std::string window = NTrodeSection(instance, "Window");
  const std::string settings = NTrodeSection(instance, "Settings");
  s.continuous = ReadInt(window, "Continuous", 1);
  s.toolTip = ReadInt(settings, "ToolTip", 1);
  s.spikeCount = SpikeCountEntries()[size_t(SpikeCountRow(ReadInt(settings, "NumberSpikes", 100)))].value;
  // Missing and unlisted differ here: with no entry the default 500 is itself in the list and
  // stays, while a stored 700 is not and becomes 1000 through the fallback row.
  s.pointCount = PointCountEntries()[size_t(PointCountRow(ReadInt(settings, "NumberPoints", 500)))].value;
  for (int k = 0; k < kPlotCount; ++k) {
    PlotCamera& camera = s.cameras[size_t(k)];
    for (int axis = 0; axis < 3; ++axis) {
      camera.eye[axis] = ReadFloat(settings, CameraEntry("Eye", axis, k));
      camera.lookAt[axis] = ReadFloat(settings, CameraEntry("Lookat", axis, k));
    }
  }
  return s;
}

void SaveNTrodeSettings(unsigned instance, const NTrodeSettings& s) {
  const std::string window = NTrodeSection(instance, "Window");
  const std::string settings = NTrodeSection(instance, "Settings");
  WriteInt(window, "Continuous", s.continuous);
  WriteInt(settings, "ToolTip", s.toolTip);
  WriteInt(settings, "NumberSpikes", s.spikeCount);
  WriteInt(settings, "NumberPoints", s.pointCount);
  for (int k = 0; k < kPlotCount; ++k) {
    const PlotCamera& camera = s.cameras[size_t(k)];
    for (int axis = 0; axis < 3; ++axis) {
      WriteFloat(settings, CameraEntry("Eye", axis, k), camera.eye[axis]);
      WriteFloat(settings, CameraEntry("Lookat", axis, k), camera.lookAt[axis]);
    }
  }
}

const std::array<CountEntry, 8>& SpikeCountEntries() {
  static const std::array<CountEntry, 8> entries{{{"1", 1}, {"5", 5}, {"10", 10}, {"25", 25}, {"50", 50},
                                                  {"100", 100}, {"250", 250}, {"500", 500}}};
  return entries;
}

const std::array<CountEntry, 6>& PointCountEntries() {
  static const std::array<CountEntry, 6> entries{
      {{"500", 500}, {"1000", 1000}, {"1500", 1500}, {"2000", 2000}, {"2500", 2500}, {"Never", -1}}};
  return entries;
}

int SpikeCountRow(int stored) { return RowOf(SpikeCountEntries(), stored, kSpikeCountFallbackRow); }
int PointCountRow(int stored) { return RowOf(PointCountEntries(), stored, kPointCountFallbackRow); }

}  // namespace ntrode
