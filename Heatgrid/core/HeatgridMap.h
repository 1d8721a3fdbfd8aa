#pragma once
// The rate map's electrode map: the shared map files, settings and announcements of the
// channel grid, with the rate map's own default grid: the columns of the default rule
// applied to every channel of the instance (N, not only the front-end channels), rows
// enough for N div C and for every front-end channel, and the j-th front-end channel at
// (j mod C, j div C), so the grid fills row by row from the bottom-left corner.

#include "ChannelGrid/core/MapLoader.h"
#include "Heatgrid/core/ColourGrid.h"

#include <string>

namespace heatgrid {

grid::GridExtent RateMapExtent(uint32_t total, uint32_t frontEnd);
std::vector<grid::GridPos> RateMapPositions(const std::vector<bool>& frontEnd, const grid::GridExtent& extent);

// The corner labels of a doubled grid: bottom right, top left, top right.
struct CornerLabels {
  std::string bottomRight, topLeft, topRight;
};
CornerLabels CornerLabelsOf(DoubledSize size);

// The map in use, loaded by the channel grid's rules; every load that ends in the
// standard map places the channels by the rate map's default grid.
class HeatgridMap {
 public:
  HeatgridMap(grid::GridChannels channels, grid::IMapHost& host) : model_(std::move(channels)), host_(host) {}

  const grid::GridModel& Model() const { return model_; }
  const std::vector<grid::GridPos>& Positions() const { return model_.positions; }
  DoubledSize Size() const { return DoubledSizeOf(model_.extent); }
  const std::string& Path() const { return model_.mapPath; }
  const std::string& Description() const { return model_.mapDescription; }
  // The first channel index at an electrode place, or -1.
  int64_t ChannelAt(grid::GridPos pos) const;

  // The default grid; `announce`: the operator chose it (stored and told to the others).
  void LoadDefault(int mode, bool announce);
  // A map file; any error shows why and loads the default grid. True when the file's
  // map is in use.
  bool LoadFile(const std::string& path, int mode, bool announce);
  // Start-up: the stored map, without questions, announced.
  void LoadStored(const std::string& storedPath);
  // A map announced by another program: false when it is already in use.
  bool LoadAnnounced(const std::string& path);

 private:
  void PlaceStandard();

  grid::GridModel model_;
  grid::IMapHost& host_;
};

}  // namespace heatgrid
