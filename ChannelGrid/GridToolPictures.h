#pragma once
// The pictures of the commands every grid program has (16 x 15, transparent ground): hold,
// the map commands, the title size, refresh, magnify and broadcast on the tool bar and the
// context menu, and opening a channel in Single on the context menu.

#include <QImage>

namespace grid {

enum class GridTool {
  Hold,
  OpenMap,
  DefaultMap,
  MapInfo,
  TitleLarger,
  TitleSmaller,
  Refresh,
  Magnify,
  Broadcast,
  OpenChannel
};

QImage GridToolPicture(GridTool tool);

}  // namespace grid
