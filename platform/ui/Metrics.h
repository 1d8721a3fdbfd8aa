#pragma once
// Sizes of the desktop's standard window parts, in pixels, as the current style draws
// them (GetSystemMetrics).

constexpr int SM_CXVSCROLL = 2;  // width of a vertical scroll bar
constexpr int SM_CYHSCROLL = 3;  // height of a horizontal scroll bar
constexpr int SM_CXEDGE = 45;    // width of a sunken edge
constexpr int SM_CYEDGE = 46;

// 0 for a measure the layer does not know.
int GetSystemMetrics(int index);
