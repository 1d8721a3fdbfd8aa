#pragma once
// The tool-bar pictures of the commands every grid program has (16 x 15, transparent
// ground): hold, the map commands, the title size, refresh, magnify and broadcast.

#include <QImage>

namespace grid {

enum class GridTool { Hold, OpenMap, DefaultMap, MapInfo, TitleLarger, TitleSmaller, Refresh, Magnify, Broadcast };

QImage GridToolPicture(GridTool tool);

}  // namespace grid
