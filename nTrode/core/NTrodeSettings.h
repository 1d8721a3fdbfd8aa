#pragma once
// NTrode's view settings per instance ("Window" and "Settings", each with
// "\Instance<N>" for instances 1 to 3) and the cameras of its six pair plots, kept as
// texts "Eye0_<k>" ... "Lookat2_<k>". The window's own place is kept by the shared
// window-place helpers in the same "Window" section.

#include "nTrode/core/NTrodeModel.h"

#include <array>
#include <cstdint>

namespace ntrode {

struct PlotCamera {
  float eye[3] = {0, 0, 0};
  float lookAt[3] = {0, 0, 0};
  // A stored eye of (0, 0, 0) means none was stored: the plot pans its origin to a corner.
  bool Stored() const { return eye[0] != 0 || eye[1] != 0 || eye[2] != 0; }
};

struct NTrodeSettings {
  int continuous = 1;
  int toolTip = 1;
  int spikeCount = 100;
  int pointCount = 500;
  std::array<PlotCamera, kPlotCount> cameras{};
};

NTrodeSettings LoadNTrodeSettings(unsigned instance);
void SaveNTrodeSettings(unsigned instance, const NTrodeSettings& settings);

// The profile key of a section for an instance.
std::string NTrodeSection(unsigned instance, const char* section);

// The list rows of the counts; a stored count not in its list takes the fallback row
// (spike count: row 5, 100; point count: row 1, 1000). "Never" (-1) lifts the point cap.
struct CountEntry {
  const char* text;
  int value;
};
const std::array<CountEntry, 8>& SpikeCountEntries();
const std::array<CountEntry, 6>& PointCountEntries();
int SpikeCountRow(int stored);
int PointCountRow(int stored);

}  // namespace ntrode
